/*
 * Matches arguments against a table of declared options and writes the results straight into the
 * caller's variables. The Add calls fill the table with pointers to those variables, so declare
 * everything before Parse. Parse splits each argument into a name and an optional value, looks the
 * name up with Find and hands values to Apply, which converts and range-checks them. The first
 * problem sets the error text and stops the parse. Usage prints the same table.
 */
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
    int64_t v = 0;
    const char* end = value.data() + value.size();
    auto [ptr, ec] = std::from_chars(value.data(), end, v);
    // from_chars stops at the first character it cannot use, so "12x" is caught by ptr != end and
    // an overflowing number by ec. Both bounds are inclusive, and a leading "+" or space is
    // refused.
    if (ec != std::errc() || ptr != end || v < o.min || v > o.max) {
        error_ = "bad value '" + std::string(value) + "' for " + o.name + " (expected a whole number from " +
                 std::to_string(o.min) + " to " + std::to_string(o.max) + ")";
        return false;
    }
    *o.integer = v;
    return true;
}

bool CommandLine::Parse(int argc, const char* const* argv) {
    // Only the parser's own state is cleared; targets keep earlier values unless their option
    // appears again.
    help_ = false;
    error_.clear();
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i] ? argv[i] : "";
        if (arg == "--help" || arg == "-h") {
            // Parsing goes on after a help request, so a later bad argument still makes Parse
            // return false with HelpRequested() true.
            help_ = true;
            continue;
        }
        std::string_view name = arg;
        std::optional<std::string_view> inlineValue;
        // Splits at the first "=" only, so "--name=a=b" has the value "a=b". Single-dash arguments
        // are not split.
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
            // A following "--" argument counts as the next option, while "-5" is accepted as a
            // value so negative numbers work. A value that itself starts with "--" has to use the
            // "=" form.
            value = *inlineValue;
        } else if (i + 1 < argc && argv[i + 1] && !std::string_view(argv[i + 1]).starts_with("--")) {
            value = argv[++i];
        } else {
            error_ = o->name + " needs a value (" + o->valueName + ")";
            return false;
        }
        // Reached by "--name=" and by an empty following argument.
        if (value.empty()) {
            error_ = o->name + " needs a value (" + o->valueName + ")";
            return false;
        }
        // Options applied before a failure keep their new values.
        if (!Apply(*o, value)) return false;
    }
    return true;
}

std::string CommandLine::Usage() const {
    std::string out = "usage: " + program_ + " [options]\n";
    std::vector<std::string> heads;
    size_t width = 0;
    for (const Option& o : options_) {
        heads.push_back(o.kind == Kind::Flag ? o.name : o.name + " " + o.valueName);
        width = std::max(width, heads.back().size());
    }
    heads.push_back("--help");
    width = std::max(width, heads.back().size());
    for (size_t i = 0; i < heads.size(); ++i) {
        // heads has one entry more than options_, the built-in help. Padding aligns the texts: if
        // the widest head has 8 characters, "--help" is followed by 4 spaces.
        const std::string& help = i < options_.size() ? options_[i].help : std::string("show this help");
        out += "  " + heads[i] + std::string(width - heads[i].size() + 2, ' ') + help + "\n";
    }
    return out;
}

}  // namespace engine
