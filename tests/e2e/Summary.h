#pragma once
// Reads the one summary line a run ends with.
#include <map>
#include <regex>
#include <string>

namespace e2e {

inline std::string LastLine(const std::string& text) {
    std::string s = text;
    while (!s.empty() && s.back() == '\n') s.pop_back();
    const size_t nl = s.rfind('\n');
    return nl == std::string::npos ? s : s.substr(nl + 1);
}

// The summary's fields by name; empty when the last line is not a summary.
inline std::map<std::string, std::string> ParseSummary(const std::string& out) {
    static const std::regex line(
        R"(summary frames=\d+ cleared=\d+ failed=\d+ level=\d+ money=[0-9.e+]+ shots=\d+ hits=\d+ bodies=[0-9a-f]{16} wall=\d+\.\d\d)");
    std::map<std::string, std::string> fields;
    const std::string last = LastLine(out);
    if (!std::regex_match(last, line)) return fields;
    static const std::regex field(R"((\w+)=(\S+))");
    for (auto it = std::sregex_iterator(last.begin(), last.end(), field); it != std::sregex_iterator(); ++it)
        fields[(*it)[1]] = (*it)[2];
    return fields;
}

// The summary without its wall-clock time: what two runs of the same seed must agree on.
inline std::string SummaryWithoutWall(const std::string& out) {
    const std::string last = LastLine(out);
    return last.substr(0, last.rfind(" wall="));
}

inline long Field(const std::map<std::string, std::string>& fields, const std::string& name) {
    auto it = fields.find(name);
    return it == fields.end() ? -1 : std::stol(it->second);
}

}  // namespace e2e
