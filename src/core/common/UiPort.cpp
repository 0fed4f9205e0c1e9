/*
 * Builds the end report's line of counts from a run's numbers, using the wording held in the texts
 * module.
 */
#include "core/common/UiPort.h"

#include "core/texts/Texts.h"

namespace nimbra {

std::string numbersText(const RunNumbers& numbers)
{
    using texts::Id;
    std::string text = texts::format(Id::EndNumbers,
                                     {std::to_string(numbers.copied), std::to_string(numbers.upToDate),
                                      std::to_string(numbers.skipped), std::to_string(numbers.failed)});
    // These two parts are added only when their count is above zero, so an ordinary run keeps the
    // short form.
    if (numbers.destinationNewer > 0)
        text += texts::format(Id::EndNumbersNewer, {std::to_string(numbers.destinationNewer)});
    if (numbers.keptVersions > 0)
        text += texts::format(Id::EndNumbersKept, {std::to_string(numbers.keptVersions)});
    return text;
}

}  // namespace nimbra
