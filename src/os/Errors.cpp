#include "os/Errors.h"

#include "os/FailureKinds.h"

#include <algorithm>
#include <optional>
#include <string>

namespace nimbra::os {
namespace {

// The kind a code of this system belongs to; nullopt when the messages know none.
std::optional<Failure> kindOfPlatformCode(const std::error_code& code) noexcept
{
    if (code.value() == 0 || !isPlatformCode(code))
        return std::nullopt;
    for (const auto& [kind, codes] : platformKinds())
        if (std::ranges::find(codes, code.value()) != std::end(codes))
            return kind;
    return std::nullopt;
}

// Its conditions are the kinds. Its codes stand for a kind that no code of the system
// expresses (ReadPastEnd on Linux): such a code is its own kind on every system, so one
// category serves for both and no second one is needed.
class FailureCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "nimbra"; }

    // For diagnostics only: people see the catalogue's texts (ioErrorText).
    std::string message(int value) const override { return "failure kind " + std::to_string(value); }

    bool equivalent(const std::error_code& code, int condition) const noexcept override
    {
        if (code.category() == *this)
            return code.value() == condition;
        return kindOfPlatformCode(code) == static_cast<Failure>(condition);
    }
};

}  // namespace

const std::error_category& failureCategory()
{
    static const FailureCategory category;
    return category;
}

std::error_condition make_error_condition(Failure failure) { return {static_cast<int>(failure), failureCategory()}; }

std::error_code platformError(Failure failure)
{
    for (const auto& [kind, codes] : platformKinds())
        if (kind == failure)
            return {codes[0], std::system_category()};
    // A kind no code of the system expresses (ReadPastEnd on Linux) is its own code.
    return {static_cast<int>(failure), failureCategory()};
}

}  // namespace nimbra::os
