#pragma once
// Lets others notice that an object has gone: the owner holds a Lifetime, observers a LifetimeWatch.
#include <memory>

namespace engine {

class LifetimeWatch {
public:
    LifetimeWatch() = default;
    explicit LifetimeWatch(std::weak_ptr<const char> w) : w_(std::move(w)) {}
    bool Alive() const { return !w_.expired(); }
    // Both watch the same Lifetime, also after it ended (or both watch nothing).
    bool SameAs(const LifetimeWatch& o) const { return !w_.owner_before(o.w_) && !o.w_.owner_before(w_); }

private:
    std::weak_ptr<const char> w_;
};

class Lifetime {
public:
    Lifetime() : token_(std::make_shared<const char>('\0')) {}
    // A copy is a new life: copies of objects do not share their original's.
    Lifetime(const Lifetime&) : Lifetime() {}
    Lifetime& operator=(const Lifetime&) { return *this; }

    LifetimeWatch Watch() const { return LifetimeWatch(token_); }
    void End() { token_.reset(); }
    bool Alive() const { return token_ != nullptr; }

private:
    std::shared_ptr<const char> token_;
};

}  // namespace engine
