#include "engine/render/ImGuiInput.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "engine/platform/Screen.h"

namespace engine {

ImGuiInput::ImGuiInput(Display& display) : display_(display) {
    ImGuiIO& io = ImGui::GetIO();
    io.BackendPlatformName = "brawnfire";
    io.KeyMap[ImGuiKey_Tab] = SDL_SCANCODE_TAB;
    io.KeyMap[ImGuiKey_LeftArrow] = SDL_SCANCODE_LEFT;
    io.KeyMap[ImGuiKey_RightArrow] = SDL_SCANCODE_RIGHT;
    io.KeyMap[ImGuiKey_UpArrow] = SDL_SCANCODE_UP;
    io.KeyMap[ImGuiKey_DownArrow] = SDL_SCANCODE_DOWN;
    io.KeyMap[ImGuiKey_PageUp] = SDL_SCANCODE_PAGEUP;
    io.KeyMap[ImGuiKey_PageDown] = SDL_SCANCODE_PAGEDOWN;
    io.KeyMap[ImGuiKey_Home] = SDL_SCANCODE_HOME;
    io.KeyMap[ImGuiKey_End] = SDL_SCANCODE_END;
    io.KeyMap[ImGuiKey_Delete] = SDL_SCANCODE_DELETE;
    io.KeyMap[ImGuiKey_Backspace] = SDL_SCANCODE_BACKSPACE;
    io.KeyMap[ImGuiKey_Enter] = SDL_SCANCODE_RETURN;
    io.KeyMap[ImGuiKey_Escape] = SDL_SCANCODE_ESCAPE;
    io.KeyMap[ImGuiKey_KeyPadEnter] = SDL_SCANCODE_KP_ENTER;
    io.KeyMap[ImGuiKey_A] = SDL_SCANCODE_A;
    io.KeyMap[ImGuiKey_C] = SDL_SCANCODE_C;
    io.KeyMap[ImGuiKey_V] = SDL_SCANCODE_V;
    io.KeyMap[ImGuiKey_X] = SDL_SCANCODE_X;
    io.KeyMap[ImGuiKey_Z] = SDL_SCANCODE_Z;
    display_.SetEventTap(this);
}

ImGuiInput::~ImGuiInput() {
    display_.SetEventTap(nullptr);
}

bool ImGuiInput::OverWindow(float x, float y) {
    const ImGuiContext* g = ImGui::GetCurrentContext();
    if (!g) return false;
    for (const ImGuiWindow* w : g->Windows)
        if (w->WasActive && !w->Hidden && x >= w->Pos.x && y >= w->Pos.y && x < w->Pos.x + w->Size.x &&
            y < w->Pos.y + w->Size.y)
            return true;
    return false;
}

void ImGuiInput::MouseAt(float x, float y) {
    ImGui::GetIO().MousePos = ImVec2(x, y);
}

bool ImGuiInput::Press(bool down) {
    ImGuiIO& io = ImGui::GetIO();
    if (down) {
        captured_ = open_ && (io.WantCaptureMouse || OverWindow(io.MousePos.x, io.MousePos.y));
        // A press the game owns never reaches the panels either, so a drag that starts in play
        // and crosses a panel keeps aiming.
        if (captured_) io.MouseDown[0] = true;
        return captured_;
    }
    const bool was = captured_;
    captured_ = false;
    io.MouseDown[0] = false;
    return was;
}

bool ImGuiInput::OnEvent(const SDL_Event& e) {
    ImGuiIO& io = ImGui::GetIO();
    const PointerInput& pointers = display_.Pointers();
    const float screenHeight = static_cast<float>(Screen::height());
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const SDL_Scancode code = e.key.keysym.scancode;
            const bool down = e.type == SDL_KEYDOWN;
            if (code == SDL_SCANCODE_F1 || code == SDL_SCANCODE_GRAVE) {
                if (down && !e.key.repeat) open_ = !open_;
                return true;
            }
            if (!open_) return false;
            if (code >= 0 && code < static_cast<int>(IM_ARRAYSIZE(io.KeysDown))) io.KeysDown[code] = down;
            const SDL_Keymod mods = SDL_GetModState();
            io.KeyCtrl = (mods & KMOD_CTRL) != 0;
            io.KeyShift = (mods & KMOD_SHIFT) != 0;
            io.KeyAlt = (mods & KMOD_ALT) != 0;
            io.KeySuper = (mods & KMOD_GUI) != 0;
            return io.WantCaptureKeyboard;
        }
        case SDL_TEXTINPUT:
            if (!open_ || e.text.text[0] == '`') return open_;
            io.AddInputCharactersUTF8(e.text.text);
            return io.WantCaptureKeyboard;
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID || !open_) return false;
            const Vector2 p =
                pointers.WindowToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
            MouseAt(p.x, screenHeight - p.y);
            return captured_;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !open_)
                return captured_ && e.type == SDL_MOUSEBUTTONUP ? Press(false) : false;
            const Vector2 p =
                pointers.WindowToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            MouseAt(p.x, screenHeight - p.y);
            return Press(e.type == SDL_MOUSEBUTTONDOWN);
        }
        case SDL_MOUSEWHEEL:
            if (!open_ || !OverWindow(io.MousePos.x, io.MousePos.y)) return false;
            io.MouseWheel += static_cast<float>(e.wheel.y);
            return true;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (!open_ && finger_ < 0) return false;
            const Vector2 p = pointers.NormalizedToScreen(e.tfinger.x, e.tfinger.y);
            if (e.type == SDL_FINGERDOWN) {
                if (finger_ >= 0) return false;
                MouseAt(p.x, screenHeight - p.y);
                if (!Press(true)) return false;
                finger_ = e.tfinger.fingerId;
                return true;
            }
            if (e.tfinger.fingerId != finger_) return false;
            MouseAt(p.x, screenHeight - p.y);
            if (e.type == SDL_FINGERUP) {
                Press(false);
                finger_ = -1;
            }
            return true;
        }
        default:
            return false;
    }
}

}  // namespace engine
