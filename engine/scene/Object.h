#pragma once
// Base of everything in a scene, and the weak reference that reads empty once its target is freed.
#include <string>
#include <typeinfo>

#include "engine/core/Fields.h"
#include "engine/core/Lifetime.h"

namespace engine {

class Node;

class Object {
public:
    Object() = default;
    // A copy gets a new lifetime (see Lifetime) and is not being destroyed.
    Object(const Object&) {}
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    LifetimeWatch Watch() const { return lifetime_.Watch(); }
    // True from Destroy() on, before the object is freed at the end of the frame.
    bool DestroyRequested() const { return destroyRequested_; }

protected:
    friend class SceneManager;
    friend void Destroy(Object* object);
    Lifetime lifetime_;
    bool destroyRequested_ = false;
};

// The type-erased side of Ref<T>, seen by field visitors: templates resolve paths into it,
// cloning remaps it from an original to its copy.
class ObjectRefField {
public:
    virtual ~ObjectRefField() = default;
    virtual Object* GetObject() const = 0;
    // Accepts the object when it is (or, for component refs, is a node carrying) the right type.
    virtual bool AssignFrom(Object* object) = 0;
    virtual void Reset() = 0;
    virtual const std::type_info& TargetType() const = 0;
    // The path a template wrote for this reference, kept until the template resolves it.
    std::string pendingPath;
};

// Weak reference: empty after the target is freed. Copying a Ref copies the reference.
template <class T>
class Ref final : public ObjectRefField {
public:
    Ref() = default;
    Ref(T* target) { Set(target); }  // NOLINT: implicit on purpose, like a pointer
    Ref(const Ref& o) : ObjectRefField(o), ptr_(o.ptr_), watch_(o.watch_) {}
    Ref& operator=(const Ref& o) {
        ptr_ = o.ptr_;
        watch_ = o.watch_;
        pendingPath = o.pendingPath;
        return *this;
    }
    Ref& operator=(T* target) {
        Set(target);
        return *this;
    }

    T* Get() const { return ptr_ && watch_.Alive() ? ptr_ : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const T* other) const { return Get() == other; }

    void Set(T* target) {
        ptr_ = target;
        watch_ = target ? static_cast<const Object*>(target)->Watch() : LifetimeWatch{};
    }

    Object* GetObject() const override { return Get(); }
    bool AssignFrom(Object* object) override;
    void Reset() override { Set(nullptr); }
    const std::type_info& TargetType() const override { return typeid(T); }
    void VisitField(FieldVisitor& v, const char* name) { v.Field(name, static_cast<ObjectRefField&>(*this)); }

private:
    T* ptr_ = nullptr;
    LifetimeWatch watch_;
};

}  // namespace engine
