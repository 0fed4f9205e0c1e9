#pragma once

#include <QObject>

#include <memory>
#include <string>

namespace nimbra::gui {

// A file system that has just been mounted.
struct MountedFileSystem {
    // As the destination records name a disk (os::Volume::id): its UUID on Linux, its
    // volume GUID on Windows.
    std::string volumeId;
    // Where it was mounted, as the drive service lists its drives' mount points.
    std::string mountPoint;

    bool operator==(const MountedFileSystem&) const = default;
};

// Tells each time a file system of a disk is mounted: a stick plugged in, a disk mounted
// again. What is mounted already when the service starts is not told.
//
// Threads: the interface thread.
class DiskArrivals : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void mounted(const nimbra::gui::MountedFileSystem& fileSystem);
};

// The system's: UDisks2 on the system bus on Linux, the volume arrivals the system
// announces to the program's windows on Windows.
std::unique_ptr<DiskArrivals> makeSystemDiskArrivals();

}  // namespace nimbra::gui

Q_DECLARE_METATYPE(nimbra::gui::MountedFileSystem)
