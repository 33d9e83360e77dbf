#pragma once
// The autoplay bot's hand in the showroom. While the showroom is up it looks at the scene as a
// player would (which buttons show, what they cost, what the balance is) and taps the real buttons
// through the pointer: the accept button when its offer is affordable, one affordable upgrade per
// visit in Settings mode, and then empty space to close. In a level it taps the HUD's settings
// button once a level when the balance buys something there.
#include <cstdint>
#include <optional>
#include <string>

#include "app/bot/AimBot.h"
#include "engine/core/Vector2.h"
#include "game/host/PointerFeeder.h"

class LevelTable;
class MainUi;
class SaveData;
class SettingsScene012;

namespace bot {

// The showroom of the running game when it is up, else none.
const SettingsScene012* FindVisibleShowroom();
// Where a tap closes the showroom in every mode: above the centred cannon, on the backboard.
engine::Vector2 ShowroomClosingPoint(engine::Vector2 screen);

// A headless run without the bot still has someone looking at the screen, as it has for
// advertisements: they read each showroom offer for a second and close it without buying.
class ShowroomCloser final : public IPointerFeeder {
public:
    static constexpr int kReadFrames = 60;
    void FeedPointers(engine::PointerInput& input) override;

private:
    int shownFrames_ = 0;
    bool down_ = false;
};

class ShowroomBot {
public:
    // Frames the bot lets pass before its first tap in a showing, and between taps.
    static constexpr int kSettleFrames = 30;
    static constexpr int kPauseFrames = 20;

    // Frames a scroll to another cannon is given to settle.
    static constexpr int kScrollFrames = 70;

    // The finger while the showroom is visible (a tap is a down, then an up the next frame).
    Finger Step(const SettingsScene012& scene, const SaveData& save, const LevelTable& table,
                engine::Vector2 screen);
    // In a level: a tap on the settings button when the balance buys an upgrade or a cannon there
    // (at most once per level); none otherwise. levelEnds counts the levels ended so far.
    std::optional<Finger> StepInLevel(const MainUi& ui, const SaveData& save, const LevelTable& table,
                                      int64_t levelEnds);

    // What the showroom can sell the record for money now.
    static bool SomethingAffordable(const SaveData& save, const LevelTable& table);

private:
    Finger Tap(engine::Vector2 at);
    std::optional<engine::Vector2> Choose(const SettingsScene012& scene, const SaveData& save,
                                          const LevelTable& table, engine::Vector2 screen);
    // A tap on the neighbour on the way to entry index; none when it is centred or off screen.
    std::optional<engine::Vector2> ScrollToward(const SettingsScene012& scene, int index,
                                                engine::Vector2 screen);
    // A tap on the neighbour toward the first cannon the balance buys; none when there is none.
    std::optional<engine::Vector2> ScrollToAffordable(const SettingsScene012& scene, const SaveData& save,
                                                      const LevelTable& table, engine::Vector2 screen);

    bool visible_ = false;
    int wait_ = 0;
    std::optional<engine::Vector2> pendingUp_;
    int upgradesThisVisit_ = 0;
    int scrollsThisVisit_ = 0;
    std::string originalName_;  // the cannon of the edited slot when the showing began
    int64_t openedAtLevelEnds_ = -1;
};

}  // namespace bot
