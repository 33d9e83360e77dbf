#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/loop/CommandLine.h"

using engine::CommandLine;

namespace {
struct Parsed {
    bool flag = false;
    std::optional<int64_t> number;
    std::optional<std::string> text;
    std::vector<std::string> list;
    bool ok = false;
    bool help = false;
    std::string error;
};

Parsed ParseArgs(std::vector<const char*> args) {
    Parsed p;
    CommandLine cl("prog");
    cl.AddFlag("--flag", "a switch", p.flag);
    cl.AddInt("--number", "N", "a count", 0, 100, p.number);
    cl.AddString("--text", "T", "a word", p.text);
    cl.AddList("--item", "I", "one of many", p.list);
    args.insert(args.begin(), "prog");
    p.ok = cl.Parse(static_cast<int>(args.size()), args.data());
    p.help = cl.HelpRequested();
    p.error = cl.Error();
    return p;
}
}  // namespace

TEST(CommandLine, AcceptsDeclaredOptionsInBothSpellings) {
    Parsed p = ParseArgs({"--flag", "--number", "42", "--text=a b"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_TRUE(p.flag);
    EXPECT_EQ(p.number, 42);
    EXPECT_EQ(p.text, "a b");

    Parsed items = ParseArgs({"--item", "a", "--flag", "--item=b", "--item", "a"});
    ASSERT_TRUE(items.ok) << items.error;
    EXPECT_EQ(items.list, (std::vector<std::string>{"a", "b", "a"}));  // a list keeps every value, in order
    Parsed none = ParseArgs({});
    EXPECT_TRUE(none.ok);
    EXPECT_FALSE(none.number.has_value());
    EXPECT_TRUE(ParseArgs({"--flag", "-h"}).help);
}

TEST(CommandLine, RejectsWhatItDoesNotKnowOrCannotRead) {
    struct Case {
        std::vector<const char*> args;
        const char* errorPart;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--bogus=3"}, "unknown option '--bogus'"},
        {{"stray"}, "unexpected argument 'stray'"},
        {{"-x"}, "unknown option '-x'"},
        {{"--number"}, "--number needs a value"},
        {{"--number", "--flag"}, "--number needs a value"},
        {{"--number="}, "--number needs a value"},
        {{"--number", "abc"}, "bad value 'abc' for --number"},
        {{"--number", "12x"}, "bad value '12x'"},
        {{"--number", "-1"}, "bad value '-1'"},
        {{"--number", "101"}, "bad value '101'"},
        {{"--number", "99999999999999999999"}, "bad value"},
        {{"--flag=yes"}, "--flag takes no value"},
        {{"--text"}, "--text needs a value"},
        {{"--number=1", "--number", "100"}, "--number is given twice"},
        {{"--flag", "--flag"}, "--flag is given twice"},
        {{"--text", "a", "--text=a"}, "--text is given twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.errorPart);
        Parsed p = ParseArgs(c.args);
        EXPECT_FALSE(p.ok);
        EXPECT_NE(p.error.find(c.errorPart), std::string::npos) << p.error;
    }
}

TEST(CommandLine, UsageListsEveryOption) {
    bool f = false;
    std::optional<int64_t> n;
    CommandLine cl("prog");
    cl.AddFlag("--flag", "a switch", f);
    cl.AddInt("--number", "N", "a count", 0, 9, n);
    const std::string usage = cl.Usage();
    EXPECT_EQ(usage.rfind("usage: prog [options]\n", 0), 0u);
    for (const char* part : {"--flag", "a switch", "--number N", "a count", "--help"})
        EXPECT_NE(usage.find(part), std::string::npos) << part;
}

TEST(CommandLine, UsageWrapsLongHelpUnderItsColumn) {
    bool f = false;
    std::optional<std::string> t;
    CommandLine cl("prog");
    cl.AddFlag("--flag", std::string(30, 'a') + " " + std::string(30, 'b') + " " + std::string(30, 'c'), f);
    cl.AddString("--a-very-long-option-name", "VALUE", "short", t);
    const std::string usage = cl.Usage(60);
    size_t start = 0, longest = 0;
    std::vector<std::string> lines;
    while (start < usage.size()) {
        const size_t end = usage.find('\n', start);
        lines.push_back(usage.substr(start, end - start));
        longest = std::max(longest, lines.back().size());
        start = end + 1;
    }
    EXPECT_LE(longest, 60u) << usage;
    // The continuation starts under the help column, and a head too long for it gets its own line.
    const size_t column = lines[1].find("aaa");
    ASSERT_GE(lines.size(), 6u) << usage;
    EXPECT_EQ(lines[2].find_first_not_of(' '), column) << usage;
    EXPECT_EQ(lines[4], "  --a-very-long-option-name VALUE") << usage;
    EXPECT_EQ(lines[5], std::string(column, ' ') + "short") << usage;
}
