#pragma once
// The running game as the layers below the controller may name it (Main::Instance reads it), and
// the owner of a node. Combat's effects and sounds do not come this way: they go through the
// IEffectPlayer each piece was started with (game/rules/EffectPlayer.h).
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
