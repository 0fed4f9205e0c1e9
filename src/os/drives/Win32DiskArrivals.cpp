#include "os/DiskArrivals.h"
#include "os/win32/Win32VolumeArrivals.h"

namespace nimbra::os {

namespace {

// The volumes the system announces to the program's windows. A volume that cannot be asked
// for its identity (a medium already taken out again) is told to nobody.
class Win32DiskArrivals : public DiskArrivals {
public:
    explicit Win32DiskArrivals(Mounted mounted)
        : mounted_(std::move(mounted)), volumes_([this](const std::string& root) {
              std::error_code error;
              if (std::string id = win32::volumeIdOfRoot(root, error); !id.empty())
                  mounted_({std::move(id), root});
          })
    {
    }

private:
    Mounted mounted_;
    win32::VolumeArrivals volumes_;
};

}  // namespace

std::unique_ptr<DiskArrivals> makeSystemDiskArrivals(DiskArrivals::Mounted mounted)
{
    return std::make_unique<Win32DiskArrivals>(std::move(mounted));
}

}  // namespace nimbra::os
