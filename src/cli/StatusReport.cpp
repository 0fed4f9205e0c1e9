#include "cli/StatusReport.h"

#include "core/common/FileDate.h"
#include "core/common/Text.h"
#include "core/texts/Texts.h"

#include <algorithm>

namespace nimbra::cli {
namespace {

using texts::Id;

// Copied, up to date and failed always, so that a run that copied nothing reads as such;
// kept versions only where the job keeps them.
std::string countsText(const Completion& completion)
{
    std::string text = texts::format(Id::CliStatusCopied, {std::to_string(completion.copied)});
    text += texts::format(Id::CliSummaryUpToDate, {std::to_string(completion.upToDate)});
    text += texts::format(Id::CliSummaryFailures, {std::to_string(completion.failed)});
    if (completion.versionsKept > 0)
        text += texts::format(Id::CliSummaryKept, {std::to_string(completion.versionsKept)});
    return text;
}

// A record from before completions were kept still says that a job completed there.
std::string completionText(const DestinationRecord& record, os::Clock& clock)
{
    const std::optional<Completion> completion = completionOf(record);
    if (!completion)
        return texts::text(Id::CliStatusNoTime);
    return texts::format(completion->withFailures ? Id::CliStatusCompletedWithFailures : Id::CliStatusCompleted,
                         {localTimeText(completion->utcSeconds, clock), countsText(*completion)});
}

}  // namespace

std::string statusReport(const std::vector<DestinationRecord>& records, os::Clock& clock)
{
    if (records.empty())
        return texts::text(Id::CliStatusNothing) + "\n";
    std::vector<const DestinationRecord*> byFolder;
    for (const DestinationRecord& record : records)
        byFolder.push_back(&record);
    std::sort(byFolder.begin(), byFolder.end(),
              [](const DestinationRecord* a, const DestinationRecord* b) { return a->destination < b->destination; });
    std::string report;
    for (const DestinationRecord* record : byFolder) {
        report += displayText(record->destination) + "\n";
        report += "  " + completionText(*record, clock) + "\n";
        if (const std::optional<RememberedDisk> disk = diskOf(*record))
            report += "  " + texts::format(Id::CliStatusDisk, {displayText(disk->text())}) + "\n";
    }
    return report;
}

}  // namespace nimbra::cli
