#pragma once
// Something outside the game that moves pointers as a finger would (the autoplay bot). It is asked
// once per frame, after the platform's own events are read and before the event system delivers
// them, so its presses take exactly the road a real touch takes.
namespace engine {
class PointerInput;
}

class IPointerFeeder {
public:
    virtual ~IPointerFeeder() = default;
    virtual void FeedPointers(engine::PointerInput& input) = 0;
};
