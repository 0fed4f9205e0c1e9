#pragma once

#include "os/FileSystem.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <system_error>

namespace nimbra {

// What a file's bytes hash to (XXH3, 128 bits): equal bytes give equal digests, and a
// changed byte another one but for odds no disk will meet.
struct ContentDigest {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    bool operator==(const ContentDigest&) const = default;
};

// The digest of bytes given piece by piece.
//
// Threads: used by one thread at a time (a large file's is hashed on the worker).
class ContentHash {
public:
    ContentHash();
    ~ContentHash();
    ContentHash(const ContentHash&) = delete;
    ContentHash& operator=(const ContentHash&) = delete;

    void add(std::span<const char> bytes);
    // Of everything added so far.
    ContentDigest digest() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Hands on what another reader reads and hashes it on the way: the digest of a source is
// taken while it is copied, so checking the copy needs no second read of the source.
//
// The hash outlives the reader, which a copy may let go of on the worker.
//
// Threads: used by one thread at a time, as any reader; its hash is asked once the reads
// have ended.
class HashingReader final : public os::Reader {
public:
    HashingReader(std::unique_ptr<os::Reader> inner, std::shared_ptr<ContentHash> hash)
        : inner_(std::move(inner)), hash_(std::move(hash))
    {
    }

    std::int64_t read(void* buffer, std::size_t count, std::error_code& error) override;
    os::FileStatus status() override { return inner_->status(); }
    os::FileStatus statusWhenOpened() override { return inner_->statusWhenOpened(); }

private:
    std::unique_ptr<os::Reader> inner_;
    std::shared_ptr<ContentHash> hash_;
};

}  // namespace nimbra
