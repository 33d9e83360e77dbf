#pragma once
// The live inspector over the running game: panels drawn by the immediate-mode toolkit over the
// frame, opened with F1 or backquote (or --inspector). It reads and edits the scenes between the
// game's own work and never steps anything itself: closed, it does nothing but watch for the key.
#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/inspector/OverrideRecorder.h"
#include "engine/loop/Application.h"
#include "engine/loop/FrameSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Object.h"

struct ImGuiContext;
class GameHost;
class Main;
namespace Orvell::HyperCasual {
class SystemService;
}
namespace engine {
class Collider;
class ImGuiBackend;
class Joint;
class ImGuiInput;
class Node;
class Scene;
}  // namespace engine

namespace inspector {

struct InspectorSettings {
    bool open = false;
    // Where "save overrides" writes.
    std::filesystem::path overridesFile = "overrides.json";
};

// When the host's phases of the last frame began and ended (seconds), the fixed steps summed.
struct PhaseTimes {
    double fixedStart = 0, fixedSum = 0;
    double updateStart = 0, updateEnd = 0;
    double drawStart = 0, drawEnd = 0;
};
class PhaseProbe;

class Inspector final : public engine::FrameSystem {
public:
    // Adds itself (and its timing probes) to the application; removed again when destroyed.
    Inspector(engine::Application& app, GameHost& host, const InspectorSettings& settings);
    ~Inspector() override;
    Inspector(const Inspector&) = delete;
    Inspector& operator=(const Inspector&) = delete;

    bool Open() const;
    void SetOpen(bool open);
    // Selects the node at "Root/Child/..." of the named scene; false when there is none.
    bool Select(const std::string& scene, const std::string& path);
    const OverrideRecorder& Recorder() const { return recorder_; }
    bool SaveOverrides(std::string& why) const;
    // What the game panel's A/B switches do; false (logged) when the name or value is not valid.
    // restartLevel: the current level starts again, with the switched table or look loaded first.
    bool ForceAb(Main& main, const std::string& name, const std::string& value, bool restartLevel = false);
    // What "give money" adds.
    static constexpr double kGivenMoney = 10000;

    void Update(float dt) override;

    // Samples over the last seconds for the frame panel.
    static constexpr int kSamples = 240;
    struct Series {
        std::array<float, kSamples> values{};
        int next = 0;
        void Push(float v) {
            values[static_cast<size_t>(next)] = v;
            next = (next + 1) % kSamples;
        }
        float Last() const { return values[static_cast<size_t>((next + kSamples - 1) % kSamples)]; }
    };

private:
    void BuildPanels();
    void ScenePanel();
    void NodeTree(engine::Node& node);
    void SelectedPanel();
    void FramePanel();
    void GamePanel();
    // Picks an A/B test and one of its values and forces it for this run.
    void AbSwitch(Main& main);
    // A choice of one test's values that forces the chosen one (what says what follows, as a tooltip).
    void LookSwitch(Main& main, const char* test, const char* label, const std::string& current,
                    bool restarts, const char* what);
    // The selected node's robot (its Enemy, on it or above): damage, shock, attack, pose errors.
    void RobotPanel();
    // Switches for physics drawn in place, and the drawing itself (colliders and triggers).
    void PhysicsView();
    void Sample();
    void PickDefault();
    // The service whose debug menu toggles the inspector, or none.
    Orvell::HyperCasual::SystemService* DebugService() const;

    engine::Application& app_;
    GameHost& host_;
    InspectorSettings settings_;
    ImGuiContext* context_ = nullptr;
    std::unique_ptr<engine::ImGuiBackend> backend_;
    std::unique_ptr<engine::ImGuiInput> input_;
    bool open_ = false;  // without a window (headless) there is no key to press
    float scale_ = 1;
    PhaseTimes times_;
    std::unique_ptr<PhaseProbe> before_, after_;  // run just before and after the host
    engine::Ref<engine::Node> selected_;
    bool pickedDefault_ = false;
    OverrideRecorder recorder_;
    std::string status_;
    int goToLevel_ = 1;
    std::vector<std::pair<std::string, std::vector<std::string>>> abTests_;
    int abTest_ = 0, abValue_ = 0;
    Series physicsMs_, gameMs_, particleMs_;
    Series fixedMs_, updateMs_, drawMs_, frameMs_, allocations_;
    std::array<Series, 10> poseErrorDegrees_;   // by robot part index
    std::array<Series, 10> poseTargetDegrees_;  // the target's pitch, by robot part index
    const void* poseRobot_ = nullptr;           // the robot those samples are of
    bool showColliders_ = true;
    bool showTriggers_ = true;
    bool showJoints_ = true;
    bool showContacts_ = true;
    bool showLockOn_ = true;
    std::array<engine::PhysicsWorld::ContactSample, 512> contacts_{};
    std::vector<engine::Collider*> colliders_, scratch_;
    std::vector<engine::Joint*> joints_;
    std::chrono::steady_clock::time_point lastFrame_;
    int64_t allocationsAtSecond_ = 0;
    double secondStart_ = 0;
    float allocationsLastSecond_ = 0;
};

}  // namespace inspector
