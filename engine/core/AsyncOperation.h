#pragma once
// Something that finishes later (a resource or scene load). Routines can wait on it.
#include <atomic>
#include <memory>

namespace engine {

class AsyncOperation {
public:
    virtual ~AsyncOperation() = default;
    bool IsDone() const { return done_.load(std::memory_order_acquire); }
    float Progress() const { return IsDone() ? 1.0f : progress_.load(std::memory_order_relaxed); }

    // For the producer.
    void SetProgress(float p) { progress_.store(p, std::memory_order_relaxed); }
    void Finish() { done_.store(true, std::memory_order_release); }

private:
    std::atomic<bool> done_{false};
    std::atomic<float> progress_{0};
};

// A load with a result, valid once IsDone(). The result may be empty when the load failed.
template <class T>
class AsyncResult : public AsyncOperation {
public:
    T& Result() { return result_; }
    const T& Result() const { return result_; }
    void Finish(T value) {
        result_ = std::move(value);
        AsyncOperation::Finish();
    }

private:
    T result_{};
};

}  // namespace engine
