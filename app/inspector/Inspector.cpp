#include "app/inspector/Inspector.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>

#include "app/inspector/AllocationCount.h"
#include "app/inspector/FieldEditor.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Display.h"
#include "engine/platform/Screen.h"
#include "engine/render/ImGuiBackend.h"
#include "engine/render/ImGuiInput.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "game/combat/Enemy.h"
#include "game/combat/Level.h"
#include "game/config/AbTests.h"
#include "game/flow/Main.h"
#include "game/host/GameHost.h"
#include "kit/services/SystemService.h"

namespace inspector {

namespace {
double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

// Runs just before (Before) or after the host in the frame's phases and notes the times.
class PhaseProbe final : public engine::FrameSystem {
public:
    PhaseProbe(bool before, PhaseTimes& times) : before_(before), times_(times) {}
    void BeginFrame() override {
        if (before_) times_.fixedSum = 0;
    }
    void FixedStep(float) override {
        if (before_)
            times_.fixedStart = Now();
        else
            times_.fixedSum += Now() - times_.fixedStart;
    }
    void Update(float) override { (before_ ? times_.updateStart : times_.updateEnd) = Now(); }
    void Draw() override { (before_ ? times_.drawStart : times_.drawEnd) = Now(); }

private:
    bool before_;
    PhaseTimes& times_;
};

Inspector::Inspector(engine::Application& app, GameHost& host, const InspectorSettings& settings)
    : app_(app), host_(host), settings_(settings) {
    IMGUI_CHECKVERSION();
    context_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // the layout is ours, not a file beside the game
    io.LogFilename = nullptr;
    // Phones: panels sized for a finger at the screen's density.
    scale_ = std::max(1.0f, engine::Screen::dpi() / 200.0f);
    ImFontConfig font;
    font.SizePixels = std::round(13.0f * scale_);
    io.Fonts->AddFontDefault(&font);
    ImGui::StyleColorsDark();
    ImGui::GetStyle().ScaleAllSizes(scale_);
    ImGui::GetStyle().Alpha = 0.92f;
    backend_ = std::make_unique<engine::ImGuiBackend>();
    backend_->SetVisible(false);
    if (engine::Renderer* r = host_.GetRenderer()) r->AddOverlayPass(backend_.get());
    if (engine::Display* d = host_.GetDisplay(); d && d->Kind() == engine::DisplayKind::Window)
        input_ = std::make_unique<engine::ImGuiInput>(*d);
    SetOpen(settings.open);

    // The host runs at order 0: probes just before and after it time its phases.
    before_ = std::make_unique<PhaseProbe>(true, times_);
    after_ = std::make_unique<PhaseProbe>(false, times_);
    app_.AddSystem(before_.get(), -1);
    app_.AddSystem(after_.get(), 1);
    app_.AddSystem(this, 9);
    // On a phone there is no key: the debug menu's command toggles the panels.
    if (Orvell::HyperCasual::SystemService* service = DebugService())
        service->SetOnInspectorCommand([this] {
            SetOpen(!Open());
            engine::Log::Info(std::string("Inspector: ") + (Open() ? "opened" : "closed") +
                              " from the debug menu");
        });
    lastFrame_ = std::chrono::steady_clock::now();
    secondStart_ = Now();
}

Inspector::~Inspector() {
    if (Orvell::HyperCasual::SystemService* service = DebugService()) service->SetOnInspectorCommand(nullptr);
    app_.RemoveSystem(this);
    app_.RemoveSystem(after_.get());
    app_.RemoveSystem(before_.get());
    if (engine::Renderer* r = host_.GetRenderer()) r->RemoveOverlayPass(backend_.get());
    input_.reset();
    backend_.reset();
    ImGui::DestroyContext(context_);
}

Orvell::HyperCasual::SystemService* Inspector::DebugService() const {
    Main* main = host_.GetMain();
    return main ? main->systemService.Get() : nullptr;
}

bool Inspector::Open() const {
    return input_ ? input_->Open() : open_;
}

void Inspector::SetOpen(bool open) {
    open_ = open;
    if (input_) input_->SetOpen(open);
}

bool Inspector::Select(const std::string& scene, const std::string& path) {
    engine::Scene* s = host_.Scenes().FindScene(scene);
    engine::Node* n = s ? s->Find(path) : nullptr;
    selected_ = n;
    return n != nullptr;
}

bool Inspector::SaveOverrides(std::string& why) const {
    return recorder_.Save(settings_.overridesFile, why);
}

void Inspector::Update(float) {
    ImGui::SetCurrentContext(context_);
    const bool open = Open();
    backend_->SetVisible(open);
    if (!open) return;
    Sample();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize =
        ImVec2(static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height()));
    io.DeltaTime = std::max(1e-4f, engine::Time::unscaledDeltaTime());
    if (!input_) io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    ImGui::NewFrame();
    BuildPanels();
    ImGui::Render();
}

void Inspector::Sample() {
    const auto now = std::chrono::steady_clock::now();
    frameMs_.Push(static_cast<float>(std::chrono::duration<double, std::milli>(now - lastFrame_).count()));
    lastFrame_ = now;
    fixedMs_.Push(static_cast<float>(times_.fixedSum * 1000));
    if (const Main* main = host_.GetMain()) {
        const Main::FrameSplit& split = main->LastFrameSplit();
        physicsMs_.Push(static_cast<float>(split.physics * 1000));
        gameMs_.Push(static_cast<float>(split.game * 1000));
        particleMs_.Push(static_cast<float>(split.particles * 1000));
    }
    updateMs_.Push(static_cast<float>((times_.updateEnd - times_.updateStart) * 1000));
    // Last frame's draw: this frame's comes after the panels are built.
    drawMs_.Push(static_cast<float>(std::max(0.0, times_.drawEnd - times_.drawStart) * 1000));
    const double t = Now();
    if (t - secondStart_ >= 1) {
        const int64_t count = AllocationCount();
        allocationsLastSecond_ = static_cast<float>(count - allocationsAtSecond_);
        allocationsAtSecond_ = count;
        secondStart_ = t;
    }
    allocations_.Push(allocationsLastSecond_);
}

void Inspector::BuildPanels() {
    // Two columns over the upper part of the screen: the level stays in sight below them.
    const float w = ImGui::GetIO().DisplaySize.x;
    const float h = ImGui::GetIO().DisplaySize.y;
    const float panelW = std::min(w * 0.4f, 420.0f * scale_);
    auto place = [&](float x, float top, float height) {
        ImGui::SetNextWindowPos(ImVec2(x, h * top), ImGuiCond_FirstUseEver);
        ImGui::SetNextWindowSize(ImVec2(panelW, h * height), ImGuiCond_FirstUseEver);
    };
    place(0, 0, 0.2f);
    ScenePanel();
    place(0, 0.2f, 0.4f);
    SelectedPanel();
    place(w - panelW, 0, 0.2f);
    FramePanel();
    place(w - panelW, 0.2f, 0.15f);
    GamePanel();
    place(w - panelW, 0.35f, 0.25f);
    RobotPanel();
    ImGui::SetNextWindowPos(ImVec2(0, h * 0.6f), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(panelW, h * 0.08f), ImGuiCond_FirstUseEver);
    PhysicsView();
}

void Inspector::ScenePanel() {
    if (ImGui::Begin("Scenes")) {
        engine::SceneManager& scenes = host_.Scenes();
        for (size_t i = 0; i < scenes.SceneCount(); ++i) {
            engine::Scene* s = scenes.GetScene(i);
            ImGui::PushID(static_cast<int>(i));
            if (ImGui::TreeNodeEx(s->Name().c_str(), i == 0 ? ImGuiTreeNodeFlags_DefaultOpen : 0)) {
                for (size_t r = 0; r < s->RootCount(); ++r) NodeTree(*s->Root(r));
                ImGui::TreePop();
            }
            ImGui::PopID();
        }
    }
    ImGui::End();
}

void Inspector::NodeTree(engine::Node& node) {
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
    if (node.ChildCount() == 0) flags |= ImGuiTreeNodeFlags_Leaf;
    if (selected_.Get() == &node) flags |= ImGuiTreeNodeFlags_Selected;
    if (!node.ActiveInHierarchy()) ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.55f, 0.55f, 0.55f, 1));
    const bool open = ImGui::TreeNodeEx(&node, flags, "%s", node.name.c_str());
    if (!node.ActiveInHierarchy()) ImGui::PopStyleColor();
    if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) selected_ = &node;
    if (open) {
        for (size_t i = 0; i < node.ChildCount(); ++i) NodeTree(*node.Child(i));
        ImGui::TreePop();
    }
}

void Inspector::SelectedPanel() {
    if (ImGui::Begin("Selected")) {
        // Room for the fields' names beside them, values first on a narrow phone panel.
        ImGui::PushItemWidth(-std::min(ImGui::GetFontSize() * 6, ImGui::GetWindowWidth() * 0.3f));
        if (!selected_.Get() && !pickedDefault_) PickDefault();
        if (ImGui::Button("save overrides")) {
            std::string why;
            if (SaveOverrides(why)) {
                status_ = "saved " + settings_.overridesFile.string();
                engine::Log::Info("Inspector: overrides saved to " + settings_.overridesFile.string());
            } else {
                status_ = why;
                engine::Log::Error("Inspector: " + why);
            }
        }
        ImGui::SameLine();
        ImGui::TextDisabled(
            "%s", status_.empty() ? (recorder_.Empty() ? "no changes" : "changed") : status_.c_str());
        ImGui::Separator();
        engine::Node* node = selected_.Get();
        if (!node) {
            ImGui::TextWrapped("Pick a node in Scenes.");
        } else {
            std::string tpl, path;
            const bool fromTemplate = OverrideRecorder::Place(*node, tpl, path);
            ImGui::Text("%s", node->name.c_str());
            ImGui::TextDisabled("%s", fromTemplate ? (tpl + (path.empty() ? "" : " : " + path)).c_str()
                                                   : "(built by code: not saved)");
            bool active = node->ActiveSelf();
            engine::Vector3 p = node->LocalPosition();
            engine::Vector3 euler = node->LocalRotation().EulerAngles();
            engine::Vector3 s = node->LocalScale();
            bool moved = false;
            if (ImGui::Checkbox("active", &active)) {
                node->SetActive(active);
                moved = true;
            }
            if (ImGui::DragFloat3("position", &p.x, 0.01f, 0, 0, "%.3f")) {
                node->SetLocalPosition(p);
                moved = true;
            }
            if (ImGui::DragFloat3("rotation", &euler.x, 0.5f, 0, 0, "%.1f")) {
                node->SetLocalRotation(engine::Quaternion::Euler(euler));
                moved = true;
            }
            if (ImGui::DragFloat3("scale", &s.x, 0.01f, 0, 0, "%.3f")) {
                node->SetLocalScale(s);
                moved = true;
            }
            if (moved) recorder_.RecordTransform(*node);
            for (size_t i = 0; i < node->ComponentCount(); ++i) {
                engine::Component* c = node->ComponentAt(i);
                ImGui::PushID(static_cast<int>(i));
                if (ImGui::CollapsingHeader(c->TypeName(), ImGuiTreeNodeFlags_DefaultOpen)) {
                    const nlohmann::ordered_json before = OverrideRecorder::Snapshot(*c);
                    FieldEditor editor;
                    c->Fields(editor);
                    editor.Finish();
                    if (editor.Changed()) {
                        recorder_.RecordComponent(*c, before);
                        const nlohmann::ordered_json after = OverrideRecorder::Snapshot(*c);
                        for (auto it = after.begin(); it != after.end(); ++it) {
                            auto old = before.find(it.key());
                            if (old == before.end() || *old != it.value())
                                engine::Log::Info("Inspector: " + node->name + "." + c->TypeName() + "." +
                                                  it.key() + " = " + it.value().dump());
                        }
                    }
                }
                ImGui::PopID();
            }
        }
        ImGui::PopItemWidth();
    }
    ImGui::End();
}

void Inspector::PickDefault() {
    // What a tuner reaches for first: a part of the first robot in play.
    Main* main = host_.GetMain();
    Level* level = main ? main->CurrentLevel() : nullptr;
    Enemy* enemy = level ? level->GetNode()->GetComponentInChildren<Enemy>(false) : nullptr;
    if (!enemy) return;
    pickedDefault_ = true;
    engine::Node& robot = enemy->node();
    for (size_t i = 0; i < robot.ChildCount(); ++i)
        if (robot.Child(i)->GetComponent<engine::Rigidbody>()) {
            selected_ = robot.Child(i);
            break;
        }
    if (!selected_.Get()) selected_ = &robot;
    engine::Log::Info("Inspector: selected " + selected_.Get()->PathFrom(nullptr));
}

void Inspector::FramePanel() {
    if (ImGui::Begin("Frame")) {
        // The name goes into the plot: on a narrow phone panel a label beside it is cut off.
        auto plot = [](const char* label, const Series& s, const char* unit) {
            char overlay[64];
            std::snprintf(overlay, sizeof(overlay), "%s %.2f %s", label, static_cast<double>(s.Last()), unit);
            ImGui::SetNextItemWidth(-1);
            ImGui::PushID(label);
            ImGui::PlotLines("##plot", s.values.data(), kSamples, s.next, overlay, 0.0f, FLT_MAX,
                             ImVec2(0, 40 * ImGui::GetIO().FontGlobalScale * ImGui::GetFontSize() / 13.0f));
            ImGui::PopID();
        };
        plot("frame", frameMs_, "ms");
        plot("fixed steps", fixedMs_, "ms");
        plot("  physics", physicsMs_, "ms");
        plot("  game logic", gameMs_, "ms");
        plot("particle job", particleMs_, "ms");
        plot("update", updateMs_, "ms");
        plot("draw", drawMs_, "ms");
        plot("allocs/s", allocations_, "");
        int bodies = 0;
        engine::PhysicsWorld::ContactCounts contacts;
        if (engine::Scene* s = host_.MainScene())
            if (auto* world = s->GetSystem<engine::PhysicsWorld>()) {
                bodies = world->SimulatedBodyCount();
                contacts = world->LastStepContacts();
            }
        const engine::Renderer* r = host_.GetRenderer();
        ImGui::Text("bodies %d  contacts %d (%d points)", bodies, contacts.manifolds, contacts.points);
        ImGui::Text("draws %d  cameras %d", r ? r->Stats().drawCalls : 0, r ? r->Stats().cameras : 0);
        ImGui::Text("panel draws %d", backend_->LastDrawCount());
    }
    ImGui::End();
}

void Inspector::GamePanel() {
    if (ImGui::Begin("Game")) {
        Main* main = host_.GetMain();
        if (!main) {
            ImGui::TextWrapped("No game controller in this scene.");
        } else {
            const SaveData& save = main->GetSaveData();
            ImGui::Text("level %d  money %.0f", save.levelIndex + 1, save.money);
            ImGui::Text("cleared %lld  failed %lld", static_cast<long long>(main->ClearedCount()),
                        static_cast<long long>(main->FailedCount()));
            if (const AbTests* ab = main->GetAbTests()) {
                ImGui::Text("table %s  lighting %s", ab->LevelTableName().c_str(),
                            ab->LightingName().c_str());
                LookSwitch(*main, "LevelTable", "level table", ab->LevelTableName(), true,
                           "Restarts the level from its start with the chosen table: its levels, "
                           "enemy strength, rewards and prices from then on. The level index stays.");
                LookSwitch(*main, "Lighting", "lighting", ab->LightingName(), true,
                           "Restarts the level in the chosen look: its lighting scene (sun, sky, fog) "
                           "is loaded, or woken if loaded before, and its materials replace the "
                           "level's. 0 is the game's own lighting.");
                LookSwitch(*main, "MainUi", "main screen", std::to_string(ab->MainUiVersion()), false,
                           "Takes effect at once, without a restart: from 13 on the settings button "
                           "sits in the top-left corner.");
                if (ImGui::TreeNode("A/B values")) {
                    ImGui::Text("DragReversed %d", ab->DragReversed());
                    ImGui::Text("DragSensitivity %.2f", static_cast<double>(ab->DragSensitivity()));
                    ImGui::Text("TapRotation %.2f", static_cast<double>(ab->TapRotation()));
                    ImGui::Text("InterstitialInterval %d", ab->InterstitialInterval());
                    ImGui::Text("FireOnUp %d  ManualFire %d", ab->FireOnUp(), ab->ManualFireEnabled());
                    ImGui::Text("LockOnPoint %d  LevelIndexView %d", ab->LockOnPointEnabled(),
                                ab->LevelIndexViewEnabled());
                    ImGui::Text("MainUi %d  NewItemScene %d", ab->MainUiVersion(), ab->NewItemSceneVersion());
                    ImGui::Text("LevelComplete %d  LevelMove %d", ab->LevelCompleteVersion(),
                                ab->LevelMoveVersion());
                    ImGui::Text("SoundVersion %d", ab->SoundVersion());
                    AbSwitch(*main);
                    ImGui::TreePop();
                }
            }
            Level* level = main->CurrentLevel();
            if (ImGui::Button("win level") && level && !level->Cleared() && !level->Failed()) {
                engine::Log::Info("Inspector: the level is won");
                level->ForceClear();
            }
            ImGui::SameLine();
            if (ImGui::Button("fail level") && level && !level->Cleared() && !level->Failed()) {
                engine::Log::Info("Inspector: the level is failed");
                level->ForceFail();
            }
            ImGui::SameLine();
            if (ImGui::Button("give money")) {
                engine::Log::Info("Inspector: giving money");
                main->GiveMoney(kGivenMoney);
            }
            ImGui::SetNextItemWidth(ImGui::GetFontSize() * 6);
            ImGui::InputInt("##level", &goToLevel_);
            ImGui::SameLine();
            if (ImGui::Button("go to level")) {
                const int delta = std::max(1, goToLevel_) - 1 - save.levelIndex;
                engine::Log::Info("Inspector: going to level " + std::to_string(std::max(1, goToLevel_)));
                main->RequestLevelMove(delta);
            }
        }
    }
    ImGui::End();
}

void Inspector::AbSwitch(Main& main) {
    // Built once: the list of tests does not change while the game runs.
    if (abTests_.empty()) abTests_ = AbTests::ListTests();
    if (abTests_.empty()) return;
    abTest_ = std::clamp(abTest_, 0, static_cast<int>(abTests_.size()) - 1);
    const auto& [name, values] = abTests_[static_cast<size_t>(abTest_)];
    ImGui::SetNextItemWidth(ImGui::GetFontSize() * 10);
    if (ImGui::BeginCombo("test", name.c_str())) {
        for (size_t i = 0; i < abTests_.size(); ++i)
            if (ImGui::Selectable(abTests_[i].first.c_str(), static_cast<int>(i) == abTest_)) {
                abTest_ = static_cast<int>(i);
                abValue_ = 0;
            }
        ImGui::EndCombo();
    }
    abValue_ = std::clamp(abValue_, 0, std::max(0, static_cast<int>(values.size()) - 1));
    ImGui::SetNextItemWidth(ImGui::GetFontSize() * 10);
    if (!values.empty() && ImGui::BeginCombo("value", values[static_cast<size_t>(abValue_)].c_str())) {
        for (size_t i = 0; i < values.size(); ++i)
            if (ImGui::Selectable(values[i].c_str(), static_cast<int>(i) == abValue_))
                abValue_ = static_cast<int>(i);
        ImGui::EndCombo();
    }
    if (!values.empty() && ImGui::Button("force for this run"))
        ForceAb(main, name, values[static_cast<size_t>(abValue_)]);
    ImGui::TextDisabled(
        "controls switch at once, level-end screens and offers when next shown, the main "
        "screen at once; a level table or lighting from the next level on");
}

void Inspector::LookSwitch(Main& main, const char* test, const char* label, const std::string& current,
                           bool restarts, const char* what) {
    if (abTests_.empty()) abTests_ = AbTests::ListTests();
    for (const auto& [name, values] : abTests_) {
        if (name != test) continue;
        ImGui::SetNextItemWidth(ImGui::GetFontSize() * 6);
        if (ImGui::BeginCombo(label, current.c_str())) {
            for (const std::string& v : values)
                if (ImGui::Selectable(v.c_str(), v == current) && v != current)
                    ForceAb(main, name, v, restarts);
            ImGui::EndCombo();
        }
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", what);
    }
}

bool Inspector::ForceAb(Main& main, const std::string& name, const std::string& value, bool restartLevel) {
    std::string why;
    if (!main.ForceAbValue(name, value, why, restartLevel)) {
        status_ = why;
        engine::Log::Error("Inspector: " + why);
        return false;
    }
    engine::Log::Info("Inspector: A/B " + name + " forced to " + value +
                      (restartLevel ? "; the level restarts" : ""));
    return true;
}

}  // namespace inspector
