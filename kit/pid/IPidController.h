#pragma once
// What every PID controller offers besides its Update, whose arguments depend on the error kind.
#include "kit/pid/PidSettings.h"
#include "kit/pid/PidState.h"

namespace Orvell {

template <class T>
class IPidController {
public:
    virtual ~IPidController() = default;

    virtual PidState<T> State() const = 0;
    virtual T ErrorSum() const = 0;
    virtual T PrevError() const = 0;
    // Replaces the error memory; a controller that has run before keeps its derivative term.
    virtual void Restore(const PidState<T>& state) = 0;
    // Back to the state of a new controller: no memory, no derivative on the next update.
    virtual void Reset() = 0;
    // The controller keeps a reference: settings must outlive it (or be replaced first).
    virtual void SetSettings(const PidSettings& settings) = 0;
};

}  // namespace Orvell
