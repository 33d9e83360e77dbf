/*
 * Counts how long the network has been unreachable and shows or fades out the window accordingly.
 * ManualUpdate does the counting and moves the animation, TryShow compares the count with the
 * tolerance, and ApplyAnimation deactivates the frame once the fade-out is done. ManualStart comes
 * first, and ManualUpdate must keep running while CoTryShow waits, or the window can't close.
 */
#include "kit/services/NoConnectionWindow.h"

#include <cmath>

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/resources/Resources.h"
#include "engine/scene/Node.h"
#include "engine/scene/Template.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiImage.h"

namespace Orvell {

using engine::Log;

namespace {
// The fade only approaches zero, so anything below this counts as hidden.
constexpr float kHiddenBelow = 1.0f / 512;
constexpr float kPi = 3.14159265f;
}  // namespace

void NoConnectionWindow::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    Visit(v, "blackScreen", blackScreen);
    Visit(v, "icon", icon);
    Visit(v, "frameTransform", frameTransform);
    Visit(v, "text", text);
    Visit(v, "checkInterval", checkInterval);
}

NoConnectionWindow* NoConnectionWindow::Instantiate(engine::Node* parent, engine::Resources* resources) {
    std::shared_ptr<engine::Template> t =
        resources ? resources->Load<engine::Template>(kTemplatePath, engine::Resources::IfMissing::LogError)
                  : nullptr;
    if (!t || !parent) {
        Log::Error(std::string("NoConnectionWindow: cannot instantiate ") + kTemplatePath);
        return nullptr;
    }
    engine::Node* n = t->Instantiate(parent);
    NoConnectionWindow* w = n ? n->GetComponentInChildren<NoConnectionWindow>(true) : nullptr;
    if (!w) Log::Error(std::string(kTemplatePath) + " has no NoConnectionWindow component");
    return w;
}

const char* NoConnectionWindow::MessageFor(engine::SystemLanguage language) {
    switch (language) {
        case engine::SystemLanguage::Japanese:
            return "データを読み込めません\n接続を確認してください";
        case engine::SystemLanguage::Chinese:
        case engine::SystemLanguage::ChineseSimplified:
            return "读取数据失败\n请检查您的网络连接状态";
        default:
            return "Can't load data\nCheck your connection";
    }
}

// Until this sets the tolerance it is the largest float, which keeps TryShow from opening the
// window. With goal and progress both 0, ApplyAnimation also hides whatever the template left
// active.
void NoConnectionWindow::ManualStart(float tolerance) {
    animCurrent = 0;
    torrelanceSeconds = tolerance;
    ApplyAnimation();
}

bool NoConnectionWindow::Visible() const {
    engine::Node* f = frameTransform.Get();
    return f && f->ActiveSelf();
}

void NoConnectionWindow::ManualUpdate(float deltaTime) {
    // Covers a share of the remaining distance each frame: at a step of 1/64 s that is a quarter,
    // so opening runs 0, 0.25, 0.4375.
    animCurrent += (animGoal - animCurrent) * deltaTime * 16;
    if (Visible()) ApplyAnimation();
    checkTimer += deltaTime;
    if (checkTimer >= checkInterval) {
        if (engine::Device::IsNetworkReachable()) {
            disconnection = 0;
            animGoal = 0;
        } else {
            // Adds the time really elapsed, not checkInterval: with an interval of 1 and frames of
            // 0.4 s, the check comes at 1.2 and adds 1.2.
            disconnection += checkTimer;
        }
        checkTimer = 0;
    }
}

// The result of TryShow is ignored on purpose of the loop: a window that is already open holds the
// caller too. The wait lasts until the fade-out has finished, not just until the network is back.
engine::Routine NoConnectionWindow::CoTryShow() {
    TryShow();
    while (Visible()) co_await engine::NextFrame();
}

bool NoConnectionWindow::TryShow() {
    // Asks the device afresh, because disconnection may still hold offline time from before the
    // last check.
    if (engine::Device::IsNetworkReachable()) return false;
    Log::Info("CheckConnection : " + engine::Format::Str(disconnection) + " <> " +
              engine::Format::Str(torrelanceSeconds));
    if (disconnection > torrelanceSeconds) {
        Show();
        return true;
    }
    return false;
}

void NoConnectionWindow::Show() {
    if (engine::UiImage* b = blackScreen.Get()) b->enabled = true;
    if (engine::Node* f = frameTransform.Get()) f->SetActive(true);
    // The goal must leave 0 here, or the next ApplyAnimation would hide the frame again while
    // progress is still near 0.
    animGoal = 1;
    if (engine::Text* t = text.Get()) t->text = MessageFor(engine::Device::GetSystemLanguage());
}

void NoConnectionWindow::ApplyAnimation() {
    if (engine::UiImage* b = blackScreen.Get()) b->color = engine::Color(0, 0, 0, animCurrent * 0.5f);
    if (engine::Node* f = frameTransform.Get())
        f->SetLocalScale(engine::Vector3(0.75f * animCurrent, 0.75f * animCurrent, 1));
    if (engine::UiImage* i = icon.Get()) {
        // Maps the sine to a red value between 0 and 0.4 with a period of 2 seconds; unscaled time
        // keeps it pulsing when game time is stopped.
        float r = (std::sin(kPi * static_cast<float>(engine::Time::unscaledTime())) + 1) * 0.2f;
        i->color = engine::Color(r, 0, 0, 1);
    }
    if (animGoal == 0 && animCurrent < kHiddenBelow) {
        if (engine::UiImage* b = blackScreen.Get()) b->enabled = false;
        if (engine::Node* f = frameTransform.Get()) f->SetActive(false);
    }
}

}  // namespace Orvell
