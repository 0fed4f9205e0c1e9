#pragma once

#include <functional>
#include <memory>
#include <string>

namespace nimbra::os {

// A file system that has just been mounted.
struct MountedFileSystem {
    // As a folder on it reports its Volume::id, which the destination records keep: its
    // UUID on Linux, its volume GUID on Windows.
    std::string volumeId;
    // Where it was mounted, as the drive service lists its drives' mount points.
    std::string mountPoint;

    bool operator==(const MountedFileSystem&) const = default;
};

// Tells each time a file system of a disk is mounted (a stick plugged in, a disk mounted
// again) for as long as it lives. What is mounted already when it starts is not told.
// Only the window uses it, so its services live with the drive services in os/drives.
//
// Threads: the interface thread, whose events must run (the window's event loop runs
// them); the news comes there.
class DiskArrivals {
public:
    using Mounted = std::function<void(const MountedFileSystem& fileSystem)>;
    virtual ~DiskArrivals() = default;
};

// The system's: UDisks2 on the system bus on Linux, the volume arrivals the system
// announces to the program's windows on Windows.
std::unique_ptr<DiskArrivals> makeSystemDiskArrivals(DiskArrivals::Mounted mounted);

}  // namespace nimbra::os
