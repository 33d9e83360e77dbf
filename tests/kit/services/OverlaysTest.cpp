// The device services and overlays, built from the game's templates and driven as the hub drives them.
#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/platform/Device.h"
#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiImage.h"
#include "kit/services/DebugMenuBase.h"
#include "kit/services/FpsView.h"
#include "kit/services/GdprDialog.h"
#include "kit/services/HiddenCommand.h"
#include "kit/services/NoConnectionWindow.h"
#include "kit/services/OverlayServices.h"
#include "kit/services/Vibrator.h"
#include "tests/kit/services/ServicesHarness.h"

namespace {

using namespace services_test;
using engine::SystemLanguage;

TEST(VibratorTest, AtMostOneVibrationPerEighthOfASecond) {
    const struct {
        double gap;
        int vibrations;
    } cases[] = {{0.1, 1}, {0.2, 2}, {0.125, 2}};
    for (const auto& c : cases) {
        engine::sdk::VibrationSdk service(nullptr);
        double now = 1000;
        Vibrator vibrator(&service, [&] { return now; });
        vibrator.VibrateStrong();
        now += c.gap;
        vibrator.VibrateStrong();
        EXPECT_EQ(service.VibrationCount(), c.vibrations) << c.gap;
        EXPECT_EQ(service.LastMilliseconds(), 100);
    }
}

// The service is told to fail, and VibrateWeak has to turn that into one logged exception and one
// call of the error handler, with nothing thrown to the caller.
TEST(VibratorTest, FailureIsLoggedAndReportedWithoutEscaping) {
    engine::LogCapture log;
    engine::sdk::VibrationSdk service(nullptr);
    service.FailVibrations(true);
    double now = 0;
    Vibrator vibrator(&service, [&] { return now; });
    std::string reported;
    vibrator.SetOnError([&](const std::runtime_error& e) { reported = e.what(); });
    vibrator.VibrateWeak();
    EXPECT_EQ(log.Count(engine::LogType::Exception), 1);
    EXPECT_NE(reported.find("failure requested"), std::string::npos);
    // A failed vibration does not switch the vibrator off; only the one built without a service
    // reports itself as disabled.
    EXPECT_TRUE(vibrator.Enabled());
    EXPECT_FALSE(Vibrator(nullptr).Enabled());
}

// The weak pulse is 5 ms and the count must stay at 1 once the setting is off. No frame runs after
// the switch, so the stored record has to change within SetEnableVibration itself.
TEST(SystemServiceVibrationTest, SwitchedOffVibratesNothing) {
    ServicesHarness h;
    h.Start();
    h.service->VibrateWeak();
    EXPECT_EQ(h.vibrationSdk->VibrationCount(), 1);
    EXPECT_EQ(h.vibrationSdk->LastMilliseconds(), 5);
    h.service->SetEnableVibration(false);
    h.service->VibrateStrong();
    EXPECT_EQ(h.vibrationSdk->VibrationCount(), 1);
    EXPECT_FALSE(h.StoredRecord()["vibrationEnabled"].get<bool>());
}

TEST(NoConnectionMessageTest, LanguageChoosesTheMessage) {
    // Plain Chinese shares the Simplified text, while Traditional Chinese and Korean get the
    // English one, which serves as the fallback for languages without a message of their own.
    const struct {
        SystemLanguage language;
        const char* message;
    } cases[] = {
        {SystemLanguage::Japanese, "データを読み込めません\n接続を確認してください"},
        {SystemLanguage::Chinese, "读取数据失败\n请检查您的网络连接状态"},
        {SystemLanguage::ChineseSimplified, "读取数据失败\n请检查您的网络连接状态"},
        {SystemLanguage::ChineseTraditional, "Can't load data\nCheck your connection"},
        {SystemLanguage::English, "Can't load data\nCheck your connection"},
        {SystemLanguage::Korean, "Can't load data\nCheck your connection"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(Orvell::NoConnectionWindow::MessageFor(c.language), c.message)
            << static_cast<int>(c.language);
}

// The window from its template on the overlay parent, tolerance 60 s.
class NoConnectionWindowTest : public ::testing::Test {
protected:
    // Device state is global to the process, so it is reset before the harness starts the service
    // and again in the destructor. The overlay parent is set before InitNoConnectionWindow, as the
    // window is later looked up beneath it.
    NoConnectionWindowTest() {
        engine::Device::Reset();
        parent = h.scene->CreateNode("Overlay");
        h.service->canvasTransform = parent;
        h.Start();
        h.service->InitNoConnectionWindow(60);
        window = h.service->GetOverlayServices()->GetNoConnectionWindow();
    }
    // Drops the network and language overrides, which would otherwise reach the next test.
    ~NoConnectionWindowTest() override { engine::Device::Reset(); }

    // Runs the between-level routine; true when it ended within the frames.
    bool LevelEnd(int frames, bool* ended) {
        *ended = false;
        // The lambda captures nothing and takes pointers as parameters: a coroutine copies its
        // parameters into its own frame, while captures would die with the temporary lambda at the
        // end of this statement. The flag behind `ended` must outlive the routine, which may still
        // be running when LevelEnd returns false.
        h.routines.StartRoutine([](SystemService* s, bool* e) -> engine::Routine {
            co_await s->CoTryShowInterstitial(1e9f);
            *e = true;
        }(h.service, ended));
        // Stops at the first frame that finds the routine finished, so a large frame count costs
        // time only when the routine is held.
        for (int i = 0; i < frames && !*ended; ++i) h.Frame();
        return *ended;
    }

    ServicesHarness h;
    engine::Node* parent = nullptr;
    // Can be null if the window was not built. A gtest constructor cannot use fatal assertions, so
    // the tests assert it before use.
    Orvell::NoConnectionWindow* window = nullptr;
};

TEST_F(NoConnectionWindowTest, OfflineUpToTheToleranceLetsTheGameGoOn) {
    ASSERT_TRUE(window);
    engine::Device::SetNetworkReachable(false);
    // 59 * 60 frames of 1/60 s make 59 s offline, just short of the 60 s tolerance, so the routine
    // may end within two frames.
    h.Frames(59 * 60);
    bool ended = false;
    EXPECT_TRUE(LevelEnd(2, &ended));
    EXPECT_FALSE(window->Visible());
    EXPECT_TRUE(h.log.Contains("CheckConnection : "));
}

TEST_F(NoConnectionWindowTest, OfflineBeyondTheToleranceHoldsUntilTheConnectionIsBackAndFaded) {
    ASSERT_TRUE(window);
    engine::Device::OverrideSystemLanguage(SystemLanguage::Japanese);
    engine::Device::SetNetworkReachable(false);
    // 3670 frames are a little over 61 s, past the tolerance. The routine must then stay pending
    // through the five further seconds given to LevelEnd below.
    h.Frames(61 * 60 + 10);
    bool ended = false;
    EXPECT_FALSE(LevelEnd(5 * 60, &ended));
    EXPECT_TRUE(window->Visible());
    EXPECT_TRUE(h.service->OverlayCanvasEnabled());
    engine::Node* frame = parent->Find("NoConnectionWindow/Frame");
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->Find("Message")->GetComponent<engine::Text>()->text,
              "データを読み込めません\n接続を確認してください");
    EXPECT_NEAR(frame->LocalScale().x, 0.75f, 0.01f);

    engine::Device::SetNetworkReachable(true);
    // The next check (within a second) hides it; the routine ends once the fade is below 1/512.
    int frames = 0;
    // `ended` is the flag handed to the routine inside LevelEnd, so it turns true here without a
    // second call. The cap of 300 frames, five seconds, turns a routine that never ends into a
    // failed check instead of a hang.
    while (!ended && frames < 5 * 60) {
        EXPECT_TRUE(window->Visible() || ended);
        h.Frame();
        ++frames;
    }
    EXPECT_TRUE(ended);
    EXPECT_FALSE(window->Visible());
    EXPECT_LT(window->AnimCurrent(), 1.0f / 512);
    EXPECT_GT(frames, 20);  // it fades, it does not vanish
    // The dark backdrop is switched off as well, so no nearly transparent image stays drawn over
    // the game.
    EXPECT_FALSE(parent->Find("NoConnectionWindow/BlackScreen")->GetComponent<engine::UiImage>()->enabled);
}

// The command compares a sliding word, as long as the password, with each new press. In 55127913
// only the last four digits count, so it matches once, on the final 3.
TEST(HiddenCommandTest, LastPressesInTheGridMatchThePassword) {
    engine::SceneManager scenes;
    engine::Node* n = scenes.CreateScene("Main")->CreateNode("Command");
    auto* command = n->AddComponent<Orvell::HiddenCommand>();
    command->password = "7913";
    command->Awake();
    int matches = 0;
    command->onMatch = [&] { ++matches; };
    const int W = 900, H = 1800;
    // Centres of the cells: digit d sits in column (d-1)%3 and row (d-1)/3 from the bottom.
    auto tap = [&](char digit) {
        // Digit 7 gives cell 6, so column 0 and row 2, and the tap lands at x = 150, y = 1500 on
        // the 900 by 1800 screen. The integer division of cell by 3 picks the row.
        int cell = digit - '1';
        float x = (cell % 3 + 0.5f) * W / 3, y = (cell / 3 + 0.5f) * H / 3;
        command->OnPointer(x, y, true, W, H);
        command->OnPointer(x, y, false, W, H);
    };
    for (char d : std::string("55127913")) tap(d);  // earlier presses do not matter
    EXPECT_EQ(matches, 1);
    // The last four presses are then 9513, which is not 7913.
    for (char d : std::string("79513")) tap(d);  // a wrong cell in between breaks it
    EXPECT_EQ(matches, 1);
    // A press outside the grid changes nothing, not even the last presses.
    for (char d : std::string("791")) tap(d);
    // With 791 already entered, neither of these presses may push a digit into the word, so the 3
    // that follows still completes 7913.
    command->OnPointer(-5, 10, true, W, H);
    command->OnPointer(-5, 10, false, W, H);
    command->OnPointer(10, H + 1, true, W, H);
    command->OnPointer(10, H + 1, false, W, H);
    tap('3');
    EXPECT_EQ(matches, 2);
    // Holding the pointer down is one press.
    command->OnPointer(10, 10, true, W, H);
    // The second call has no release before it, so a single 1 is added and the word moves from
    // 7913 to 9131.
    command->OnPointer(10, 10, true, W, H);
    EXPECT_EQ(command->Word(), "9131");

    // The grid includes 0 but not the full width: x = 899 is column 2, x = 900 is outside and
    // gives the null character. The y of -0.5 must be outside too, though cutting it to an integer
    // would put it in row 0.
    const struct {
        float x, y;
        char digit;
    } cells[] = {{0, 0, '1'}, {899, 0, '3'}, {0, 1799, '7'}, {450, 900, '5'}, {900, 0, 0}, {0, -0.5f, 0}};
    for (const auto& c : cells) EXPECT_EQ(Orvell::HiddenCommand::CellDigit(c.x, c.y, W, H), c.digit);
}

TEST(HiddenCommandTest, EmptyPasswordIsOff) {
    Orvell::HiddenCommand command;
    command.Awake();
    // An unset password reads as nine spaces after Awake. Presses add only the digits 1 to 9, so
    // such a word cannot be matched.
    EXPECT_EQ(command.password, std::string(9, ' '));
    int matches = 0;
    command.onMatch = [&] { ++matches; };
    // Twenty presses are more than the nine places of the word, so it is full and still does not
    // match.
    for (int i = 0; i < 20; ++i) {
        command.OnPointer(1, 1, true, 9, 9);
        command.OnPointer(1, 1, false, 9, 9);
    }
    EXPECT_EQ(matches, 0);
}

TEST(GdprDialogTest, ConsentDialogStopsTimeUntilAcceptedAndRecordsTheConsent) {
    ServicesHarness h;
    h.context.productName = "Brawnfire";
    h.context.adKeys = [] {
        struct Keys : Orvell::AdKeys {
            std::string MediationSdkKey() const override { return "key-for-tests-only"; }
        };
        return std::make_unique<Keys>();
    };
    // This is the real ad service, not the fake one, and it is attached before Start together with
    // the consent state and a zero initialization time. Five frames are then enough for the dialog
    // to be up.
    AdService* ads = h.service->node().AddComponent<AdService>();
    h.service->adService = ads;
    h.adSdk->Settings().consentDialogState = engine::sdk::ConsentDialogState::Applies;
    h.adSdk->Settings().initializeSeconds = 0;
    engine::Node* parent = h.scene->CreateNode("Overlay");
    h.service->canvasTransform = parent;
    h.Start();
    h.Frames(5);
    // Possible only after Start, since the recorder is plugged into the analytics object of the
    // running service.
    h.RecordEvents();
    GdprDialog* dialog = h.service->GetOverlayServices()->GetGdprDialog();
    ASSERT_TRUE(dialog);
    // With a time scale of 0 the harness frames still run, but their deltaTime is 0.
    EXPECT_EQ(engine::Time::timeScale(), 0);
    // The template text holds a placeholder that must be replaced by the product name from the
    // context.
    const std::string message = dialog->messageText->text;
    EXPECT_EQ(message.find("${APP_NAME}"), std::string::npos);
    EXPECT_NE(message.find("Brawnfire"), std::string::npos);
    const float timer = h.service->InterstitialTimer();
    h.Frames(30);
    EXPECT_EQ(h.service->InterstitialTimer(), timer);  // the dialog holds the interstitial clock

    dialog->privacyPolicyButton->Press();
    EXPECT_FALSE(engine::Device::State().lastOpenedUrl.empty());
    dialog->acceptButton->Press();
    // These frames let the waiting routine go on after the press: it restores the time scale,
    // removes the dialog and passes the consent on.
    h.Frames(3);
    EXPECT_EQ(engine::Time::timeScale(), 1);
    EXPECT_FALSE(h.service->GetOverlayServices()->GdprDialogExists());
    EXPECT_TRUE(h.adSdk->HasUserConsent());
    EXPECT_TRUE(h.log.Contains("Accept Gdpr: True"));
    EXPECT_TRUE(h.cloud.Last("ov_gdpr_accept"));
}

TEST(ApplicationPauseTest, PauseSavesAndStopsPlayTimeAndResumeContinues) {
    ServicesHarness h;
    h.Start();
    h.Frames(60);
    // The stored record is overwritten first, so the total read below can only have been written
    // by the pause.
    h.store.SetString(SystemService::playerPrefsSaveDataKey, "");
    h.service->OnApplicationPause(true);
    const double saved = h.StoredRecord()["totalPlayTime"].get<double>();
    EXPECT_NEAR(saved, 1.0, 0.02);
    // Two seconds of frames pass while paused. The total is compared exactly because not even one
    // frame may be added.
    h.Frames(120);
    EXPECT_DOUBLE_EQ(h.service->GetSaveData().totalPlayTime, saved);
    EXPECT_NEAR(h.service->LevelTime(), 1.0, 0.02);
    h.service->OnApplicationPause(false);
    // One more second brings the total to saved + 1 and the level to 2 s. The tolerances leave
    // room for about one frame, 0.0167 s, of difference.
    h.Frames(60);
    EXPECT_NEAR(h.service->GetSaveData().totalPlayTime, saved + 1.0, 0.02);
    EXPECT_NEAR(h.service->LevelTime(), 2.0, 0.03);
}

TEST(StoreReviewTest, ReviewRunsBothStepsAndEndsOnErrors) {
    const struct {
        engine::sdk::ReviewErrorCode request, launch;
        const char* line;
        int launched;
    } cases[] = {
        {engine::sdk::ReviewErrorCode::NoError, engine::sdk::ReviewErrorCode::NoError,
         "CoAndroidReview end : NoError", 1},
        {engine::sdk::ReviewErrorCode::PlayStoreNotFound, engine::sdk::ReviewErrorCode::NoError,
         "RequestReviewFlow Error: PlayStoreNotFound", 0},
        {engine::sdk::ReviewErrorCode::NoError, engine::sdk::ReviewErrorCode::InternalError,
         "LaunchReviewFlow Error: InternalError", 1},
    };
    for (const auto& c : cases) {
        // Each case has its own harness and data folder, because the reviewRequested flag is
        // stored and would carry over to the next case.
        ServicesHarness h;
        h.reviewSdk->FailRequest(c.request);
        h.reviewSdk->FailLaunch(c.launch);
        h.service->reviewRequestTimeInSeconds = 1;
        h.Start();
        h.RecordEvents();
        // 70 frames are about 1.17 s, past the review time of 1 s set above.
        h.Frames(70);
        bool ended = false;
        h.routines.StartRoutine([](SystemService* s, bool* e) -> engine::Routine {
            co_await s->CoTryShowInterstitial(1e9f);
            *e = true;
        }(h.service, &ended));
        for (int i = 0; i < 120 && !ended; ++i) h.Frame();
        EXPECT_TRUE(ended) << c.line;
        EXPECT_TRUE(h.log.Contains(c.line)) << c.line;
        // A failed request ends the review before the launch, so the count is 0. A failed launch
        // was still attempted and counts as 1.
        EXPECT_EQ(h.reviewSdk->LaunchedCount(), c.launched) << c.line;
        EXPECT_TRUE(h.cloud.Last("ov_store_review")) << c.line;
        // The event and the flag are expected in the error cases too, so a failed review still
        // counts as requested.
        EXPECT_TRUE(h.StoredRecord()["reviewRequested"].get<bool>());
    }
}

}  // namespace

namespace {

TEST(DebugMenuTest, HiddenCommandOpensTheMenuWhoseSwitchesReachTheService) {
    ServicesHarness h;
    engine::Node* parent = h.scene->CreateNode("Overlay");
    auto* canvas = parent->AddComponent<engine::Canvas>();
    engine::Node* buttons = h.scene->CreateNode("LevelButtons", parent);
    auto* command = h.service->node().AddComponent<Orvell::HiddenCommand>();
    command->password = "19";
    command->Awake();
    h.service->canvasTransform = parent;
    h.service->canvas = canvas;
    h.service->levelButtonsRoot = buttons;
    h.service->hiddenCommand = command;
    h.Start();
    h.Frame();
    EXPECT_FALSE(canvas->enabled);

    command->OnPointer(1, 1, true, 90, 90);
    command->OnPointer(1, 1, false, 90, 90);
    command->OnPointer(89, 89, true, 90, 90);
    Orvell::DebugMenuBase* menu = h.service->GetOverlayServices()->GetDebugMenu();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->Visible());
    EXPECT_NE(menu->versionsText->text.find("app: 1.2.3"), std::string::npos);
    EXPECT_NE(menu->testGroupText->text.find("0: "), std::string::npos);
    h.Frame();
    EXPECT_TRUE(canvas->enabled);

    menu->fpsToggle->SetIsOn(true);
    FpsView* fps = h.service->GetOverlayServices()->GetFpsView();
    ASSERT_TRUE(fps);
    h.Frames(5);
    EXPECT_NE(fps->text->text.find("AVG: 60.0"), std::string::npos) << fps->text->text;
    EXPECT_NE(fps->text->text.find("dpi: "), std::string::npos);
    menu->lvMoveToggle->SetIsOn(true);
    EXPECT_TRUE(buttons->ActiveSelf());
    menu->closeButton->Press();
    h.Frame();
    EXPECT_FALSE(menu->Visible());
    EXPECT_TRUE(canvas->enabled);  // the level buttons still need it
    menu->lvMoveToggle->SetIsOn(false);
    h.Frame();
    EXPECT_FALSE(canvas->enabled);

    // The inspector command: with none registered it is logged and the menu closes; registered, each
    // press runs it once; cleared again, it is off.
    ASSERT_TRUE(menu->inspectorButton.Get());
    int toggles = 0;
    const struct {
        bool registered;
        int toggles;
    } presses[] = {{false, 0}, {true, 1}, {true, 2}, {false, 2}};
    for (const auto& p : presses) {
        h.service->SetOnInspectorCommand(p.registered ? std::function<void()>([&] { ++toggles; }) : nullptr);
        menu->Show();
        ASSERT_TRUE(menu->Visible());
        menu->inspectorButton->Press();
        EXPECT_EQ(toggles, p.toggles);
        EXPECT_FALSE(menu->Visible());
    }
    EXPECT_TRUE(h.log.Contains("DebugMenu: no inspector in this run"));
}

}  // namespace
