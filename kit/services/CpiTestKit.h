#pragma once
// The smallest reporting kit: starts attribution and analytics, counts play time and levels, and
// reports level start and end. The full game's services hub takes its analytics front end and
// attribution wrapper at start (ReleaseInnerServices); from then on the kit only keeps its record.
#include <cstdint>
#include <memory>
#include <optional>

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "kit/services/Analytics.h"

namespace Orvell::HyperCasual {

class AttributionWrapper;
struct ServiceContext;

enum class CpiTestKitState : int32_t { NotStarted = 0, Ready = 1, Released = 2 };

struct CpiTestKitSaveData {
    double totalPlayTime = 0;  // seconds
    int32_t levelIndex = 0;    // levels ended since installation

    void Fields(engine::FieldVisitor& v) {
        Visit(v, "totalPlayTime", totalPlayTime);
        Visit(v, "levelIndex", levelIndex);
        // Stored play time that is not a number would stay so for good.
        if (v.IsReading() && !(totalPlayTime >= 0 && totalPlayTime <= 1e15)) {
            engine::Log::Warning("CpiTestKit: stored totalPlayTime is out of range; counting from 0");
            totalPlayTime = 0;
        }
    }
};

// What the kit builds while it runs; a copy of the kit starts without it.
struct CpiTestKitRunningState {
    std::optional<CpiTestKitSaveData> saveData_;
    CpiTestKitState state_ = CpiTestKitState::NotStarted;
    std::unique_ptr<Analytics> analytics_;
};

class CpiTestKit : public engine::Behaviour, private engine::RuntimeOnlyState<CpiTestKitRunningState> {
    ENGINE_COMPONENT(CpiTestKit)
public:
    using State = CpiTestKitState;
    using SaveData = CpiTestKitSaveData;

    static constexpr const char* playerPrefsSaveDataKey = "Orvell.HyperCasual.CpiTestKit.SaveData";

    CpiTestKit();
    // A copy keeps the settings, the reference and the context; the running state starts afresh.
    CpiTestKit(const CpiTestKit& o);
    ~CpiTestKit() override;

    void Fields(engine::FieldVisitor& v) override;
    // Also hands the context to the attribution wrapper.
    void SetContext(const ServiceContext* context);

    void Start() override;
    void Update() override;
    void OnApplicationPause(bool paused);

    void OnLevelStart();
    void OnLevelEnd(bool justLooped);
    // Hands out both services; the kit sends nothing afterwards.
    void ReleaseInnerServices(std::unique_ptr<Analytics>& analytics, AttributionWrapper*& attributionWrapper);

    State GetState() const { return state_; }
    const std::optional<SaveData>& GetSaveData() const { return saveData_; }

    engine::Ref<AttributionWrapper> attributionWrapper;  // scene reference; cleared when handed out

private:
    void EnsureStarted();
    void Save();

    const ServiceContext* context_ = nullptr;
};

}  // namespace Orvell::HyperCasual
