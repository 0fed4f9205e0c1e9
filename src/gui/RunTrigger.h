#pragma once

namespace nimbra::gui {

// What made the companion run the job.
enum class RunTrigger { Now, Schedule, DiskArrived };

}  // namespace nimbra::gui
