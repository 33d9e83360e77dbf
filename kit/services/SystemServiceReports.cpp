// Exception log entries to analytics, and the install date.
#include <limits>

#include "kit/services/FileTimes.h"
#include "kit/services/ServiceContext.h"
#include "kit/services/SystemService.h"

namespace Orvell::HyperCasual {

using engine::Log;

namespace {
constexpr size_t kMaxTracePieces = 8;
}

void SystemService::OnLogReceived(const std::string& logString, const std::string& stackTrace,
                                  engine::LogType type) {
    // Entries logged on other threads (a failing worker job) are left to the console: the
    // reporting path is main-thread only.
    if (std::this_thread::get_id() != mainThread_) return;
    if (type == engine::LogType::Exception) OnException(logString, stackTrace);
}

// The pieces are views into stackTrace, so the string must stay unchanged until the parameters are
// built.
void SystemService::OnException(const std::string& logString, const std::string& stackTrace) {
    // Split at line feeds into at most eight non-empty pieces; the last keeps the rest.
    std::vector<std::string_view> pieces;
    std::string_view rest = stackTrace;
    while (!rest.empty()) {
        // Skipping a run of line feeds keeps empty pieces out: "a\n\nb" gives "a" and "b", and a
        // trace of line feeds alone gives none.
        size_t skip = rest.find_first_not_of('\n');
        if (skip == std::string_view::npos) break;
        rest.remove_prefix(skip);
        // With seven pieces stored, the eighth takes all remaining text, line feeds included.
        if (pieces.size() + 1 == kMaxTracePieces) {
            pieces.push_back(rest);
            break;
        }
        size_t end = rest.find('\n');
        pieces.push_back(rest.substr(0, end));
        // npos + 1 wraps to 0, so without this break nothing would be removed and the last line
        // would be added again until eight pieces were stored.
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }

    std::vector<Analytics::Param> parameters;
    parameters.reserve(pieces.size() + 1);
    parameters.emplace_back("message", std::string_view(logString));
    std::string report = "SystemService.OnException: sending to cloud analytics: " + logString + "\n";
    for (size_t i = 0; i < pieces.size(); ++i) {
        std::string name = "trace" + std::to_string(i + 1);
        report += "\t" + name + ": " + std::string(pieces[i]) + "\n";
        // The name is moved from here, so the report line must be built first.
        parameters.emplace_back(std::move(name), pieces[i]);
    }
    // Error level, not exception level: this report must not come back here.
    Log::Error(report);
    analytics_->AddEvent("ov_exception", std::move(parameters));
}

// Takes the earliest creation time among the data and streaming folders and their parents, in
// microseconds since the Unix epoch. Zero means no answer: 0, 5, 3, 0 gives 3. When all four are
// zero the result is the largest int64_t, so an unknown install date compares as later than any
// real one.
int64_t SystemService::GetInstallTimestamp() const {
    int64_t result = 0;
    // Without a context the paths are empty, and each of them yields 0.
    std::filesystem::path data = context_ ? context_->dataPath : std::filesystem::path();
    std::filesystem::path streaming = context_ ? context_->streamingAssetsPath : std::filesystem::path();
    const std::filesystem::path candidates[] = {data.parent_path(), streaming.parent_path(), data, streaming};
    for (const auto& path : candidates) {
        int64_t t = GetDirectoryCreateTimestamp(path);
        if (t != 0 && (result == 0 || t < result)) result = t;
    }
    return result == 0 ? std::numeric_limits<int64_t>::max() : result;
}

int64_t SystemService::GetDirectoryCreateTimestamp(const std::filesystem::path& path) const {
    Log::Info("GetDirectoryCreateTimestamp : " + path.string());
    std::error_code ec;
    // The error_code overload reports a failed lookup as false instead of throwing, so a missing
    // folder ends here quietly.
    if (path.empty() || !std::filesystem::is_directory(path, ec)) return 0;
    std::string error;
    std::optional<std::time_t> created = CreationTime(path, &error);
    if (!created) {
        // Exception level is the one OnLogReceived passes on to analytics, unlike the plain error
        // entry in OnException.
        Log::Exception("GetDirectoryCreateTimestamp: " + path.string() + ": " +
                       (error.empty() ? std::string("no creation time") : error));
        return 0;
    }
    // Seconds become microseconds: 1700000000 turns into 1700000000000000. Widening first keeps
    // the product from overflowing a narrower time_t.
    int64_t result = static_cast<int64_t>(*created) * 1000000;
    Log::Info("\t" + UtcText(*created) + " -> " + std::to_string(result));
    return result;
}

}  // namespace Orvell::HyperCasual
