// Enum fields travel as numbers and show their declared names to the visitor's hook; a value the
// hook picks goes back into the field, and reading still sets it from the number.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Fields.h"

using namespace engine;

namespace {

enum class Shade : int32_t { Dark = 2, Light = 5 };
inline EnumNames FieldEnumNames(Shade) {
    static constexpr EnumName kNames[] = {{Shade::Dark, "Dark"}, {Shade::Light, "Light"}};
    return kNames;
}
enum class Plain : int32_t { A, B };

struct Paint {
    enum class Finish : int32_t { Matt, Gloss };
    friend EnumNames FieldEnumNames(Finish) {
        static constexpr EnumName kNames[] = {{Finish::Matt, "Matt"}, {Finish::Gloss, "Gloss"}};
        return kNames;
    }
    Shade shade = Shade::Dark;
    Finish finish = Finish::Matt;
    Plain plain = Plain::A;
    void Fields(FieldVisitor& v) {
        Visit(v, "shade", shade);
        Visit(v, "finish", finish);
        Visit(v, "plain", plain);
    }
};

// Reads every number as `number`, and in the hook picks the last named value.
class Picker final : public FieldVisitor {
public:
    Picker(bool reading, int32_t number) : reading_(reading), number_(number) {}
    bool IsReading() const override { return reading_; }
    void Field(const char*, bool&) override {}
    void Field(const char*, int32_t& v) override {
        if (reading_) v = number_;
    }
    void Field(const char*, int64_t&) override {}
    void Field(const char*, float&) override {}
    void Field(const char*, double&) override {}
    void Field(const char*, std::string&) override {}
    void Enum(const char* name, int32_t& value, EnumNames names) override {
        std::string seen = std::string(name) + ":";
        for (const EnumName& n : names) seen += std::string(" ") + n.name;
        hooks.push_back(seen);
        if (!reading_ && !names.empty()) value = names.back().value;
    }
    bool BeginRecord(const char*) override { return true; }
    void EndRecord() override {}
    bool BeginList(const char*, size_t&) override { return true; }
    void EndList() override {}

    std::vector<std::string> hooks;

private:
    bool reading_;
    int32_t number_;
};

}  // namespace

TEST(FieldEnum, NamesReachTheHookAndAPickedValueReachesTheField) {
    Paint paint;
    Picker pick(false, 0);
    paint.Fields(pick);
    EXPECT_EQ(pick.hooks, (std::vector<std::string>{"shade: Dark Light", "finish: Matt Gloss", "plain:"}));
    EXPECT_EQ(paint.shade, Shade::Light);
    EXPECT_EQ(paint.finish, Paint::Finish::Gloss);
    EXPECT_EQ(paint.plain, Plain::A);

    Picker read(true, 1);
    paint.Fields(read);
    EXPECT_EQ(static_cast<int32_t>(paint.shade), 1);  // a number the names leave out still reads
    EXPECT_EQ(paint.finish, Paint::Finish::Gloss);
    EXPECT_EQ(paint.plain, Plain::B);
}
