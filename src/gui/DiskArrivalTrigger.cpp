#include "gui/DiskArrivalTrigger.h"

#include "core/media/TiedDisk.h"
#include "core/run/Session.h"
#include "os/FileSystem.h"

namespace nimbra::gui {

DiskArrivalTrigger::DiskArrivalTrigger(Session& session, DiskArrivals& arrivals, DriveService& drives,
                                       std::function<DiskRunChoices()> choices, ShowMessage report, QObject* parent)
    : QObject(parent), session_(session), drives_(drives), choices_(std::move(choices)), report_(std::move(report))
{
    connect(&arrivals, &DiskArrivals::mounted, this, &DiskArrivalTrigger::diskMounted);
}

// A disk that arrives while the run asked for another is going is that run's to write to
// or not: the job is not run twice, and only the disk the run was asked for is ejected.
void DiskArrivalTrigger::diskMounted(const MountedFileSystem& fileSystem)
{
    if (runningFor_ || !choices_().runWhenDiskArrives)
        return;
    os::FileSystem& fs = session_.fileSystem();
    const std::vector<std::string> destinations = jobDestinations(session_.settings(), fs, session_.clock());
    if (!isTiedDisk(session_.destinationRecords(), destinations, fileSystem.volumeId, fs.separator()))
        return;
    runningFor_ = fileSystem.mountPoint;
    emit runRequested(RunTrigger::DiskArrived);
}

// Runs go one at a time: the end of a run of another trigger means that the one asked for
// was not started.
void DiskArrivalTrigger::runFinished(RunTrigger trigger, bool completed)
{
    if (!runningFor_)
        return;
    const std::string mountPoint = *runningFor_;
    runningFor_.reset();
    if (trigger == RunTrigger::DiskArrived && completed && choices_().ejectAfterDiskRun)
        ejectDiskAt(mountPoint);
}

// The disk is found again by where it is mounted: the drive's name is the drive service's.
void DiskArrivalTrigger::ejectDiskAt(const std::string& mountPoint)
{
    const std::string device = driveHolding(drives_.drives(), mountPoint);
    if (device.empty()) {
        report_(BoxKind::Warning, ejectWarningText(EjectResult::NotFound), Buttons::Ok);
        return;
    }
    ejectSelectedDrive(device, drives_, report_);
}

}  // namespace nimbra::gui
