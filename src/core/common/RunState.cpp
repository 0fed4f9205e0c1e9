#include "core/common/RunState.h"

namespace nimbra {

void RunStop::request()
{
    std::stop_source source;
    {
        std::lock_guard lock(mutex_);
        source = source_;
    }
    // Outside the lock: the waits it wakes may look at this stop.
    source.request_stop();
}

bool RunStop::requested() const
{
    std::lock_guard lock(mutex_);
    return source_.stop_requested();
}

void RunStop::clear()
{
    std::lock_guard lock(mutex_);
    if (source_.stop_requested())
        source_ = std::stop_source();
}

std::stop_token RunStop::token() const
{
    std::lock_guard lock(mutex_);
    return source_.get_token();
}

}  // namespace nimbra
