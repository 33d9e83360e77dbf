// Every enum field of every component type a scene can hold names its values, so that tools show
// them by name (the inspector's choice of names) rather than as bare numbers.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/core/Fields.h"
#include "engine/resources/Resources.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Template.h"
#include "game/host/AllTypes.h"

namespace {

// Notes each enum field that names none of its values, or not its current one.
class EnumNameCheck final : public engine::FieldVisitor {
public:
    explicit EnumNameCheck(std::string type) : type_(std::move(type)) {}
    bool IsReading() const override { return false; }
    void Field(const char*, bool&) override {}
    void Field(const char*, int32_t&) override {}
    void Field(const char*, int64_t&) override {}
    void Field(const char*, float&) override {}
    void Field(const char*, double&) override {}
    void Field(const char*, std::string&) override {}
    using FieldVisitor::Field;
    void Enum(const char* name, int32_t& value, engine::EnumNames names) override {
        const std::string field = type_ + "." + (name ? name : "[]");
        ++seen;
        if (names.empty()) {
            problems.push_back(field + " names no values");
            return;
        }
        std::set<std::string> unique;
        bool current = false;
        for (const engine::EnumName& n : names) {
            if (!unique.insert(n.name).second) problems.push_back(field + " names " + n.name + " twice");
            current = current || n.value == value;
        }
        if (!current) problems.push_back(field + " has the unnamed value " + std::to_string(value));
    }
    bool BeginRecord(const char*) override { return true; }
    void EndRecord() override {}
    bool BeginList(const char*, size_t&) override { return true; }
    void EndList() override {}

    int seen = 0;
    std::vector<std::string> problems;

private:
    std::string type_;
};

TEST(EnumFieldNames, EveryComponentsEnumFieldsNameTheirValues) {
    engine::ComponentRegistry registry;
    engine::Resources resources{BRAWNFIRE_CONTENT_DIR};
    engine::TemplateLoader loader{registry, &resources};
    RegisterAllTypes(registry, resources, loader);
    int enumFields = 0;
    for (const std::string& type : registry.Names()) {
        std::unique_ptr<engine::Component> c = registry.Create(type);
        ASSERT_TRUE(c) << type;
        EnumNameCheck check(type);
        c->Fields(check);
        enumFields += check.seen;
        for (const std::string& p : check.problems) ADD_FAILURE() << p;
    }
    EXPECT_GT(enumFields, 0) << "the check saw no enum field at all";
}

}  // namespace
