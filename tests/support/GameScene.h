#pragma once
// The game's content read the way the game reads it (every component type and loader registered),
// and a scene with a physics world on top of it: the shape of most game tests' fixtures.
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/resources/Resources.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Template.h"
#include "game/host/AllTypes.h"

namespace test_support {

// Current resources while it lives (the previous ones come back after).
struct GameContent {
    engine::ComponentRegistry registry;
    engine::Resources resources;
    engine::TemplateLoader loader{registry, &resources};

    explicit GameContent(const std::string& dir = BRAWNFIRE_CONTENT_DIR) : resources(dir) {
        RegisterAllTypes(registry, resources, loader);
        previous_ = engine::Resources::Current();
        engine::Resources::SetCurrent(&resources);
    }
    ~GameContent() { engine::Resources::SetCurrent(previous_); }
    GameContent(const GameContent&) = delete;
    GameContent& operator=(const GameContent&) = delete;

    // The template at path; a missing one is logged as an error.
    std::shared_ptr<engine::Template> Load(const std::string& path) {
        return resources.Load<engine::Template>(path, engine::Resources::IfMissing::LogError);
    }

private:
    engine::Resources* previous_ = nullptr;
};

// The console log stays quiet while it lives; the test reads the log through a LogCapture.
struct GameScene {
    GameContent content;
    engine::SceneManager manager;
    engine::Scene* scene = nullptr;
    engine::PhysicsWorld* world = nullptr;

    explicit GameScene(const std::string& name, const std::string& contentDir = BRAWNFIRE_CONTENT_DIR)
        : content(contentDir) {
        engine::Log::SetConsoleEcho(false);
        scene = manager.CreateScene(name);
        world = scene->AddSystem<engine::PhysicsWorld>();
    }
    ~GameScene() { engine::Log::SetConsoleEcho(true); }
    GameScene(const GameScene&) = delete;
    GameScene& operator=(const GameScene&) = delete;

    // A static box floor whose top is at y = 0.
    engine::BoxCollider* Floor(engine::Vector3 size) {
        engine::Node* floor = scene->CreateNode("Floor");
        floor->SetPosition({0, -size.y / 2, 0});
        auto* box = floor->AddComponent<engine::BoxCollider>();
        box->size = size;
        return box;
    }

    // The template at path placed at position (under parent when given); none, without a log
    // line, when it is missing (the test decides whether that is an error).
    template <class T>
    T* Spawn(const std::string& path, engine::Vector3 position, engine::Node* parent = nullptr) {
        auto t = content.resources.Load<engine::Template>(path);
        if (!t) return nullptr;
        engine::Node* n = parent ? t->Instantiate(parent) : t->Instantiate(scene);
        n->SetPosition(position);
        return n->GetComponent<T>();
    }
};

}  // namespace test_support
