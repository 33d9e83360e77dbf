// The bot's finger geometry must be the exact inverse of how the player reads a drag.
#include <gtest/gtest.h>

#include <cmath>

#include "app/bot/DragAim.h"
#include "engine/platform/Screen.h"
#include "game/combat/Player.h"

using bot::DragTurn;
using bot::FingerForTurn;
using bot::ScreenFromView;
using bot::ScreenGeometry;
using bot::ViewFromScreen;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

namespace {

const ScreenGeometry kPhone{1080, 2340, 1.2f};

TEST(DragAim, ScreenAndViewAreInverses) {
    // Centre, off-centre in every quadrant, corners of a landscape screen.
    const ScreenGeometry landscape{1920, 1080, 1.0f};
    struct Case {
        ScreenGeometry screen;
        Vector2 point;
    } cases[] = {
        {kPhone, {540, 1170}}, {kPhone, {900, 1170}}, {kPhone, {100, 2000}},
        {kPhone, {10, 10}},    {landscape, {0, 0}},   {landscape, {1919, 540}},
    };
    for (const Case& c : cases) {
        const Vector3 v = ViewFromScreen(c.point, c.screen);
        EXPECT_NEAR(v.Magnitude(), 1, 1e-5f);
        const Vector2 back = ScreenFromView(v, c.screen);
        EXPECT_NEAR(back.x, c.point.x, 0.05f) << c.point.x << "," << c.point.y;
        EXPECT_NEAR(back.y, c.point.y, 0.05f) << c.point.x << "," << c.point.y;
    }
    // The centre looks straight ahead; up the screen looks up (y up in both).
    EXPECT_NEAR(ViewFromScreen({540, 1170}, kPhone).z, 1, 1e-6f);
    EXPECT_GT(ViewFromScreen({540, 1500}, kPhone).y, 0);
    EXPECT_GT(ViewFromScreen({800, 1170}, kPhone).x, 0);
}

TEST(DragAim, ReadsTheScreenAsThePlayerDoes) {
    engine::Screen::Reset();
    engine::Screen::SetNativeSize(static_cast<int>(kPhone.width), static_cast<int>(kPhone.height));
    for (Vector2 p : {Vector2{540, 1170}, Vector2{0, 0}, Vector2{1079, 2339}, Vector2{700, 400}}) {
        const Vector3 mine = ViewFromScreen(p, kPhone), game = Player::ScreenToView(p, kPhone.fovYRadian);
        EXPECT_NEAR(mine.x, game.x, 1e-5f);
        EXPECT_NEAR(mine.y, game.y, 1e-5f);
        EXPECT_NEAR(mine.z, game.z, 1e-5f);
    }
    engine::Screen::Reset();
}

TEST(DragAim, FingerForTurnGivesThatTurn) {
    // Yaw and pitch turns from the centre, for plain, reversed and weak drags.
    const float factors[] = {1.0f, -2.0f, 0.5f};
    const Quaternion turns[] = {Quaternion::AngleAxis(3, Vector3::Up()),
                                Quaternion::AngleAxis(-4, Vector3::Up()),
                                Quaternion::AngleAxis(2.5f, Vector3::Right()),
                                Quaternion::AngleAxis(3, Vector3(1, 1, 0).Normalized())};
    const Vector2 centre{540, 1170};
    for (float k : factors) {
        for (const Quaternion& turn : turns) {
            const Vector2 to = FingerForTurn(centre, turn, k, kPhone);
            const Quaternion got = DragTurn(centre, to, k, kPhone);
            EXPECT_LT(Quaternion::Angle(got, turn), 0.01f) << "factor " << k;
        }
    }
    // Away from the centre the turn comes out close, not exact; the bot corrects frame by frame.
    const Vector2 off{800, 1500};
    const Quaternion turn = Quaternion::AngleAxis(3, Vector3::Up());
    EXPECT_LT(Quaternion::Angle(DragTurn(off, FingerForTurn(off, turn, -2, kPhone), -2, kPhone), turn),
              0.75f);
}

}  // namespace
