#pragma once
// The services kit's persistent record, and its adaptive-resolution settings.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/render/QualitySettings.h"

namespace Orvell::HyperCasual {

struct SystemServiceSaveData {
    // A loaded record starts from this zeroed state: keys absent from the text stay zero.
    SystemServiceSaveData() = default;
    // A fresh install's record.
    SystemServiceSaveData(float renderDpi, bool shadowCascadeEnabled);

    // Repairs a loaded record.
    void Verify(float defaultRenderDpi);

    double totalPlayTime = 0;  // seconds of play outside ads since installation
    bool vibrationEnabled = false;
    bool soundEnabled = false;
    bool testGroupAssigned = false;
    bool reviewRequested = false;
    std::vector<std::string> testGroupValues;  // A/B assignment by slot: "<test>_<value>" or ""
    float renderDpi = 0;
    int32_t msaa = 0;
    bool shadowCascadeEnabled = false;
    std::string firstOpenTime;  // UTC text
    std::string userData;       // the game's own record, JSON text
    float prevFps = 0;
    float prevRenderDpi = 0;

    void Fields(engine::FieldVisitor& v) {
        Visit(v, "totalPlayTime", totalPlayTime);
        Visit(v, "vibrationEnabled", vibrationEnabled);
        Visit(v, "soundEnabled", soundEnabled);
        Visit(v, "testGroupAssigned", testGroupAssigned);
        Visit(v, "reviewRequested", reviewRequested);
        Visit(v, "testGroupValues", testGroupValues);
        Visit(v, "renderDpi", renderDpi);
        Visit(v, "msaa", msaa);
        Visit(v, "shadowCascadeEnabled", shadowCascadeEnabled);
        Visit(v, "firstOpenTime", firstOpenTime);
        Visit(v, "userData", userData);
        Visit(v, "prevFps", prevFps);
        Visit(v, "prevRenderDpi", prevRenderDpi);
        // Stored play time that is not a number would stay so for good.
        if (v.IsReading() && !(totalPlayTime >= 0 && totalPlayTime <= 1e15)) {
            engine::Log::Warning("SystemService: stored totalPlayTime is out of range; counting from 0");
            totalPlayTime = 0;
        }
    }
};

// Scene settings of the adaptive resolution. Each quality asset is a set of the renderer's quality
// knobs; its shadow-map size decides which asset suits a rendered size.
struct SystemServiceResolutionSettings {
    std::vector<engine::QualitySettings> renderPipelineAssets;
    float defaultRenderDpi = 250;
    float highFpsRatioThreshold = 0.9f;
    float lowFpsRatioThreshold = 0.4f;
    float resolutionPremium = 2;
    float shadowDistanceCasceded = 256;
    float shadowDistanceNonCasceded = 64;
    int32_t minVmin = 480;
    bool shadowCascadeEnabled = false;

    float GetShadowDistance(bool cascaded) const {
        return cascaded ? shadowDistanceCasceded : shadowDistanceNonCasceded;
    }

    void Fields(engine::FieldVisitor& v) {
        Visit(v, "renderPipelineAssets", renderPipelineAssets);
        Visit(v, "defaultRenderDpi", defaultRenderDpi);
        Visit(v, "highFpsRatioThreshold", highFpsRatioThreshold);
        Visit(v, "lowFpsRatioThreshold", lowFpsRatioThreshold);
        Visit(v, "resolutionPremium", resolutionPremium);
        Visit(v, "shadowDistanceCasceded", shadowDistanceCasceded);
        Visit(v, "shadowDistanceNonCasceded", shadowDistanceNonCasceded);
        Visit(v, "minVmin", minVmin);
        Visit(v, "shadowCascadeEnabled", shadowCascadeEnabled);
    }
};

}  // namespace Orvell::HyperCasual
