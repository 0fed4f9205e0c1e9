#include "support/TempDir.h"

#include "core/common/Worker.h"
#include "core/run/Session.h"
#include "gui/GuiUiPort.h"
#include "gui/MainWindow.h"
#include "os/Clock.h"
#include "os/FileSystem.h"
#include "os/Paths.h"

#include <QTimer>

#include <future>
#include <stop_token>

#include <gtest/gtest.h>

namespace {

using namespace nimbra;
using namespace nimbra::test;

TEST(GuiUiPortTest, AWaitKeepsTheWindowAnsweringUntilTheTaskEndsOrAStop)
{
    TempDir tmp;
    Session session(os::makeNativeFileSystem(), os::systemClock(), os::logFolder());
    MainWindow form(session);
    GuiUiPort ui(&form);
    Worker& worker = session.worker();
    std::promise<void> answered;
    std::future<void> answer = answered.get_future();
    // The task can end only after an event posted to the window has been handled.
    QTimer::singleShot(0, &form, [&] { answered.set_value(); });
    const auto task = worker.post([&](std::stop_token) { answer.wait(); });
    EXPECT_TRUE(worker.wait(ui, [&] { return task->ended(); }));

    // A stop the window takes (its stop button) ends the wait while the task goes on.
    std::promise<void> released;
    std::future<void> release = released.get_future();
    std::stop_source stop;
    QTimer::singleShot(0, &form, [&] { stop.request_stop(); });
    const auto held = worker.post([&](std::stop_token) { release.wait(); });
    EXPECT_FALSE(worker.wait(
        ui, [&] { return held->ended(); }, stop.get_token()));
    released.set_value();
    worker.waitForAll(ui);
}

}  // namespace
