#include "engine/loop/CommandLine.h"

#include <algorithm>
#include <charconv>

namespace engine {

void CommandLine::AddFlag(std::string name, std::string help, bool& target) {
    Option o{Kind::Flag, std::move(name), {}, std::move(help)};
    o.flag = &target;
    options_.push_back(std::move(o));
}

void CommandLine::AddInt(std::string name, std::string valueName, std::string help, int64_t min, int64_t max,
                         std::optional<int64_t>& target) {
    Option o{Kind::Int, std::move(name), std::move(valueName), std::move(help), min, max};
    o.integer = &target;
    options_.push_back(std::move(o));
}

void CommandLine::AddString(std::string name, std::string valueName, std::string help,
                            std::optional<std::string>& target) {
    Option o{Kind::String, std::move(name), std::move(valueName), std::move(help)};
    o.text = &target;
    options_.push_back(std::move(o));
}

void CommandLine::AddList(std::string name, std::string valueName, std::string help,
                          std::vector<std::string>& target) {
    Option o{Kind::List, std::move(name), std::move(valueName), std::move(help)};
    o.list = &target;
    options_.push_back(std::move(o));
}

const CommandLine::Option* CommandLine::Find(std::string_view name) const {
    // The first declaration wins if a name was added twice.
    for (const Option& o : options_)
        if (o.name == name) return &o;
    return nullptr;
}

bool CommandLine::Apply(const Option& o, std::string_view value) {
    if (o.kind == Kind::String) {
        *o.text = std::string(value);
        return true;
    }
    if (o.kind == Kind::List) {
        o.list->emplace_back(value);
        return true;
    }
    int64_t v = 0;
    const char* end = value.data() + value.size();
    auto [ptr, ec] = std::from_chars(value.data(), end, v);
    if (ec != std::errc() || ptr != end || v < o.min || v > o.max) {
        error_ = "bad value '" + std::string(value) + "' for " + o.name + " (expected a whole number from " +
                 std::to_string(o.min) + " to " + std::to_string(o.max) + ")";
        return false;
    }
    *o.integer = v;
    return true;
}

bool CommandLine::Parse(int argc, const char* const* argv) {
    help_ = false;
    error_.clear();
    std::vector<const Option*> seen;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i] ? argv[i] : "";
        if (arg == "--help" || arg == "-h") {
            help_ = true;
            continue;
        }
        std::string_view name = arg;
        std::optional<std::string_view> inlineValue;
        if (size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            inlineValue = arg.substr(eq + 1);
        }
        const Option* o = arg.starts_with("-") ? Find(name) : nullptr;
        if (!o) {
            error_ = arg.starts_with("-") ? "unknown option '" + std::string(name) + "'"
                                          : "unexpected argument '" + std::string(arg) + "'";
            return false;
        }
        // A repeat is a typo or a script's leftover more often than a wish: say so rather than pick one.
        if (o->kind != Kind::List && std::find(seen.begin(), seen.end(), o) != seen.end()) {
            error_ = o->name + " is given twice";
            return false;
        }
        seen.push_back(o);
        if (o->kind == Kind::Flag) {
            if (inlineValue) {
                error_ = o->name + " takes no value";
                return false;
            }
            *o->flag = true;
            continue;
        }
        std::string_view value;
        if (inlineValue) {
            value = *inlineValue;
        } else if (i + 1 < argc && argv[i + 1] && !std::string_view(argv[i + 1]).starts_with("--")) {
            value = argv[++i];
        } else {
            error_ = o->name + " needs a value (" + o->valueName + ")";
            return false;
        }
        if (value.empty()) {
            error_ = o->name + " needs a value (" + o->valueName + ")";
            return false;
        }
        if (!Apply(*o, value)) return false;
    }
    return true;
}

std::string CommandLine::Wrap(std::string_view text, size_t width, size_t indent) {
    std::string out, line;
    const size_t lineStart = indent;  // the caller starts the first line at that column too
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find(' ', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view word = text.substr(pos, end - pos);
        pos = end + 1;
        if (word.empty()) continue;
        if (!line.empty() && lineStart + line.size() + 1 + word.size() > width) {
            out += line + "\n" + std::string(indent, ' ');
            line.clear();
        }
        line += (line.empty() ? "" : " ") + std::string(word);
    }
    return out + line;
}

std::string CommandLine::Usage(size_t width) const {
    std::string out = "usage: " + program_ + " [options]\n";
    std::vector<std::string> heads;
    for (const Option& o : options_)
        heads.push_back(o.kind == Kind::Flag ? o.name : o.name + " " + o.valueName);
    heads.push_back("--help, -h");
    // The help column sits after the longest short head; a longer head takes a line of its own.
    constexpr size_t kHeadColumnLimit = 26;
    size_t column = 0;
    for (const std::string& h : heads)
        if (h.size() + 4 <= kHeadColumnLimit) column = std::max(column, h.size() + 4);
    for (size_t i = 0; i < heads.size(); ++i) {
        const std::string help = i < options_.size() ? options_[i].help : std::string("show this help");
        std::string head = "  " + heads[i];
        if (head.size() + 2 > column)
            head += "\n" + std::string(column, ' ');
        else
            head += std::string(column - head.size(), ' ');
        out += head + Wrap(help, width, column) + "\n";
    }
    return out;
}

}  // namespace engine
