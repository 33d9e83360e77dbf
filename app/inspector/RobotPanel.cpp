#include <imgui.h>

#include <cmath>
#include <cstdio>

#include "app/inspector/Inspector.h"
#include "engine/scene/Node.h"
#include "game/combat/Enemy.h"
#include "kit/pid/PidControllerRotation.h"

namespace inspector {

namespace {

// Damage values by part index (main stands where the hips are).
float Damage(const Enemy::Damage& d, int i) {
    static constexpr float Enemy::Damage::*kParts[Enemy::kPartCount] = {
        &Enemy::Damage::main,      &Enemy::Damage::head,      &Enemy::Damage::upperArmL,
        &Enemy::Damage::upperArmR, &Enemy::Damage::lowerArmL, &Enemy::Damage::lowerArmR,
        &Enemy::Damage::upperLegL, &Enemy::Damage::upperLegR, &Enemy::Damage::lowerLegL,
        &Enemy::Damage::lowerLegR};
    return d.*kParts[i];
}

const char* AttackName(Enemy::AttackType t) {
    switch (t) {
        case Enemy::AttackType::None:
            return "none";
        case Enemy::AttackType::PunchL:
            return "punch left";
        case Enemy::AttackType::PunchR:
            return "punch right";
        case Enemy::AttackType::KickL:
            return "kick left";
        case Enemy::AttackType::KickR:
            return "kick right";
        case Enemy::AttackType::Unknown:
            break;
    }
    return "unknown";
}

}  // namespace

void Inspector::RobotPanel() {
    if (!ImGui::Begin("Robot")) {
        ImGui::End();
        return;
    }
    engine::Node* node = selected_.Get();
    Enemy* enemy = node ? node->GetComponentInParent<Enemy>() : nullptr;
    if (!enemy) {
        ImGui::TextWrapped("Select a robot or one of its parts.");
        ImGui::End();
        return;
    }
    if (poseRobot_ != enemy) {
        poseErrorDegrees_ = {};
        poseRobot_ = enemy;
    }
    ImGui::Text("%s%s%s", enemy->node().name.c_str(), enemy->Dead() ? "  dead" : "",
                enemy->Broken() ? "  broken" : "");
    const Enemy::Damage& damage = enemy->GetDamage();
    const Enemy::Damage& limit = enemy->MaxDamage();
    ImGui::Text("attack %s  timer %.2f", AttackName(enemy->CurrentAttackType()),
                static_cast<double>(enemy->AttackTimer()));
    ImGui::Text("shock %.2f  factor %.2f", static_cast<double>(damage.shock),
                static_cast<double>(enemy->CalcShockFactor()));
    for (int i = 0; i < Enemy::kPartCount; ++i) {
        const float d = Damage(damage, i), l = Damage(limit, i);
        char overlay[64];
        std::snprintf(overlay, sizeof(overlay), "%s %.1f / %.1f", i == 0 ? "main" : Enemy::PartName(i),
                      static_cast<double>(d), static_cast<double>(l));
        ImGui::ProgressBar(l > 0 ? std::min(1.0f, d / l) : 0.0f, ImVec2(-1, 0), overlay);
    }
    ImGui::Separator();
    ImGui::TextDisabled("pose error (degrees), last seconds; target as world angles");
    for (int i = 0; i < Enemy::kPartCount; ++i) {
        const Orvell::PidControllerRotation* pid = enemy->PoseController(i);
        if (!pid) continue;
        const engine::Vector3 e = pid->PrevError();
        Series& s = poseErrorDegrees_[static_cast<size_t>(i)];
        s.Push(std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z) * 57.29578f);
        char overlay[48];
        std::snprintf(overlay, sizeof(overlay), "%s %.1f", Enemy::PartName(i), static_cast<double>(s.Last()));
        ImGui::PlotLines(Enemy::PartName(i), s.values.data(), kSamples, s.next, overlay, 0.0f, 90.0f,
                         ImVec2(0, ImGui::GetFontSize() * 2.5f));
        const engine::Vector3 goal = pid->LastGoal().EulerAngles();
        ImGui::TextDisabled("  target %.1f %.1f %.1f", static_cast<double>(goal.x),
                            static_cast<double>(goal.y), static_cast<double>(goal.z));
    }
    ImGui::End();
}

}  // namespace inspector
