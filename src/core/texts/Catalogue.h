#pragma once

#include "core/texts/Texts.h"

#include <span>

namespace nimbra::texts {

struct Entry {
    Id id;
    const char* japanese;
    const char* english;
};

// The rows in the order of Id.
std::span<const Entry> catalogue();

}  // namespace nimbra::texts
