#pragma once
// Fixed-capacity binary heap: Pop returns the element that orders first. The order comes from a
// comparer, or else from the elements' own < (type 0: smallest first, any other type: largest first).
// Pushing onto a full queue and popping or peeking an empty one are caller errors; they are logged
// and refused (Pop and Peek then return a default element) instead of running off the array.
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"

template <class T>
concept PriorityQueueNaturalOrder = requires(const T& a, const T& b) {
    a < b;
};

template <class T>
class PriorityQueue {
public:
    // Negative when x orders before y, 0 when equal, positive after.
    using Comparer = std::function<int(const T& x, const T& y)>;

    class Enumerator;

    PriorityQueue(int maxSize, Comparer comparer)
        : _comparer(std::move(comparer)), _type(0), _heap(static_cast<size_t>(maxSize > 0 ? maxSize : 0)) {}
    PriorityQueue(int maxSize, int type) requires PriorityQueueNaturalOrder<T>
        : _type(type), _heap(static_cast<size_t>(maxSize > 0 ? maxSize : 0)) {}

    int Compare(const T& x, const T& y) const {
        if (_comparer) return _comparer(x, y);
        if constexpr (PriorityQueueNaturalOrder<T>) {
            return _type == 0 ? Natural(x, y) : Natural(y, x);
        } else {
            return 0;  // unreachable: without a natural order the queue is built with a comparer
        }
    }

    void Push(T x) {
        if (_sz >= static_cast<int>(_heap.size())) {
            engine::Log::Error("PriorityQueue.Push: queue is full (" + std::to_string(_heap.size()) +
                               "), element dropped");
            return;
        }
        int i = _sz;
        _sz++;
        _count++;
        while (i > 0) {
            int p = (i - 1) / 2;
            if (Compare(_heap[p], x) <= 0) break;
            _heap[i] = std::move(_heap[p]);
            i = p;
        }
        _heap[i] = std::move(x);
    }

    T Pop() {
        if (_sz == 0) {
            engine::Log::Error("PriorityQueue.Pop: queue is empty");
            return T{};
        }
        T result = std::move(_heap[0]);
        _count--;
        _sz--;
        T last = std::move(_heap[_sz]);
        int i = 0;
        if (_sz >= 2) {
            int c = 1;
            while (c < _sz) {
                if (c + 1 < _sz && Compare(_heap[c + 1], _heap[c]) < 0) c = c + 1;
                if (Compare(_heap[c], last) >= 0) break;
                _heap[i] = std::move(_heap[c]);
                i = c;
                c = 2 * c + 1;
            }
        }
        if (_sz > 0) _heap[i] = std::move(last);
        return result;
    }

    T Peek() const {
        if (_sz == 0) {
            engine::Log::Error("PriorityQueue.Peek: queue is empty");
            return T{};
        }
        return _heap[0];
    }

    int Count() const { return _count; }

    bool Contains(const T& x) const {
        for (int i = 0; i < _sz; ++i)
            if (_heap[i] == x) return true;
        return false;
    }

    void Clear() {
        while (Count() > 0) Pop();
    }

    // Every element in pop order. The queue holds all its elements again once the enumerator
    // is gone, also when the enumeration stops early.
    Enumerator GetEnumerator() { return Enumerator(*this); }

    std::vector<T> ToArray() {
        std::vector<T> out;
        out.reserve(static_cast<size_t>(_sz));
        for (const T& x : GetEnumerator()) out.push_back(x);
        return out;
    }

private:
    static int Natural(const T& x, const T& y) { return x < y ? -1 : (y < x ? 1 : 0); }

    Comparer _comparer;
    int _type;
    std::vector<T> _heap;
    int _sz = 0;
    int _count = 0;
};

// Takes every element out in pop order and pushes each back as it is reached; the destructor
// pushes back whatever was not reached. Use it as a range: for (auto& x : queue.GetEnumerator()).
template <class T>
class PriorityQueue<T>::Enumerator {
public:
    explicit Enumerator(PriorityQueue& queue) : _queue(queue) {
        _items.reserve(static_cast<size_t>(queue.Count()));
        while (queue.Count() > 0) _items.push_back(queue.Pop());
    }
    ~Enumerator() {
        for (size_t i = _next; i < _items.size(); ++i) _queue.Push(std::move(_items[i]));
    }
    Enumerator(const Enumerator&) = delete;
    Enumerator& operator=(const Enumerator&) = delete;

    // Advances to the next element; false after the last one.
    bool MoveNext() {
        if (_next >= _items.size()) return false;
        _current = _next++;
        _queue.Push(_items[_current]);
        return true;
    }
    const T& Current() const { return _items[_current]; }

    struct Sentinel {};
    class Iterator {
    public:
        explicit Iterator(Enumerator& e) : _e(e), _valid(e.MoveNext()) {}
        const T& operator*() const { return _e.Current(); }
        Iterator& operator++() {
            _valid = _e.MoveNext();
            return *this;
        }
        bool operator==(Sentinel) const { return !_valid; }

    private:
        Enumerator& _e;
        bool _valid;
    };
    Iterator begin() { return Iterator(*this); }
    Sentinel end() { return {}; }

private:
    PriorityQueue& _queue;
    std::vector<T> _items;
    size_t _next = 0;
    size_t _current = 0;
};
