// Copies of the kit's service components (as Instantiate makes them) keep the scene settings and
// references and start without the original's running state.
#include <gtest/gtest.h>

#include <memory>

#include "tests/kit/services/ServicesHarness.h"

namespace services_test {
namespace {

template <class T>
std::unique_ptr<T> CopyOf(const T& original) {
    return std::unique_ptr<T>(static_cast<T*>(original.Clone().release()));
}

TEST(ServiceCopy, CopiesKeepSettingsAndStartFresh) {
    ServicesHarness h;
    h.service->reviewRequestTimeInSeconds = 77;
    h.wrapper->engagementEventInterval = 12;
    h.Start();
    h.Frames(3);
    ASSERT_TRUE(h.service->Started());
    ASSERT_EQ(h.kit->GetState(), CpiTestKit::State::Released);

    auto service = CopyOf(*h.service);
    EXPECT_EQ(service->reviewRequestTimeInSeconds, 77);
    EXPECT_FALSE(service->Started());
    EXPECT_EQ(service->GetAnalytics(), nullptr);
    EXPECT_EQ(service->LevelTime(), 0);
    EXPECT_FALSE(service->HasUserData());
    // Its collaborators are the stand-ins again, not the original's.
    EXPECT_FALSE(service->InterstitialReady());

    auto kit = CopyOf(*h.kit);
    EXPECT_EQ(kit->GetState(), CpiTestKit::State::NotStarted);
    EXPECT_FALSE(kit->GetSaveData().has_value());

    auto wrapper = CopyOf(*h.wrapper);
    EXPECT_EQ(wrapper->engagementEventInterval, 12);
    EXPECT_EQ(wrapper->Attribution(), nullptr);
}

TEST(ServiceCopy, AKitCopyKeepsItsWrapperReference) {
    ServicesHarness h;
    auto kit = CopyOf(*h.kit);
    EXPECT_EQ(kit->attributionWrapper.Get(), h.wrapper);
}

}  // namespace
}  // namespace services_test
