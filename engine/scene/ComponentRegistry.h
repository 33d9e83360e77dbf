#pragma once
// Component types by name, for building components out of templates.
// Each layer registers its own types explicitly at start (static initialisers get dropped from
// static libraries, and an explicit list says what exists).
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Component.h"

namespace engine {

class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;

    template <class T>
    void Register() {
        Register(T::kTypeName, [] { return std::make_unique<T>(); });
    }
    // A later registration of the same name replaces the earlier one.
    void Register(std::string name, Factory factory);
    // nullptr for an unknown name.
    std::unique_ptr<Component> Create(std::string_view name) const;
    bool Has(std::string_view name) const;
    // Every registered name, in registration order (tools and checks that walk all types).
    std::vector<std::string> Names() const;

private:
    struct Entry {
        std::string name;
        Factory factory;
    };
    std::vector<Entry> entries_;
};

}  // namespace engine
