/*
 * Chooses where frames go by trying a window, then an offscreen context, then a display without
 * graphics. The headless and null paths fill Screen's facts from the options here. The base class
 * takes its output size from Screen.
 */
#include "engine/platform/Display.h"

#include "engine/core/Log.h"
#include "engine/platform/Screen.h"

namespace engine {

void Display::PollEvents() {
    // Last frame's events go first; the mapping is set anew on every call, so it follows a change
    // of Screen's size.
    pointers_.BeginFrame();
    pointers_.SetMapping(Screen::width(), Screen::height(), Screen::width(), Screen::height());
}

int Display::OutputWidth() const {
    return Screen::nativeWidth();
}
int Display::OutputHeight() const {
    return Screen::nativeHeight();
}

namespace {

class NullDisplay final : public Display {
public:
    DisplayKind Kind() const override { return DisplayKind::None; }
    std::string Describe() const override { return "no graphics"; }
};

// Sets every fact outright, so values left by an earlier display do not carry over.
void SetHeadlessScreen(const DisplayOptions& o) {
    auto& s = Screen::State();
    Screen::SetNativeSize(o.width, o.height);
    s.dpi = 96;
    s.refreshRate = 60;
    s.safeArea = {};
}

}  // namespace

std::unique_ptr<Display> CreateNullDisplay(const DisplayOptions& options) {
    SetHeadlessScreen(options);
    return std::make_unique<NullDisplay>();
}

// Defined in HeadlessDisplay.cpp and WindowDisplay.cpp.
std::unique_ptr<Display> CreateEglDisplay(const DisplayOptions& options);
std::unique_ptr<Display> CreateSdlDisplay(const DisplayOptions& options);

std::unique_ptr<Display> CreateWindowDisplay(const DisplayOptions& options) {
    return CreateSdlDisplay(options);
}

std::unique_ptr<Display> CreateHeadlessDisplay(const DisplayOptions& options) {
    // Runs before the context is tried, so Screen is filled in even if that fails. The null
    // display then sets the same values again.
    SetHeadlessScreen(options);
    return CreateEglDisplay(options);
}

std::unique_ptr<Display> CreateDisplay(const DisplayOptions& options) {
    // noGraphics is not looked at here: without headless, a window is still tried first.
    if (!options.headless) {
        if (auto d = CreateWindowDisplay(options)) return d;
        Log::Warning("Display: no window could be opened; running headless");
    }
    if (!options.noGraphics) {
        if (auto d = CreateHeadlessDisplay(options)) return d;
        Log::Warning("Display: no OpenGL context could be created; nothing will be drawn");
    }
    // This last step needs no graphics, so callers get a display and not nullptr.
    return CreateNullDisplay(options);
}

std::unique_ptr<Display> CreateDisplay(bool headless, int width, int height) {
    // Options not passed in, such as vsync and noGraphics, keep their defaults.
    DisplayOptions o;
    o.headless = headless;
    o.width = width;
    o.height = height;
    return CreateDisplay(o);
}

}  // namespace engine
