#include "core/engine/ContentHash.h"

// The Windows build has no library of it: there it is compiled in from the header alone.
#ifdef _WIN32
#define XXH_INLINE_ALL
#endif
#include <xxhash.h>

#include <new>

namespace nimbra {

// Made by the library: its layout is the library's own.
struct ContentHash::State {
    State() : xxh(XXH3_createState())
    {
        if (xxh == nullptr)
            throw std::bad_alloc();
        XXH3_128bits_reset(xxh);
    }
    ~State() { XXH3_freeState(xxh); }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    XXH3_state_t* xxh;
};

ContentHash::ContentHash() : state_(std::make_unique<State>()) {}

ContentHash::~ContentHash() = default;

void ContentHash::add(std::span<const char> bytes) { XXH3_128bits_update(state_->xxh, bytes.data(), bytes.size()); }

ContentDigest ContentHash::digest() const
{
    const XXH128_hash_t hash = XXH3_128bits_digest(state_->xxh);
    return {hash.low64, hash.high64};
}

std::int64_t HashingReader::read(void* buffer, std::size_t count, std::error_code& error)
{
    const std::int64_t n = inner_->read(buffer, count, error);
    if (n > 0)
        hash_->add({static_cast<const char*>(buffer), static_cast<std::size_t>(n)});
    return n;
}

}  // namespace nimbra
