#pragma once
// What the app hands to the services kit's components: the stores, loaders and SDKs they use, and
// the facts about the device they report. Not owned; everything outlives the components.
#include <filesystem>
#include <functional>
#include <string>

#include "kit/services/AdKeys.h"

namespace engine {
class KeyValueStore;
class Resources;
class RoutineRunner;
struct QualitySettings;
namespace sdk {
class AdNetworkSdk;
class AttributionSdk;
class CloudAnalyticsSdk;
class ReviewSdk;
class VibrationSdk;
}  // namespace sdk
}  // namespace engine

namespace Orvell::HyperCasual {

struct DisplayFacts {
    int refreshRate = 60;
    int width = 0;   // pixels
    int height = 0;  // pixels
    float dpi = 0;
};

struct ServiceContext {
    engine::KeyValueStore* store = nullptr;
    engine::Resources* resources = nullptr;
    engine::RoutineRunner* routines = nullptr;
    engine::sdk::CloudAnalyticsSdk* cloudSdk = nullptr;
    engine::sdk::AttributionSdk* attributionSdk = nullptr;
    engine::sdk::AdNetworkSdk* adSdk = nullptr;
    engine::sdk::ReviewSdk* reviewSdk = nullptr;
    engine::sdk::VibrationSdk* vibrationSdk = nullptr;
    // The renderer's quality knobs, which the adaptive resolution sets; null when nothing renders.
    engine::QualitySettings* quality = nullptr;
    // Creates the game's AdKeys subclass; empty when the game supplies none.
    Orvell::AdKeys::Factory adKeys;

    std::string applicationVersion;
    std::string productName;  // shown in the consent dialog
    // The install's folders: their creation times date the installation.
    std::filesystem::path dataPath;
    std::filesystem::path streamingAssetsPath;

    DisplayFacts display;
    // The loop's frame pacing; empty when the platform paces frames itself.
    std::function<void(int)> setTargetFrameRate;
};

}  // namespace Orvell::HyperCasual
