#include "engine/scene/ComponentRegistry.h"

namespace engine {

void ComponentRegistry::Register(std::string name, Factory factory) {
    for (auto& e : entries_)
        if (e.name == name) {
            e.factory = std::move(factory);
            return;
        }
    entries_.push_back({std::move(name), std::move(factory)});
}

std::unique_ptr<Component> ComponentRegistry::Create(std::string_view name) const {
    for (auto& e : entries_)
        if (e.name == name) return e.factory();
    return nullptr;
}

std::vector<std::string> ComponentRegistry::Names() const {
    std::vector<std::string> names;
    names.reserve(entries_.size());
    for (const auto& e : entries_) names.push_back(e.name);
    return names;
}

bool ComponentRegistry::Has(std::string_view name) const {
    for (auto& e : entries_)
        if (e.name == name) return true;
    return false;
}

}  // namespace engine
