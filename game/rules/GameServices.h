#pragma once
// What combat and effects need of the running game, without knowing the controller above them:
// the sound manager, and the owner of a node. The controller registers itself while it runs.
#include "engine/scene/Node.h"

namespace Orvell {
class SoundManager;
}  // namespace Orvell

class IGameServices {
public:
    virtual ~IGameServices() = default;
    // The game's sound manager; none when the scene has none (sounds are then skipped).
    virtual Orvell::SoundManager* SoundManager() const = 0;

    // The services of the running game; none outside a run.
    static IGameServices* Current() { return current_; }

protected:
    // Called by the controller at start and at its end (only its own registration is cleared).
    static void Register(IGameServices* services) { current_ = services; }
    static void Unregister(IGameServices* services) {
        if (current_ == services) current_ = nullptr;
    }

private:
    static inline IGameServices* current_ = nullptr;
};

// The component of type T on node, else on its nearest ancestor; none when neither has one.
template <class T>
T* OwnerOf(engine::Node* node) {
    return node ? node->GetComponentInParent<T>() : nullptr;
}

// The running game's sound manager, if any.
inline Orvell::SoundManager* GameSounds() {
    IGameServices* services = IGameServices::Current();
    return services ? services->SoundManager() : nullptr;
}
