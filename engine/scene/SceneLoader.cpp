/*
 * Turns finished template loads into scenes. LoadSceneAsync only queues a request and returns its
 * operation; Poll later builds a scene for each template that has arrived and finishes the
 * operation. Build runs the systems hook before any node exists and the ready hook once the tree
 * stands.
 */
#include "engine/scene/SceneLoader.h"

#include "engine/core/Log.h"
#include "engine/resources/Resources.h"
#include "engine/scene/Template.h"

namespace engine {

SceneLoader::SceneLoader(SceneManager& scenes, Resources& resources, std::string folder)
    : scenes_(scenes), resources_(resources), folder_(std::move(folder)) {}

SceneLoader::~SceneLoader() {
    if (current_ == this) current_ = nullptr;
}

std::shared_ptr<SceneLoadOperation> SceneLoader::LoadSceneAsync(std::string name, LocalPhysicsMode mode) {
    auto op = std::make_shared<SceneLoadOperation>(std::move(name), mode);
    const std::string path = folder_.empty() ? op->SceneName() : folder_ + "/" + op->SceneName();
    pending_.push_back({op, resources_.LoadAsync<Template>(path, Resources::IfMissing::LogError)});
    return op;
}

void SceneLoader::Poll() {
    // A scene built here may start another load from a component's Awake: walk by index.
    for (size_t i = 0; i < pending_.size();) {
        if (!pending_[i].load->IsDone()) {
            ++i;
            continue;
        }
        // Taken out before Build, because a load started there may grow pending_ and move its
        // entries. The index stays put, since the next entry has slid into this place.
        Pending p = std::move(pending_[i]);
        pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
        if (const std::shared_ptr<Template>& t = p.load->Result())
            p.op->scene_ = Build(*p.op, *t);
        else
            Log::Error("SceneLoader: the scene " + p.op->SceneName() + " could not be loaded");
        // Failed loads finish too, with scene_ still null; on success scene_ is set first.
        p.op->Finish();
    }
}

Scene* SceneLoader::Build(const SceneLoadOperation& op, const Template& t) {
    Scene* scene = scenes_.CreateScene(op.SceneName());
    if (systems_) systems_(*scene, op.PhysicsMode());
    Node* root = t.Instantiate(scene);
    if (!root) {
        Log::Error("SceneLoader: the scene " + op.SceneName() + " has nothing in it");
        return scene;
    }
    if (ready_) ready_(*scene, *root);
    return scene;
}

}  // namespace engine
