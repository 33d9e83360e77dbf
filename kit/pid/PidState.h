#pragma once
// A controller's error memory: the previous error and the integral of the error.
namespace Orvell {

template <class T>
struct PidState {
    T prevE{};
    T eSum{};

    PidState() = default;
    PidState(T prevE_, T eSum_) : prevE(prevE_), eSum(eSum_) {}
};

}  // namespace Orvell
