#pragma once
// A small declarative command-line parser: the program declares its options, Parse fills them.
//   --name value   or   --name=value;   "--help" and "-h" are built in.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class CommandLine {
public:
    explicit CommandLine(std::string program) : program_(std::move(program)) {}

    // The targets must outlive Parse.
    void AddFlag(std::string name, std::string help, bool& target);
    void AddInt(std::string name, std::string valueName, std::string help, int64_t min, int64_t max,
                std::optional<int64_t>& target);
    void AddString(std::string name, std::string valueName, std::string help,
                   std::optional<std::string>& target);
    // The one kind of option that may be given more than once: each value is kept, in order.
    void AddList(std::string name, std::string valueName, std::string help, std::vector<std::string>& target);

    // Parses argv[1..argc). False on an unknown option, a stray argument, a missing or bad value, or
    // an option other than a list given twice; Error() then says which.
    bool Parse(int argc, const char* const* argv);
    bool HelpRequested() const { return help_; }
    const std::string& Error() const { return error_; }
    // "usage: <program> [options]" and one entry per option, its help wrapped to fit in width columns.
    std::string Usage(size_t width = 100) const;
    // Text that starts at column indent, wrapped at spaces to lines of at most width columns; the lines
    // after the first are indented by indent spaces.
    static std::string Wrap(std::string_view text, size_t width, size_t indent);

private:
    enum class Kind { Flag, Int, String, List };
    struct Option {
        Kind kind;
        std::string name, valueName, help;
        int64_t min = 0, max = 0;
        bool* flag = nullptr;
        std::optional<int64_t>* integer = nullptr;
        std::optional<std::string>* text = nullptr;
        std::vector<std::string>* list = nullptr;
    };
    const Option* Find(std::string_view name) const;
    bool Apply(const Option& option, std::string_view value);

    std::string program_;
    std::vector<Option> options_;
    bool help_ = false;
    std::string error_;
};

}  // namespace engine
