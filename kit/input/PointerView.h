#pragma once
// A read-only view of owned pointers as references to their interface, in order: what
// `items | std::views::transform(deref)` would give, spelled out because clang 14 cannot compile
// libstdc++ 12's views.
#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

namespace Orvell {

template <class Interface, class Owned>
class PointerView {
public:
    using Items = std::vector<std::unique_ptr<Owned>>;

    class iterator {
    public:
        using iterator_concept = std::forward_iterator_tag;
        using iterator_category = std::forward_iterator_tag;
        using value_type = Interface;
        using difference_type = std::ptrdiff_t;
        using reference = const Interface&;

        iterator() = default;
        explicit iterator(typename Items::const_iterator at) : at_(at) {}
        reference operator*() const { return **at_; }
        const Interface* operator->() const { return at_->get(); }
        iterator& operator++() {
            ++at_;
            return *this;
        }
        iterator operator++(int) {
            iterator before = *this;
            ++at_;
            return before;
        }
        bool operator==(const iterator&) const = default;

    private:
        typename Items::const_iterator at_{};
    };

    explicit PointerView(const Items& items) : items_(&items) {}
    iterator begin() const { return iterator(items_->begin()); }
    iterator end() const { return iterator(items_->end()); }
    size_t size() const { return items_->size(); }
    bool empty() const { return items_->empty(); }

private:
    const Items* items_;
};

}  // namespace Orvell
