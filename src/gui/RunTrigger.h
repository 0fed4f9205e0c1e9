#pragma once

namespace nimbra::gui {

// What started an unattended run of the job.
enum class RunTrigger { Now, Schedule, DiskArrived };

}  // namespace nimbra::gui
