#include "gui/DiskArrivals.h"
#include "os/win32/Win32VolumeArrivals.h"

namespace nimbra::gui {

namespace {

// The volumes the system announces to the program's windows. A volume that cannot be asked
// for its identity (a medium already taken out again) is tied to no job.
class Win32DiskArrivals : public DiskArrivals {
public:
    Win32DiskArrivals()
        : volumes_([this](const std::string& root) {
              std::error_code error;
              if (std::string id = os::win32::volumeIdOfRoot(root, error); !id.empty())
                  emit mounted({std::move(id), root});
          })
    {
    }

private:
    os::win32::VolumeArrivals volumes_;
};

}  // namespace

std::unique_ptr<DiskArrivals> makeSystemDiskArrivals() { return std::make_unique<Win32DiskArrivals>(); }

}  // namespace nimbra::gui
