#pragma once

#include "core/media/Drives.h"
#include "gui/EjectAction.h"
#include "gui/RunTrigger.h"
#include "os/DiskArrivals.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nimbra {
class Session;
}

namespace nimbra::gui {

// What the person chose for the disk the job's destination lives on.
struct DiskRunChoices {
    bool runWhenDiskArrives = false;
    bool ejectAfterDiskRun = false;
};

// Runs the job when the disk its destination was remembered on is mounted, once for each
// time it is, and ejects that disk after the run when the person chose so and the run
// completed. A disk that holds none of the job's destinations runs nothing. An eject that
// fails is reported through `report`, never passed over.
//
// Threads: the interface thread.
class DiskArrivalTrigger : public QObject {
    Q_OBJECT

public:
    using MakeArrivals = std::function<std::unique_ptr<os::DiskArrivals>(os::DiskArrivals::Mounted)>;

    // Hears the disks mounted through what `makeArrivals` makes (the system's by default).
    // The choices are read at each arrival, so that the options take effect at once.
    DiskArrivalTrigger(Session& session, DriveService& drives, std::function<DiskRunChoices()> choices,
                       ShowMessage report, const MakeArrivals& makeArrivals = os::makeSystemDiskArrivals,
                       QObject* parent = nullptr);

signals:
    // Asks for the job to run unattended, always with RunTrigger::DiskArrived. The run
    // asked for runs before the request returns, as every run of the program does.
    void runRequested(nimbra::gui::RunTrigger trigger);

public slots:
    // The end of a run; only the end of the run this trigger asked for may eject the disk.
    void runFinished(nimbra::gui::RunTrigger trigger, bool completed);

private:
    void diskMounted(const os::MountedFileSystem& fileSystem);
    void ejectDiskAt(const std::string& mountPoint);

    Session& session_;
    DriveService& drives_;
    std::function<DiskRunChoices()> choices_;
    ShowMessage report_;
    // Where the disk whose run was asked for is mounted, while the request runs.
    std::optional<std::string> runningFor_;
    // Last, so that it goes first: it calls into the rest.
    std::unique_ptr<os::DiskArrivals> arrivals_;
};

}  // namespace nimbra::gui
