#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/storage/Json.h"
#include "engine/storage/JsonFields.h"

using namespace engine;

namespace {

// The one Fields method serves both writing and reading; the visitor passed in decides which. Keys
// are written in the order of the Visit calls, so moving a line changes the text and breaks the
// exact comparisons below.
struct Levels {
    int32_t reload = 0, speed = 0, explosion = 0, guide = 0;
    void Fields(FieldVisitor& v) {
        Visit(v, "reload", reload);
        Visit(v, "speed", speed);
        Visit(v, "explosion", explosion);
        Visit(v, "guide", guide);
    }
};

// A record inside a list, with another record inside it, which gives error paths such as
// cannons[0].levels.speed something to describe.
struct Cannon {
    std::string name;
    bool unlocked = false;
    Levels levels;
    void Fields(FieldVisitor& v) {
        Visit(v, "name", name);
        Visit(v, "unlocked", unlocked);
        Visit(v, "levels", levels);
    }
};

// Travels as its number: Fast is written as 3, and the text "Fast" is refused on reading.
enum class Mode : int32_t { Off = 0, Fast = 3 };

// Some defaults differ from zero or empty (untitled, 7, 1.5), so a test can tell a kept default
// from a field that was reset.
struct Record {
    std::vector<Cannon> cannons;
    std::string title = "untitled";
    std::vector<float> weights;
    double money = 0;
    int64_t big = 0;
    bool flag = false;
    int32_t count = 7;
    float scale = 1.5f;
    Mode mode = Mode::Off;
    void Fields(FieldVisitor& v) {
        Visit(v, "cannons", cannons);
        Visit(v, "title", title);
        Visit(v, "weights", weights);
        Visit(v, "money", money);
        Visit(v, "big", big);
        Visit(v, "flag", flag);
        Visit(v, "count", count);
        Visit(v, "scale", scale);
        Visit(v, "mode", mode);
    }
};

// Filled with values that are easily spoiled: quotes, a backslash, multi-byte UTF-8, and floats
// with no exact binary form. Its text is kSampleText, so the two must change together.
Record Sample() {
    Record r;
    r.cannons = {{"CannonDefault", true, {1, 2, 3, 4}}, {"Cannon\"Q\"", false, {}}};
    r.title = "say \"hi\" \\ \xE3\x83\x80\xE2\x9C\x93";  // a katakana letter and a check mark
    r.weights = {1.1f, 0.1f, 2.0f, -3.25f};
    r.money = 1234.56;
    r.big = 9007199254740993;  // 2^53 + 1: lost if it ever went through a double
    r.flag = true;
    r.count = -12;
    r.scale = 0.3f;
    r.mode = Mode::Fast;
    return r;
}

const char* kSampleText =
    R"({"cannons":[{"name":"CannonDefault","unlocked":true,"levels":{"reload":1,"speed":2,"explosion":3,"guide":4}},)"
    R"({"name":"Cannon\"Q\"","unlocked":false,"levels":{"reload":0,"speed":0,"explosion":0,"guide":0}}],)"
    "\"title\":\"say \\\"hi\\\" \\\\ \xE3\x83\x80\xE2\x9C\x93\","
    R"("weights":[1.1,0.1,2.0,-3.25],"money":1234.56,"big":9007199254740993,"flag":true,"count":-12,)"
    R"("scale":0.3,"mode":3})";

}  // namespace

TEST(JsonRecord, WritesKeysInDeclaredOrderAndRoundTrips) {
    const std::string text = ToJson(Sample());
    EXPECT_EQ(text, kSampleText);

    // Starts with stale values so that the test shows existing elements being overwritten, not
    // just new ones being filled.
    Record back;
    back.cannons = {{"stale", true, {9, 9, 9, 9}}, {}, {}};  // longer list than the text: trimmed
    std::string error;
    ASSERT_TRUE(FromJson(text, back, &error)) << error;
    EXPECT_EQ(ToJson(back), text);
    ASSERT_EQ(back.cannons.size(), 2u);
    EXPECT_EQ(back.cannons[0].levels.explosion, 3);
    // Passed through a double, this would come back as 9007199254740992.
    EXPECT_EQ(back.big, 9007199254740993);
    EXPECT_EQ(back.mode, Mode::Fast);
    EXPECT_EQ(back.weights[0], 1.1f);
}

// The second argument of ToJson selects the indented form: two spaces a level, one array element
// to a line, and a bare [] for an empty list. Layout doesn't matter on reading, so both records
// give the same compact text.
TEST(JsonRecord, PrettyFormIsIndentedAndReadsBack) {
    Levels levels{1, 0, 2, 0};
    struct Small {
        std::vector<int32_t> ids;
        Levels levels;
        std::vector<std::string> none;
        void Fields(FieldVisitor& v) {
            Visit(v, "ids", ids);
            Visit(v, "levels", levels);
            Visit(v, "none", none);
        }
    } small{{5, 6}, levels, {}};
    const std::string pretty = ToJson(small, true);
    EXPECT_EQ(pretty,
              "{\n  \"ids\": [\n    5,\n    6\n  ],\n  \"levels\": {\n    \"reload\": 1,\n    \"speed\": 0,\n"
              "    \"explosion\": 2,\n    \"guide\": 0\n  },\n  \"none\": []\n}");
    Small back;
    ASSERT_TRUE(FromJson(pretty, back));
    EXPECT_EQ(ToJson(back), ToJson(small));
}

// An absent key leaves the field as it was before the call, which need not be its declared
// default: money goes in as 5 and stays 5.
TEST(JsonRecord, AbsentKeysKeepDefaultsAndUnknownKeysAreIgnored) {
    Record r;
    r.money = 5;
    std::string error;
    // Unknown keys appear both at the top and inside a cannon, holding a nested array, a null and
    // a string, so skipping must work at either level and for different kinds of value.
    ASSERT_TRUE(FromJson(
        R"({"zzz":[1,{"a":2}],"flag":true,"cannons":[{"name":"A","extra":null},{}],"q":"x"})", r, &error))
        << error;
    EXPECT_TRUE(r.flag);
    EXPECT_EQ(r.title, "untitled");
    EXPECT_EQ(r.count, 7);
    EXPECT_EQ(r.scale, 1.5f);
    EXPECT_EQ(r.money, 5);
    // The list was empty before, so both elements are new: the first takes only its name from the
    // text, and {} gives one made up of defaults.
    ASSERT_EQ(r.cannons.size(), 2u);
    EXPECT_EQ(r.cannons[0].name, "A");
    EXPECT_FALSE(r.cannons[0].unlocked);
    EXPECT_EQ(r.cannons[0].levels.guide, 0);
    EXPECT_EQ(r.cannons[1].name, "");

    Record empty;
    ASSERT_TRUE(FromJson("{}", empty));
    EXPECT_EQ(ToJson(empty), ToJson(Record{}));
}

// Null empties a string or a list. As an element of a list it still counts towards the length, so
// this text leaves two cannons.
TEST(JsonRecord, NullMeansNoneForStringsListsAndRecords) {
    Record r = Sample();
    ASSERT_TRUE(FromJson(R"({"title":null,"weights":null,"cannons":[null,{"levels":null}]})", r));
    EXPECT_EQ(r.title, "");
    EXPECT_TRUE(r.weights.empty());
    ASSERT_EQ(r.cannons.size(), 2u);
    EXPECT_EQ(r.cannons[0].name, "CannonDefault");  // a null element keeps what was there
    EXPECT_EQ(r.cannons[1].levels.reload, 0);
}

// Covers text that doesn't parse, a wrong type at the top, and fields of the wrong type or size.
// 3000000000 is above the int32_t maximum of 2147483647, 18446744073709551615 is 2^64 - 1 and too
// big for int64_t, and 1e39 is above the largest float, about 3.4e38. Unlike strings and lists, an
// integer refuses null.
TEST(JsonRecord, BadTextIsReportedWithTheFieldPathAndLeavesTheRecordAlone) {
    struct Case {
        const char* text;
        const char* error;  // expected part of the message
    } cases[] = {
        {"", "parse error"},
        {"not json", "parse error"},
        {R"({"flag":tru)", "parse error"},
        {R"({"count":1)", "parse error"},
        {R"({"cannons":[{"name":"A"},{"name":)", "parse error"},
        {R"({"count":1} trailing)", "parse error"},
        {"[1,2]", "expected an object at the top, found array"},
        {"42", "expected an object at the top, found number"},
        {R"({"count":"seven"})", "count: expected an integer, found string"},
        {R"({"count":1.5})", "count: expected an integer, found 1.5"},
        {R"({"count":3000000000})", "count: 3000000000 is out of range"},
        {R"({"big":18446744073709551615})", "big: 18446744073709551615 is out of range"},
        {R"({"count":null})", "count: expected an integer, found null"},
        {R"({"flag":1})", "flag: expected a boolean, found number"},
        {R"({"title":5})", "title: expected a string, found number"},
        {R"({"money":"lots"})", "money: expected a number, found string"},
        {R"({"scale":1e39})", "scale: 1e+39 is out of range for a float"},
        {R"({"cannons":{}})", "cannons: expected an array, found object"},
        {R"({"cannons":[{"levels":{"speed":"x"}}]})",
         "cannons[0].levels.speed: expected an integer, found string"},
        {R"({"cannons":[{"name":"a"},{"levels":[1]}]})",
         "cannons[1].levels: expected an object, found array"},
        {R"({"cannons":[{},"x"]})", "cannons[1]: expected an object, found string"},
        {R"({"weights":[1,"x"]})", "weights[1]: expected a number, found string"},
        {R"({"mode":"Fast"})", "mode: expected an integer, found string"},
    };
    for (const auto& c : cases) {
        // Adds the input to any failure message, since all cases share the same assertions.
        SCOPED_TRACE(c.text);
        // A fully filled record shows partial changes. In the case with name "a" and a bad levels,
        // the name is valid and comes first, yet it must not replace CannonDefault.
        Record r = Sample();
        std::string error;
        EXPECT_FALSE(FromJson(c.text, r, &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(ToJson(r), kSampleText);
    }
}

// Reading goes on after a bad field, so one message names both flag and count.
TEST(JsonRecord, EveryBadFieldIsNamed) {
    Record r;
    std::string error;
    EXPECT_FALSE(FromJson(R"({"flag":"yes","count":true,"title":"ok"})", r, &error));
    EXPECT_NE(error.find("flag: expected a boolean"), std::string::npos) << error;
    EXPECT_NE(error.find("count: expected an integer"), std::string::npos) << error;
}

// The text holds the fewest digits that read back to the same value: 1.1f gives 1.1, not the
// 1.10000002384... that the float really holds. Whole numbers keep a .0, and one float needs an
// extra digit, as noted at its case.
TEST(JsonRecord, FloatsAreWrittenInShortestRoundTripForm) {
    struct F {
        float f = 0;
        double d = 0;
        void Fields(FieldVisitor& v) {
            Visit(v, "f", f);
            Visit(v, "d", d);
        }
    };
    struct Case {
        float f;
        const char* text;
    } floats[] = {
        {1.1f, "1.1"},
        {0.1f, "0.1"},
        {0.3f, "0.3"},
        {100.0f, "100.0"},
        {16777216.0f, "16777216.0"},
        {1e-7f, "1e-07"},
        {-0.0f, "-0.0"},
        {std::numeric_limits<float>::max(), "3.4028235e+38"},
        {std::numeric_limits<float>::min(), "1.1754944e-38"},
        {std::numeric_limits<float>::denorm_min(), "1e-45"},
        // Its shortest form, 7.038531e-26, comes back as the next float when read through a double.
        {std::bit_cast<float>(0x15ae43fdu), "7.0385307e-26"},
    };
    for (const auto& c : floats) {
        SCOPED_TRACE(c.text);
        F rec{c.f, 0};
        const std::string text = ToJson(rec);
        EXPECT_EQ(text, std::string(R"({"f":)") + c.text + R"(,"d":0.0})");
        F back;
        ASSERT_TRUE(FromJson(text, back));
        // Compares bits because -0.0f == 0.0f is true and would hide a lost sign.
        EXPECT_EQ(std::bit_cast<uint32_t>(back.f), std::bit_cast<uint32_t>(c.f));
    }

    struct DoubleCase {
        double d;
        const char* text;
    } doubles[] = {{0.1, "0.1"},
                   {0.1 + 0.2, "0.30000000000000004"},
                   {1e300, "1e+300"},
                   {5e-324, "5e-324"},
                   {123456789.125, "123456789.125"}};
    // 0.1 + 0.2 needs all 17 digits: cut to 0.3 it would read back as a different double. 5e-324
    // is the smallest positive double.
    for (const auto& c : doubles) {
        SCOPED_TRACE(c.text);
        F rec{0, c.d};
        const std::string text = ToJson(rec);
        EXPECT_EQ(text, std::string(R"({"f":0.0,"d":)") + c.text + "}");
        F back;
        ASSERT_TRUE(FromJson(text, back));
        EXPECT_EQ(back.d, c.d);
    }

    // Through text and back, every float comes home bit for bit.
    std::mt19937 bits(1234);
    for (int i = 0; i < 20000; ++i) {
        float f = std::bit_cast<float>(static_cast<uint32_t>(bits()));
        // Random bits also form infinities and NaNs, about 1 pattern in 256. They are written as
        // null, so they can't come back bit for bit.
        if (!std::isfinite(f)) continue;
        F rec{f, 0}, back;
        const std::string text = ToJson(rec);
        ASSERT_TRUE(FromJson(text, back)) << text;
        ASSERT_EQ(std::bit_cast<uint32_t>(back.f), std::bit_cast<uint32_t>(f)) << text;
    }
}

TEST(JsonRecord, TextNestedTooDeepIsRefusedBeforeParsing) {
    auto nested = [](int depth, char open, char close) {
        return std::string(depth, open) + std::string(depth, close);
    };
    struct Case {
        std::string text;
        bool parses;
    };
    const Case cases[] = {
        {nested(kMaxJsonDepth, '[', ']'), true},
        {nested(kMaxJsonDepth + 1, '[', ']'), false},
        {std::string(100'000, '['), false},
        {"{\"a\":" + std::string(100'000, '{'), false},
        // Brackets inside strings, escaped quotes included, are text.
        {"[\"" + std::string(2000, '[') + "\\\"" + std::string(2000, '{') + "\"]", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        nlohmann::ordered_json out;
        std::string error;
        EXPECT_EQ(ParseJson(c.text, out, &error), c.parses) << error;
        if (!c.parses) {
            EXPECT_NE(error.find("nested deeper than"), std::string::npos) << error;
        }
    }
    // A stored record nested that deep is unreadable, not a crash.
    Record record;
    EXPECT_EQ(FromJsonLenient("{\"name\":" + std::string(100'000, '['), record), ReadOutcome::Unreadable);
}

// JSON has no NaN or infinity, so both are written as null, and null reads back as NaN. Infinity
// is therefore not restored: d goes in as infinity and returns as NaN.
TEST(JsonRecord, NonFiniteNumbersTravelAsNull) {
    struct F {
        float f = 0;
        double d = 0;
        void Fields(FieldVisitor& v) {
            Visit(v, "f", f);
            Visit(v, "d", d);
        }
    } rec{std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<double>::infinity()};
    const std::string text = ToJson(rec);
    EXPECT_EQ(text, R"({"f":null,"d":null})");
    // Its fields start at 0, so finding NaN below proves that null was applied rather than
    // skipped.
    F back;
    ASSERT_TRUE(FromJson(text, back));
    EXPECT_TRUE(std::isnan(back.f));
    EXPECT_TRUE(std::isnan(back.d));
}

namespace {
// Has no initialisers of its own, so the values that partial input leaves in place, such as an
// alpha of 1 or 255, come from the math types' defaults.
struct Shape {
    Vector2 uv;
    Vector3 position;
    Quaternion rotation;
    Color tint;
    Color32 tint32;
    std::vector<Vector3> points;
    void Fields(FieldVisitor& v) {
        Visit(v, "uv", uv);
        Visit(v, "position", position);
        Visit(v, "rotation", rotation);
        Visit(v, "tint", tint);
        Visit(v, "tint32", tint32);
        Visit(v, "points", points);
    }
};
}  // namespace

// These types are written as objects with named components but are read from either that form or a
// plain array of numbers. Array length is checked: a Vector3 takes exactly 3, a Color 3 or 4.
TEST(JsonRecord, MathTypesWriteRecordsAndReadRecordsOrArrays) {
    Shape s;
    s.uv = {0.5f, 1};
    s.position = {1, 2.5f, -3};
    s.rotation = {0, 0.7071068f, 0, 0.7071068f};
    s.tint = {1, 0.5f, 0, 0.25f};
    s.tint32 = {255, 128, 0, 64};
    s.points = {{1, 2, 3}};
    const std::string text = ToJson(s);
    EXPECT_EQ(
        text,
        R"({"uv":{"x":0.5,"y":1.0},"position":{"x":1.0,"y":2.5,"z":-3.0},)"
        R"("rotation":{"x":0.0,"y":0.7071068,"z":0.0,"w":0.7071068},"tint":{"r":1.0,"g":0.5,"b":0.0,"a":0.25},)"
        R"("tint32":{"r":255,"g":128,"b":0,"a":64},"points":[{"x":1.0,"y":2.0,"z":3.0}]})");
    Shape back;
    ASSERT_TRUE(FromJson(text, back));
    EXPECT_EQ(ToJson(back), text);

    Shape hand;
    std::string error;
    // Three numbers for tint and tint32 set the colour and leave alpha alone. In points the two
    // forms are mixed in one list, and {"y":2} sets only y, giving (0, 2, 0).
    ASSERT_TRUE(FromJson(R"({"uv":[1,2],"position":[4,5,6],"rotation":[0,0,0,1],"tint":[0.1,0.2,0.3],)"
                         R"("tint32":[1,2,3],"points":[[1,1,1],{"y":2}]})",
                         hand, &error))
        << error;
    EXPECT_EQ(hand.uv, Vector2(1, 2));
    EXPECT_EQ(hand.position, Vector3(4, 5, 6));
    EXPECT_EQ(hand.rotation.w, 1);
    EXPECT_EQ(hand.tint, Color(0.1f, 0.2f, 0.3f, 1));  // alpha kept
    EXPECT_EQ(hand.tint32, Color32(1, 2, 3, 255));
    ASSERT_EQ(hand.points.size(), 2u);
    EXPECT_EQ(hand.points[0], Vector3(1, 1, 1));
    EXPECT_EQ(hand.points[1], Vector3(0, 2, 0));

    // The path follows the form used in the text: an index for arrays, as in tint32[0], and a
    // component name for objects, as in tint32.g. Out-of-range components such as 300 and -1 are
    // refused, not wrapped or clamped.
    struct Case {
        const char* text;
        const char* error;
    } bad[] = {
        {R"({"position":[1,2]})", "position: expected 3 numbers, found 2"},
        {R"({"tint":[1,2]})", "tint: expected 3 or 4 numbers, found 2"},
        {R"({"position":"up"})", "position: expected an object or an array of numbers, found string"},
        {R"({"position":{"x":"a"}})", "position.x: expected a number, found string"},
        {R"({"points":[[1,2,3],[1,"b",3]]})", "points[1][1]: expected a number, found string"},
        {R"({"tint32":[300,0,0]})", "tint32[0]: 300 is out of range"},
        {R"({"tint32":{"g":-1}})", "tint32.g: -1 is out of range"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.text);
        Shape r;
        EXPECT_FALSE(FromJson(c.text, r, &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

namespace {
// A field kind handled by a reader subclass, the way the scene layer handles object references.
struct Tag {
    std::string value;
    // Visit ends up here for a Tag, whether it is a single field or an element of a list.
    void VisitField(FieldVisitor& v, const char* name);
};

// Adds one field kind on top of the base reader, using its Find to reach the node and its Fail to
// record an error. The inherited constructors let it start from the same nodes as a JsonReader.
class TagReader : public JsonReader {
public:
    using JsonReader::JsonReader;
    // If Find returns null the tag keeps its value and no error is recorded. A node that isn't a
    // string starting with # is reported and also leaves the value unchanged.
    void ReadTag(const char* name, Tag& tag) {
        const nlohmann::ordered_json* node = Find(name);
        if (!node) return;
        // is_string must come first: get_ref to a string throws on a node of another type, such as
        // the 5 in the bad document below.
        if (node->is_string() && node->get_ref<const std::string&>().starts_with("#"))
            tag.value = node->get<std::string>();
        else
            Fail(name, "expected a #tag");
    }
};

// The cast singles out the visitor that knows tags. With any other visitor, a JsonWriter or a
// plain JsonReader, this does nothing, so a Tag is neither written nor read.
void Tag::VisitField(FieldVisitor& v, const char* name) {
    if (auto* reader = dynamic_cast<TagReader*>(&v)) reader->ReadTag(name, *this);
}

// The plain field after the tags shows that ordinary reading carries on once the subclass has
// handled its own kind, even when a tag was bad.
struct Tagged {
    Tag main;
    std::vector<Tag> more;
    int32_t after = 0;
    void Fields(FieldVisitor& v) {
        Visit(v, "main", main);
        Visit(v, "more", more);
        Visit(v, "after", after);
    }
};
}  // namespace

TEST(JsonReader, SubclassReadsItsOwnKindsFromANodeOfALargerDocument) {
    nlohmann::ordered_json doc;
    std::string error;
    ASSERT_TRUE(ParseJson(R"({"nodes":[{"components":[{"type":"T","fields":)"
                          R"({"main":"#a","more":["#b","#c"],"after":3}}]}]})",
                          doc, &error))
        << error;
    // A reference into doc, so doc must stay alive and unchanged while it is in use.
    const auto& fields = doc["nodes"][0]["components"][0]["fields"];
    Tagged t;
    TagReader reader(fields);
    t.Fields(reader);
    ASSERT_TRUE(reader.Ok()) << reader.ErrorText();
    EXPECT_EQ(t.main.value, "#a");
    ASSERT_EQ(t.more.size(), 2u);
    EXPECT_EQ(t.more[1].value, "#c");
    EXPECT_EQ(t.after, 3);

    nlohmann::ordered_json bad;
    ASSERT_TRUE(ParseJson(R"({"main":"x","more":["#b",5],"after":"no"})", bad));
    Tagged u;
    TagReader badReader(bad);
    u.Fields(badReader);
    // Errors come in field order, joined by "; ". The valid more[0] isn't mentioned, and the error
    // at more[1] doesn't stop after from being checked.
    EXPECT_EQ(badReader.ErrorText(),
              "main: expected a #tag; more[1]: expected a #tag; after: expected an integer, found string");
}

// The writer adds its keys after those already in the object, so type survives and stays first.
// Reading the node back as Levels ignores type as an unknown key.
TEST(JsonWriter, WritesIntoAnExistingNode) {
    nlohmann::ordered_json target = {{"type", "Levels"}};
    Levels levels{1, 2, 3, 4};
    JsonWriter writer(target);
    levels.Fields(writer);
    EXPECT_EQ(DumpJson(target), R"({"type":"Levels","reload":1,"speed":2,"explosion":3,"guide":4})");

    Levels back;
    ASSERT_TRUE(FromJsonNode(target, back));
    EXPECT_EQ(back.guide, 4);
}

// The bytes FF and FE never occur in valid UTF-8, and the JSON library's dump throws on them by
// default. ToJson must instead give text that parses again. Only the leading "ok" is checked,
// which leaves open what takes the place of the bad bytes.
TEST(JsonWriter, InvalidUtf8IsReplacedNotThrown) {
    struct S {
        std::string s = "ok\xFF\xFE";
        void Fields(FieldVisitor& v) { Visit(v, "s", s); }
    } rec;
    std::string text;
    EXPECT_NO_THROW(text = ToJson(rec));
    S back;
    ASSERT_TRUE(FromJson(text, back)) << text;
    EXPECT_TRUE(back.s.starts_with("ok"));
}

namespace {
struct Ranged {
    float mass = 1;
    struct Inner {
        int32_t count = 1;
        void Fields(engine::FieldVisitor& v) { Visit(v, "count", count, engine::FieldRange::AtLeast(1)); }
    } inner;
    void Fields(engine::FieldVisitor& v) {
        Visit(v, "mass", mass, engine::FieldRange::Positive());
        Visit(v, "inner", inner);
    }
};
}  // namespace

TEST(JsonReader, NotesUnknownKeysWithTheNearestNameAndChecksRangesWhenAsked) {
    const auto doc =
        nlohmann::ordered_json::parse(R"({"mass": -2, "Mass": 1, "inner": {"count": 0, "cuont": 2}})");
    Ranged r;
    engine::JsonReader lenient(doc);
    r.Fields(lenient);
    lenient.NoteUnknownKeys();
    EXPECT_TRUE(lenient.Ok()) << lenient.ErrorText();
    EXPECT_EQ(lenient.UnknownKeys(),
              (std::vector<std::string>{"inner.cuont: unknown key (nearest known: 'count')",
                                        "Mass: unknown key (nearest known: 'mass')"}));

    Ranged s;
    engine::JsonReader strict(doc);
    strict.SetCheckRanges(true);
    s.Fields(strict);
    EXPECT_EQ(strict.Errors(),
              (std::vector<std::string>{"mass: -2 is out of range: it must be positive",
                                        "inner.count: 0 is out of range: it must be at least 1"}));
}
