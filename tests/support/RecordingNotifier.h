#pragma once

#include "gui/DesktopNotifier.h"

#include <functional>
#include <vector>

namespace nimbra::test {

// Keeps every notification shown, with what its click would do.
class RecordingNotifier : public gui::DesktopNotifier {
public:
    struct Shown {
        QString summary;
        QString body;
        std::function<void()> clicked;
    };

    void show(const QString& summary, const QString& body, const QString&, std::function<void()> clicked) override
    {
        shown.push_back({summary, body, std::move(clicked)});
    }

    std::vector<Shown> shown;
};

}  // namespace nimbra::test
