#pragma once
// A controller's error memory: the previous error and the integral of the error.
namespace Orvell {

template <class T>
struct PidState {
    T prevE{};
    T eSum{};

    PidState() = default;
    PidState(T prevE, T eSum) : prevE(prevE), eSum(eSum) {}
};

}  // namespace Orvell
