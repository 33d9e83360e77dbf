/*
 * Turns pointer queries into grid digits and compares the latest ones with the password. Raycast
 * passes the pointer state to OnPointer, which adds one digit per press to word_, a sliding window
 * as long as the password, and calls onMatch when the two are equal.
 */
#include "kit/services/HiddenCommand.h"

#include <cmath>

#include "engine/render/Camera.h"
#include "engine/ui/EventData.h"

namespace Orvell {

void HiddenCommand::Fields(engine::FieldVisitor& v) {
    BaseRaycaster::Fields(v);
    Visit(v, "camera", camera);
    Visit(v, "password", password);
}

void HiddenCommand::Awake() {
    // Nine spaces: no tap writes a space, so the command stays off.
    if (password.empty()) password = std::string(9, ' ');
    word_ = std::string(password.size(), ' ');
}

char HiddenCommand::CellDigit(float x, float y, int screenWidth, int screenHeight) {
    if (screenWidth <= 0 || screenHeight <= 0) return 0;
    const int column = static_cast<int>(std::floor(3.0f * x / static_cast<float>(screenWidth)));
    const int row = static_cast<int>(std::floor(3.0f * y / static_cast<float>(screenHeight)));
    if (column < 0 || column > 2 || row < 0 || row > 2) return 0;
    // Digits count from the bottom left: x 500, y 500 on a 900 x 600 screen gives column 1, row 2
    // and so '8'.
    return static_cast<char>('1' + column + 3 * row);
}

void HiddenCommand::OnPointer(float x, float y, bool pressed, int screenWidth, int screenHeight) {
    if (word_.size() != password.size()) word_ = std::string(password.size(), ' ');
    // Only the change from up to down counts, so a held press adds one digit however many queries
    // see it.
    if (pressed && !down_) {
        if (char digit = CellDigit(x, y, screenWidth, screenHeight); digit != 0 && !word_.empty()) {
            word_.erase(0, 1);
            word_ += digit;
            if (word_ == password && onMatch) onMatch();
        }
    }
    down_ = pressed;
}

void HiddenCommand::Raycast(const engine::PointerEventData& d, std::vector<engine::RaycastResult>&) {
    OnPointer(d.position.x, d.position.y, d.pressed, d.screenWidth, d.screenHeight);
}

}  // namespace Orvell
