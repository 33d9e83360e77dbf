#pragma once
// Debug switch of the rotation controllers: at 1 they log one trace per update. Off (0) in play.
namespace Orvell {

struct PidDebug {
    PidDebug() = delete;
    static inline int D = 0;
};

}  // namespace Orvell
