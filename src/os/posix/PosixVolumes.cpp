/*
 * Tells which file system an open descriptor lies on: its type, whether it is FAT or remote, and
 * an id text. volumeOf looks up the device number from fstat in the process's mount table and
 * judges by the type name found there; the statfs magic number decides only when no line matches.
 * The id comes from the first source that yields one: a udev UUID, a remote mount's source, the
 * statfs fsid, then the mount's type, source and point. Nothing is kept between calls, so the
 * table is read anew each time.
 */
#include "os/posix/PosixVolumes.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace nimbra::os::posix {
namespace {

// File-system magic numbers of statfs, for when the mount table does not list the file.
constexpr long kMsdosMagic = 0x4d44;
constexpr long kExfatMagic = 0x2011BAB0;
constexpr long kFuseMagic = 0x65735546;
constexpr long kNfsMagic = 0x6969;
constexpr long kSmbMagic = 0x517B;
// Too large for a signed 32-bit value; the cast to long mirrors the one volumeOf applies to
// f_type, so both sides compare alike.
constexpr long kCifsMagic = static_cast<long>(0xFF534D42);
constexpr long kSmb2Magic = static_cast<long>(0xFE534D42);

struct Mount {
    std::string type;
    std::string source;
    std::string point;
};

// The mount table writes blanks, tabs, newlines and backslashes as octal escapes.
std::string unescapeMountField(const std::string& field)
{
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // An escape needs three octal digits after the backslash: "a\040b" gives "a b", since
        // octal 040 is 32. Anything else, a cut-off tail included, is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string::npos) {
                text += static_cast<char>(std::strtol(digits.c_str(), nullptr, 8));
                i += 3;
                continue;
            }
        }
        text += field[i];
    }
    return text;
}

// The line of /proc/self/mountinfo whose device is `device`:
// "id parent major:minor root point options [optional...] - type source super-options".
bool findMount(dev_t device, Mount& mount)
{
    std::ifstream table("/proc/self/mountinfo");
    const std::string wanted = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string id, parent, numbers, root, point, word;
        // Several mounts can share one device; the first complete line wins, and its mount point
        // is the one reported.
        if (!(fields >> id >> parent >> numbers >> root >> point) || numbers != wanted)
            continue;
        // The optional fields vary in number, so everything up to the lone "-" is skipped. Without
        // a "-" the stream fails, and so does the read below, which drops the line.
        while (fields >> word && word != "-") {}
        if (!(fields >> mount.type >> mount.source))
            continue;
        mount.point = unescapeMountField(point);
        mount.source = unescapeMountField(mount.source);
        return true;
    }
    return false;
}

std::string realPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

// The UUID that udev lists for a block device, where udev runs.
std::string uuidOfDevice(const std::string& source)
{
    if (source.rfind("/dev/", 0) != 0)
        return {};
    const std::string device = realPath(source);
    if (device.empty())
        return {};
    const std::string folder = "/dev/disk/by-uuid/";
    DIR* links = ::opendir(folder.c_str());
    if (links == nullptr)
        return {};
    std::string uuid;
    while (struct dirent* entry = ::readdir(links)) {
        const std::string name = entry->d_name;
        // The entries are links to devices, so both sides are compared fully resolved; a source
        // that is itself a link still matches.
        if (name != "." && name != ".." && realPath(folder + name) == device) {
            uuid = name;
            break;
        }
    }
    ::closedir(links);
    return uuid;
}

bool isFatType(const std::string& type)
{
    return type == "vfat" || type == "msdos" || type == "exfat" || type == "fuse.fusefat" || type == "fuseblk.exfat"
        || type == "fuse.exfat";
}

bool isRemoteType(const std::string& type)
{
    // The prefix also takes in "fuseblk" and "fuse.exfat", so a volume can be both fat and remote.
    return type.rfind("fuse", 0) == 0 || type == "nfs" || type == "nfs4" || type == "cifs" || type == "smb3"
        || type == "smbfs" || type == "9p" || type == "ceph" || type == "afs";
}

std::string hex(std::uint64_t value)
{
    // Sixteen digits and the terminating null; 255 becomes "00000000000000ff".
    std::array<char, 17> digits{};
    std::snprintf(digits.data(), digits.size(), "%016llx", static_cast<unsigned long long>(value));
    return digits.data();
}

}  // namespace

std::string volumeIdOfUuid(const std::string& uuid) { return "uuid:" + uuid; }

Volume volumeOf(int fd, std::error_code& error)
{
    struct stat st {};
    struct statfs fs {};
    if (::fstat(fd, &st) != 0 || ::fstatfs(fd, &fs) != 0) {
        error.assign(errno, std::system_category());
        return {};
    }
    error.clear();
    Volume volume;
    Mount mount;
    const bool listed = findMount(st.st_dev, mount);
    const long magic = static_cast<long>(fs.f_type);
    volume.type = listed ? mount.type : std::string();
    volume.fat = listed ? isFatType(mount.type) : magic == kMsdosMagic || magic == kExfatMagic;
    volume.remote = listed
        ? isRemoteType(mount.type)
        : magic == kFuseMagic || magic == kNfsMagic || magic == kSmbMagic || magic == kCifsMagic || magic == kSmb2Magic;

    std::uint64_t fsid = 0;
    static_assert(sizeof fs.f_fsid == sizeof fsid);
    std::memcpy(&fsid, &fs.f_fsid, sizeof fsid);
    // A network export is known by where it comes from, which outlives every mount of it.
    if (const std::string uuid = listed ? uuidOfDevice(mount.source) : std::string(); !uuid.empty())
        volume.id = volumeIdOfUuid(uuid);
    else if (listed && volume.remote)
        volume.id = mount.type + ":" + mount.source;
    else if (fsid != 0)
        volume.id = "fsid:" + hex(fsid);
    else if (listed)
        volume.id = mount.type + ":" + mount.source + ":" + mount.point;
    // With no table line and a zero fsid the id is empty although error is clear.
    return volume;
}

}  // namespace nimbra::os::posix
