#include "core/log/CopyLog.h"

#include "core/common/CopySettings.h"
#include "core/common/Folders.h"
#include "core/common/PlatformError.h"
#include "core/common/Text.h"
#include "core/common/UiPort.h"
#include "os/Clock.h"
#include "os/FileSystem.h"

#include <cstdio>

namespace nimbra {

CopyLog::CopyLog(CopySettings& settings, os::FileSystem& fs, os::Clock& clock, UiPort& ui, std::string logFolder)
    : settings_(settings), fs_(fs), clock_(clock), ui_(ui), folder_(withTrailing(std::move(logFolder), fs.separator()))
{
}

CopyLog::~CopyLog() = default;

std::string CopyLog::datedPath()
{
    os::LocalTime t = clock_.toLocal(clock_.now());
    char name[40];
    std::snprintf(name, sizeof name, "NB%04d%02d%02d%02d%02d%02d.Log", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return folder_ + name;
}

void CopyLog::openCopyLog()
{
    std::error_code error;
    const std::string named = nativeSeparators(settings_.text(TextField::LogFileName), fs_.separator());
    if (settings_.on(Switch::LogFileNameSet) && !named.empty()) {
        lastPath_ = named;
        file_ = fs_.openAppend(named, os::Links::Follow, error);
    } else {
        std::string path = datedPath();
        // A second job in the same second gets the same name: it adds to that log, never empties it.
        bool sameSecond = path == lastDatedPath_;
        lastPath_ = lastDatedPath_ = path;
        ensureFolder(fs_, folder_);
        // The name is predictable: a link planted at it in a shared folder must not make
        // the log empty some other file.
        file_ = sameSecond ? fs_.openAppend(path, os::Links::DoNotFollow, error)
                           : fs_.createTruncate(path, os::Links::DoNotFollow, error);
    }
    if (!file_)
        raiseIoError(error);
}

void CopyLog::appendLogLine(const std::string& line, const std::string& shown)
{
    ui_.appendLogWindow(shown);
    if (!settings_.on(Switch::LogFileCreate) || !file_)
        return;
    const std::string record = line + "\r\n";
    std::error_code error;
    if (file_->write(record.data(), record.size(), error) != static_cast<std::int64_t>(record.size()))
        raiseIoError(error);
}

void CopyLog::closeCopyLog()
{
    if (!file_)
        return;
    auto file = std::move(file_);
    std::error_code error;
    if (!file->close(error))
        raiseIoError(error);
}

}  // namespace nimbra
