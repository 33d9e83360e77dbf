// The control camera: it rides the player, and frames the fallen body after a failed level.
#include <algorithm>

#include "engine/core/Quaternion.h"
#include "game/flow/Main.h"

using engine::Quaternion;
using engine::Vector3;

void Main::UpdateControlCamera(float dt) {
    engine::Node* camera = controlCameraTransform.Get();
    Player* player = level_->GetPlayer();
    if (!camera || !player) return;
    if (deathCameraTime_ > 0 && deathCameraTime_ < deathCameraDuration - 0.25f) {
        Vector3 hips = player->HipsCenter();
        Vector3 goal = hips - deathCameraForward_ * deathCameraDistance + Vector3::Up() * deathCameraHeight;
        float t = std::clamp(dt * deathCameraSpeed, 0.0f, 1.0f);
        Vector3 position = camera->Position() + (goal - camera->Position()) * t;
        Quaternion rotation =
            Quaternion::Slerp(camera->Rotation(), Quaternion::LookRotation(hips - goal, Vector3::Up()), t);
        camera->SetPositionAndRotation(position, rotation);
    } else {
        // The body tumbles under hard shoves while its hurt controllers barely act; the view keeps
        // its heading and stays the right way up.
        camera->SetPositionAndRotation(player->node().Position(),
                                       Player::UprightView(player->node().Rotation(), kMaxViewPitch));
    }
}
