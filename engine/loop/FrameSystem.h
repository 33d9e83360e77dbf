#pragma once
// Something the Application calls every frame: the scene manager, the renderer, the game's driver.
namespace engine {

class FrameSystem {
public:
    virtual ~FrameSystem();
    // First thing in a frame, before any fixed step (e.g. publishing finished loads).
    virtual void BeginFrame() {}
    // Once per fixed step, zero or more times a frame. Time::deltaTime() reads the fixed step here.
    virtual void FixedStep(float /*dt*/) {}
    // Once per frame after the fixed steps; dt is the scaled frame step.
    virtual void Update(float /*dt*/) {}
    virtual void Draw() {}
    // Last in a frame (e.g. freeing destroyed objects).
    virtual void EndOfFrame() {}
};

}  // namespace engine
