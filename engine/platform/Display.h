#pragma once
// Where frames go: a desktop window with an OpenGL context, an offscreen context for headless runs
// (EGL on Mesa's surfaceless platform, no display server needed), or nothing at all when no GL can
// be had (the game still runs; the renderer then draws nothing).
//
// The display also owns the pointer input of the window and the quit request, and keeps Screen's
// facts (size, dpi, refresh rate) current. Destroy the renderer before the display.
#include <memory>
#include <string>

#include "engine/core/Lifetime.h"
#include "engine/platform/AppLifecycle.h"
#include "engine/platform/Pointer.h"

namespace engine {

// Sees a window's input events before the display does (the inspector's panels); true keeps the
// event from the display's own pointers.
class EventTap {
public:
    virtual ~EventTap() = default;
    virtual bool OnEvent(const SDL_Event& event) = 0;
};

enum class DisplayKind { Window, Headless, None };

struct DisplayOptions {
    bool headless = false;
    int width = 1280;
    int height = 720;
    std::string title = "Brawnfire";
    bool vsync = true;
    bool resizable = true;
    // Headless only: no GL context at all (the renderer becomes the null renderer).
    bool noGraphics = false;
    // Headless only: try OpenGL ES 3.0 before desktop GL (what phone builds run; tests use it to
    // check that shaders compile for both).
    bool preferGles = false;
};

class Display {
public:
    virtual ~Display() = default;
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    virtual DisplayKind Kind() const = 0;
    // A current OpenGL (3.3 core or ES 3.0) context exists.
    bool HasGraphics() const { return Kind() != DisplayKind::None; }
    // The context is OpenGL ES (shaders get "#version 300 es").
    virtual bool IsGles() const { return false; }
    // "OpenGL 4.5 (Core Profile) Mesa ... / llvmpipe", or why there is none.
    virtual std::string Describe() const = 0;

    // Once per frame: drops last frame's pointer events, reads window and input events.
    virtual void PollEvents();
    // Shows the finished frame (window: swaps buffers).
    virtual void Present() {}
    virtual void SetVsync(bool) {}
    // Size in pixels of what Present shows: the window's drawable, or the screen size when headless.
    virtual int OutputWidth() const;
    virtual int OutputHeight() const;
    // The framebuffer Present shows; -1 when there is none to draw into (headless).
    virtual int OutputFramebuffer() const { return -1; }

    // Alive while the GL context is: objects holding GL names delete them only while it is.
    LifetimeWatch GraphicsWatch() const { return graphics_.Watch(); }

    PointerInput& Pointers() { return pointers_; }
    // Background and foreground (minimise and restore) as the platform reported them.
    AppLifecycle& Lifecycle() { return lifecycle_; }
    bool QuitRequested() const { return quitRequested_; }
    void RequestQuit() { quitRequested_ = true; }
    // Not owned; null removes it.
    void SetEventTap(EventTap* tap) { tap_ = tap; }

protected:
    Display() = default;
    // Derived displays call this first in their destructor, before the context goes.
    void EndGraphics() { graphics_.End(); }

    Lifetime graphics_;
    PointerInput pointers_;
    AppLifecycle lifecycle_;
    bool quitRequested_ = false;
    EventTap* tap_ = nullptr;
};

// Tries a window (unless headless), then an offscreen context, then none; each step down is logged
// as a warning. Screen's facts are set from the result.
std::unique_ptr<Display> CreateDisplay(const DisplayOptions& options);
std::unique_ptr<Display> CreateDisplay(bool headless, int width, int height);

// The pieces, for tests and tools that want one kind only; nullptr (with a warning) when unavailable.
std::unique_ptr<Display> CreateWindowDisplay(const DisplayOptions& options);
std::unique_ptr<Display> CreateHeadlessDisplay(const DisplayOptions& options);
std::unique_ptr<Display> CreateNullDisplay(const DisplayOptions& options);

}  // namespace engine
