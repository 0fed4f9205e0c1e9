#pragma once

#include "support/RecordingUi.h"
#include "support/TempDir.h"

#include "core/common/CopySettings.h"
#include "core/common/RunState.h"
#include "core/run/Session.h"
#include "support/FaultyFileSystem.h"

namespace nimbra::test {

// A source and a destination folder in a temporary folder, the real file system behind
// fault injection, a session over it that logs into "logs", and the folder switches on.
class FolderPairTest : public ::testing::Test {
protected:
    FolderPairTest() : faulty(*native)
    {
        settings.set(Switch::NewFileCopy, true);
        settings.set(Switch::SubDirCopy, true);
        settings.set(Switch::CreateSubDir, true);
        settings.updateOptionControls();
        src = tmp.folder("src");
        dst = tmp.folder("dst");
        fs::create_directories(src);
        fs::create_directories(dst);
    }

    TempDir tmp;
    std::unique_ptr<os::FileSystem> native = os::makeNativeFileSystem();
    os::FaultyFileSystem faulty;
    FixedClock clock{localTime(2004, 5, 6, 9, 8, 7)};
    Session session{faulty, clock, tmp.folder("logs")};
    CopySettings& settings = session.settings();
    RunState& state = session.state();
    RecordingUi ui;
    std::string src, dst;
};

}  // namespace nimbra::test
