#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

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

// Two series of the last seconds in one frame, oldest on the left: the target and the error, in
// degrees from -90 to 90 round a zero line.
void TargetAndError(const char* label, const Inspector::Series& target, const Inspector::Series& error) {
    constexpr float kLo = -90, kHi = 90;
    const ImU32 targetColour = IM_COL32(255, 220, 60, 255), errorColour = IM_COL32(255, 80, 80, 255);
    const float width = ImGui::GetContentRegionAvail().x, height = ImGui::GetFontSize() * 3;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImDrawList& list = *ImGui::GetWindowDrawList();
    list.AddRectFilled(at, ImVec2(at.x + width, at.y + height), ImGui::GetColorU32(ImGuiCol_FrameBg));
    auto y = [&](float v) { return at.y + height * (kHi - std::clamp(v, kLo, kHi)) / (kHi - kLo); };
    list.AddLine(ImVec2(at.x, y(0)), ImVec2(at.x + width, y(0)), IM_COL32(255, 255, 255, 60));
    const float step = width / static_cast<float>(Inspector::kSamples - 1);
    for (const auto& [series, colour] : {std::pair{&target, targetColour}, std::pair{&error, errorColour}}) {
        ImVec2 prev;
        for (int i = 0; i < Inspector::kSamples; ++i) {
            const float v = series->values[static_cast<size_t>((series->next + i) % Inspector::kSamples)];
            const ImVec2 p(at.x + step * static_cast<float>(i), y(v));
            if (i > 0) list.AddLine(prev, p, colour, 1.5f);
            prev = p;
        }
    }
    char text[64];
    std::snprintf(text, sizeof(text), "%s  target %.0f  error %.0f", label,
                  static_cast<double>(target.Last()), static_cast<double>(error.Last()));
    list.AddText(ImVec2(at.x + 4, at.y + 2), ImGui::GetColorU32(ImGuiCol_Text), text);
    ImGui::Dummy(ImVec2(width, height));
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
        poseTargetDegrees_ = {};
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
    ImGui::TextDisabled("pose controllers, last seconds (degrees):");
    ImGui::SameLine();
    ImGui::TextColored(ImVec4(1, 0.86f, 0.24f, 1), "target");
    ImGui::SameLine();
    ImGui::TextColored(ImVec4(1, 0.31f, 0.31f, 1), "error");
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip(
            "target: how far the goal orientation's forward axis points above the horizon (down "
            "negative); error: the controller's angle from the part's orientation to the goal");
    for (int i = 0; i < Enemy::kPartCount; ++i) {
        const Orvell::PidControllerRotation* pid = enemy->PoseController(i);
        if (!pid) continue;
        const engine::Vector3 e = pid->PrevError();
        Series& error = poseErrorDegrees_[static_cast<size_t>(i)];
        error.Push(std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z) * 57.29578f);
        const engine::Vector3 forward = pid->LastGoal() * engine::Vector3(0, 0, 1);
        Series& target = poseTargetDegrees_[static_cast<size_t>(i)];
        target.Push(std::asin(std::clamp(forward.y, -1.0f, 1.0f)) * 57.29578f);
        TargetAndError(Enemy::PartName(i), target, error);
    }
    ImGui::End();
}

}  // namespace inspector
