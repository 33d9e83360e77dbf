#pragma once
// The attribution SDK as the kit uses it: session, engagement and level token events, every
// analytics event as a generic event, ad-revenue and purchase reports, and the player's
// attribution record. Main thread only.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/scene/Component.h"
#include "kit/services/AdKeys.h"
#include "kit/services/Analytics.h"

namespace engine::sdk {
class AttributionEvent;
class AttributionSdk;
struct AttributionRecord;
}  // namespace engine::sdk

namespace Orvell::HyperCasual {

struct ServiceContext;

// The record as the SDK reported it.
class AttributionWrapperInfo {
public:
    virtual ~AttributionWrapperInfo() = default;
    virtual std::string ToString() const;

    std::string AdId;
    std::string Network;
    std::string AdGroup;
    std::string Campaign;
    std::string Creative;
    std::string ClickLabel;
    std::string TrackerName;
    std::string TrackerToken;
    std::string CostType;
    std::optional<double> CostAmount;
    std::string CostCurrency;
    std::string FbInstallReferrer;
};

// The SDK session and the record; a copy of the wrapper starts without them.
struct AttributionWrapperRunningState {
    std::optional<AttributionWrapperInfo> attribution_;
    std::unique_ptr<Orvell::AdKeys> adKeys_;
    float time_ = 0;
    const ServiceContext* context_ = nullptr;
};

class AttributionWrapper : public engine::Component,
                           private engine::RuntimeOnlyState<AttributionWrapperRunningState> {
    ENGINE_COMPONENT(AttributionWrapper)
public:
    using AttributionInfo = AttributionWrapperInfo;

    AttributionWrapper() = default;
    // A copy keeps the settings only.
    AttributionWrapper(const AttributionWrapper& o) = default;

    void Fields(engine::FieldVisitor& v) override;
    void SetContext(const ServiceContext* context) { context_ = context; }

    void ManualStart();
    void ManualUpdate();
    void OnMediationInitialized();
    void OnLevelStart();
    void OnLevelEnd(bool justLooped);
    void SendEvent(const Analytics::Event& data);
    void SendUserProperty(const Analytics::UserProperty& data);
    void SendPurchaseEvent(double revenue, std::string_view currencyCode);
    void SendMediationRevenueEvent(double revenue, std::string_view networkName, std::string_view adUnitId,
                                   std::string_view placement);

    // Empty until the SDK reports one.
    const AttributionInfo* Attribution() const { return attribution_ ? &*attribution_ : nullptr; }

    float engagementEventInterval = 30;  // seconds

private:
    void SendEvent(const std::string& token);
    void Track(const engine::sdk::AttributionEvent& ev);
    engine::sdk::AttributionEvent GenerateGenericEvent(const std::string& eventName) const;
    static void AddParameter(engine::sdk::AttributionEvent& ev, const Analytics::Param& p);
    void OnAttributionChanged(const engine::sdk::AttributionRecord& attribution);
    engine::sdk::AttributionSdk* Sdk() const;
};

}  // namespace Orvell::HyperCasual
