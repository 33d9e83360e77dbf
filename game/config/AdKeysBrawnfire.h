/*
 * Keeps twelve strings read from a JSON content file and hands them to the kit through its key
 * interface. Load lets Settings::Fields fill a Settings from the text, then moves it into a new
 * object; when the text is missing or does not parse, it returns an object whose strings are all
 * empty. Factory wraps Load in a callable that holds the Resources by reference, so the Resources
 * must outlive that callable. No method here changes settings_ after construction.
 */
#pragma once
// This game's advertising and attribution keys. The values are build settings kept in the content
// file "Config/AdKeysBrawnfire" (JSON, one key per value); none is written in code.
#include <memory>
#include <string>

#include "engine/core/Fields.h"
#include "kit/services/AdKeys.h"

namespace engine {
class Resources;
}

class AdKeysBrawnfire final : public Orvell::AdKeys {
public:
    // Load uses it both to find the text and to name the file in its error message.
    static constexpr const char* kSettingsPath = "Config/AdKeysBrawnfire";

    // Empty values mean "none".
    struct Settings {
        std::string mediationSdkKey;
        std::string interstitialAdUnitId;
        std::string rewardedAdUnitId;
        std::string bannerAdUnitId;
        std::string attributionAppToken;
        std::string attributionEngagementEventToken;
        std::string attributionGenericEventToken;
        std::string attributionLevelEndEventToken;
        std::string attributionLevelLoopEventToken;
        std::string attributionLevelStartEventToken;
        std::string attributionPurchaseEventToken;
        std::string attributionSessionStartEventToken;

        // The quoted names are the keys looked up in the JSON, so they must match the content file
        // even if a member is renamed. A new member needs its own Visit line here, or it stays
        // empty after a successful load.
        void Fields(engine::FieldVisitor& v) {
            Visit(v, "mediationSdkKey", mediationSdkKey);
            Visit(v, "interstitialAdUnitId", interstitialAdUnitId);
            Visit(v, "rewardedAdUnitId", rewardedAdUnitId);
            Visit(v, "bannerAdUnitId", bannerAdUnitId);
            Visit(v, "attributionAppToken", attributionAppToken);
            Visit(v, "attributionEngagementEventToken", attributionEngagementEventToken);
            Visit(v, "attributionGenericEventToken", attributionGenericEventToken);
            Visit(v, "attributionLevelEndEventToken", attributionLevelEndEventToken);
            Visit(v, "attributionLevelLoopEventToken", attributionLevelLoopEventToken);
            Visit(v, "attributionLevelStartEventToken", attributionLevelStartEventToken);
            Visit(v, "attributionPurchaseEventToken", attributionPurchaseEventToken);
            Visit(v, "attributionSessionStartEventToken", attributionSessionStartEventToken);
        }
    };

    // Load falls back to this when parsing fails, so a Settings that was only partly filled is
    // dropped, not used.
    AdKeysBrawnfire() = default;
    // Taken by value and moved on, so Load can give up its local Settings without copying the
    // strings.
    explicit AdKeysBrawnfire(Settings settings) : settings_(std::move(settings)) {}

    // Reads the settings file; a missing or unreadable file is logged and gives no keys.
    static std::unique_ptr<AdKeysBrawnfire> Load(engine::Resources& resources);
    // The factory the services kit calls for this game's keys.
    static Orvell::AdKeys::Factory Factory(engine::Resources& resources);

    // Like the getters below, it returns a copy, which stays valid after this object is gone; an
    // empty value is passed on without a log entry.
    std::string MediationSdkKey() const override { return settings_.mediationSdkKey; }
    std::string InterstitialAdUnitId() const override { return settings_.interstitialAdUnitId; }
    std::string RewardedAdUnitId() const override { return settings_.rewardedAdUnitId; }
    std::string BannerAdUnitId() const override { return settings_.bannerAdUnitId; }
    std::string AttributionAppToken() const override { return settings_.attributionAppToken; }
    std::string AttributionEngagementEventToken() const override {
        return settings_.attributionEngagementEventToken;
    }
    std::string AttributionGenericEventToken() const override {
        return settings_.attributionGenericEventToken;
    }
    std::string AttributionLevelEndEventToken() const override {
        return settings_.attributionLevelEndEventToken;
    }
    std::string AttributionLevelLoopEventToken() const override {
        return settings_.attributionLevelLoopEventToken;
    }
    std::string AttributionLevelStartEventToken() const override {
        return settings_.attributionLevelStartEventToken;
    }
    std::string AttributionPurchaseEventToken() const override {
        return settings_.attributionPurchaseEventToken;
    }
    std::string AttributionSessionStartEventToken() const override {
        return settings_.attributionSessionStartEventToken;
    }

private:
    Settings settings_;
};
