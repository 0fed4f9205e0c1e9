#include "gui/DiskArrivalTrigger.h"

#include "core/media/TiedDisk.h"
#include "core/run/Session.h"
#include "os/FileSystem.h"

namespace nimbra::gui {

DiskArrivalTrigger::DiskArrivalTrigger(Session& session, DriveService& drives, std::function<DiskRunChoices()> choices,
                                       ShowMessage report, const MakeArrivals& makeArrivals, QObject* parent)
    : QObject(parent), session_(session), drives_(drives), choices_(std::move(choices)), report_(std::move(report)),
      arrivals_(makeArrivals([this](const os::MountedFileSystem& fileSystem) { diskMounted(fileSystem); }))
{
}

// A run asked for has ended when the request returns, as every run of the program runs
// within its command; one that was not started (another run is going) leaves nothing
// behind. A disk that arrives during the run asked for is that run's to write to or not:
// the job is not run twice, and only the disk the run was asked for is ejected.
void DiskArrivalTrigger::diskMounted(const os::MountedFileSystem& fileSystem)
{
    if (runningFor_ || !choices_().runWhenDiskArrives)
        return;
    os::FileSystem& fs = session_.fileSystem();
    const std::vector<std::string> destinations = jobDestinations(session_.settings(), fs, session_.clock());
    if (!isTiedDisk(session_.destinationRecords(), destinations, fileSystem.volumeId, fs.separator()))
        return;
    runningFor_ = fileSystem.mountPoint;
    emit runRequested(RunTrigger::DiskArrived);
    runningFor_.reset();
}

void DiskArrivalTrigger::runFinished(RunTrigger trigger, bool completed)
{
    if (trigger != RunTrigger::DiskArrived || !runningFor_)
        return;
    if (completed && choices_().ejectAfterDiskRun)
        ejectDiskAt(*runningFor_);
}

// The disk is found again by where it is mounted: the drive's name is the drive service's.
// One no longer there has no name, which the drive service reports as not found.
void DiskArrivalTrigger::ejectDiskAt(const std::string& mountPoint)
{
    ejectSelectedDrive(driveHolding(drives_.drives(), mountPoint), drives_, report_);
}

}  // namespace nimbra::gui
