#pragma once
// Publishes finished asynchronous loads at the start of every frame, before anything can wait on them.
#include "engine/loop/FrameSystem.h"
#include "engine/resources/Resources.h"

class ResourcesPump final : public engine::FrameSystem {
public:
    explicit ResourcesPump(engine::Resources& resources) : resources_(resources) {}
    void BeginFrame() override { resources_.Poll(); }

private:
    engine::Resources& resources_;
};
