#pragma once
// Lets others notice that an object has gone: the owner holds a Lifetime, observers a LifetimeWatch.
// An object whose destruction is already decided (queued for the end of the frame) can say so early
// with MarkEnding: watches then read Ending() at once, Alive() until the object is really gone.
#include <memory>

namespace engine {

namespace detail {
struct LifetimeToken {
    bool ending = false;  // main thread only, like the objects that carry it
};
}  // namespace detail

class LifetimeWatch {
public:
    LifetimeWatch() = default;
    explicit LifetimeWatch(std::weak_ptr<const detail::LifetimeToken> w) : w_(std::move(w)) {}
    bool Alive() const { return !w_.expired(); }
    // Gone, or marked as going; true for a watch of nothing.
    bool Ending() const {
        auto token = w_.lock();
        return !token || token->ending;
    }
    // Both watch the same Lifetime, also after it ended (or both watch nothing).
    bool SameAs(const LifetimeWatch& o) const { return !w_.owner_before(o.w_) && !o.w_.owner_before(w_); }

private:
    std::weak_ptr<const detail::LifetimeToken> w_;
};

class Lifetime {
public:
    Lifetime() : token_(std::make_shared<detail::LifetimeToken>()) {}
    // A copy is a new life: copies of objects do not share their original's.
    Lifetime(const Lifetime&) : Lifetime() {}
    Lifetime& operator=(const Lifetime&) { return *this; }

    LifetimeWatch Watch() const { return LifetimeWatch(token_); }
    void End() { token_.reset(); }
    void MarkEnding() {
        if (token_) token_->ending = true;
    }
    bool Alive() const { return token_ != nullptr; }

private:
    std::shared_ptr<detail::LifetimeToken> token_;
};

}  // namespace engine
