#include <gtest/gtest.h>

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

    Parsed later = ParseArgs({"--number=1", "--number", "100"});
    EXPECT_EQ(later.number, 100);  // the later one wins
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
        {{"--bogus"}, "unknown option '--bogus'"},  {{"--bogus=3"}, "unknown option '--bogus'"},
        {{"stray"}, "unexpected argument 'stray'"}, {{"-x"}, "unknown option '-x'"},
        {{"--number"}, "--number needs a value"},   {{"--number", "--flag"}, "--number needs a value"},
        {{"--number="}, "--number needs a value"},  {{"--number", "abc"}, "bad value 'abc' for --number"},
        {{"--number", "12x"}, "bad value '12x'"},   {{"--number", "-1"}, "bad value '-1'"},
        {{"--number", "101"}, "bad value '101'"},   {{"--number", "99999999999999999999"}, "bad value"},
        {{"--flag=yes"}, "--flag takes no value"},  {{"--text"}, "--text needs a value"},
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
