#include "core/ExportReportMemory.h"

namespace vistrel {

bool ExportReportMemory::unchanged(const Seen& seen, const SkippedScreenshot& now)
{
    // Same file, size and time: a game writing on shows in size and time.
    return seen.reason == now.reason && seen.stamp == now.stamp;
}

std::vector<SkippedScreenshot> ExportReportMemory::reportNow(const ExportResult& result)
{
    for (const SkippedScreenshot& s : result.skipped)
        seen_[s.path] = Seen{s.stamp, s.reason, true};
    return result.skipped;
}

std::vector<SkippedScreenshot> ExportReportMemory::reportRepeated(const ExportResult& result)
{
    std::vector<SkippedScreenshot> report;
    std::map<std::string, Seen> seen;
    for (const SkippedScreenshot& s : result.skipped) {
        const auto before = seen_.find(s.path);
        Seen now{s.stamp, s.reason, false};
        if (before != seen_.end() && unchanged(before->second, s)) {
            // Still the same: a file still cut short after a whole interval
            // is not being written any more.
            now.reported = true;
            if (!before->second.reported)
                report.push_back(s);
        } else if (!mayStillBeWritten(s.reason)) {
            now.reported = true;
            report.push_back(s);
        }
        seen[s.path] = now;
    }
    // A screenshot that was not skipped this time was exported or is gone,
    // and a new fault of it is news. A stopped batch did not try them all.
    if (result.stopped()) {
        for (auto& [path, s] : seen)
            seen_[path] = s;
    } else {
        seen_ = std::move(seen);
    }
    return report;
}

} // namespace vistrel
