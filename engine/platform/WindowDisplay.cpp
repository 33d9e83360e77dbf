// A desktop window with an OpenGL 3.3 core context through SDL2. Mouse and touch reach the pointer
// input; window resizes change Screen's size; closing the window asks the game to quit.
#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/QuietStderr.h"
#include "engine/platform/Display.h"
#include "engine/platform/FramePacer.h"
#include "engine/platform/Screen.h"

namespace engine {

namespace {

class SdlDisplay final : public Display {
public:
    ~SdlDisplay() override {
        EndGraphics();
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
        // SDL's video stays up until exit: shutting it down unloads the GL driver, which then leaks
        // its allocations (and a later window would load it all again).
    }

    DisplayKind Kind() const override { return DisplayKind::Window; }
    std::string Describe() const override { return description_; }
    int OutputFramebuffer() const override { return 0; }
    int OutputWidth() const override { return drawableWidth_; }
    int OutputHeight() const override { return drawableHeight_; }

    void SetVsync(bool on) override {
        if (on) {
            // Adaptive vsync where the driver has it, else plain.
            if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
        } else {
            SDL_GL_SetSwapInterval(0);
        }
    }

    std::string Open(const DisplayOptions& o) {
        // One finger is one pointer: no mouse events made up from touches, and the reverse.
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        int init = 0;
        {
            // Without a display server the display libraries print their probing; what SDL settled on
            // is said below in the game's words.
            const bool noServer = !SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY");
            std::optional<QuietStderr> quiet;
            if (noServer) quiet.emplace();
            init = SDL_InitSubSystem(SDL_INIT_VIDEO);
        }
        if (init != 0) return std::string("SDL video: ") + SDL_GetError();
        // With no display server SDL settles on a driver that shows nothing. A window nobody sees
        // is not a window: say so, and let the caller take the headless path, unless someone asked
        // for that driver by name.
        if (const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
            (driver == "offscreen" || driver == "dummy") && !SDL_getenv("SDL_VIDEODRIVER")) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return "no display to open a window on (SDL found only its " + driver + " driver)";
        }
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
        if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
        window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width,
                                   o.height, flags);
        if (!window_) return std::string("window: ") + SDL_GetError();
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) return std::string("OpenGL 3.3 core context: ") + SDL_GetError();
        SDL_GL_MakeCurrent(window_, context_);
        SetVsync(o.vsync);

        auto str = [](GLenum e) {
            auto* s = reinterpret_cast<const char*>(glGetString(e));
            return std::string(s ? s : "?");
        };
        description_ = str(GL_VERSION) + " / " + str(GL_RENDERER) + " (window)";

        int displayIndex = SDL_GetWindowDisplayIndex(window_);
        float ddpi = 0;
        auto& s = Screen::State();
        s.dpi = (SDL_GetDisplayDPI(displayIndex, &ddpi, nullptr, nullptr) == 0 && ddpi > 0) ? ddpi : 96.0f;
        SDL_DisplayMode mode;
        s.refreshRate = (SDL_GetCurrentDisplayMode(displayIndex, &mode) == 0 && mode.refresh_rate > 0)
                            ? mode.refresh_rate
                            : 60;
        s.safeArea = {};
        s.fullScreen = false;
        UpdateSize();
        return {};
    }

    void PollEvents() override {
        pointers_.BeginFrame();
        UpdateMapping();
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT:
                case SDL_APP_TERMINATING:
                    quitRequested_ = true;
                    break;
                case SDL_APP_WILLENTERBACKGROUND:
                case SDL_APP_DIDENTERBACKGROUND:
                    lifecycle_.Report(true);
                    break;
                case SDL_APP_WILLENTERFOREGROUND:
                case SDL_APP_DIDENTERFOREGROUND:
                    lifecycle_.Report(false);
                    break;
                case SDL_WINDOWEVENT:
                    if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                        UpdateSize();
                        UpdateMapping();
                    } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                        quitRequested_ = true;
                    } else if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                        lifecycle_.Report(true);
                    } else if (e.window.event == SDL_WINDOWEVENT_RESTORED) {
                        lifecycle_.Report(false);
                    }
                    break;
                default:
                    if (tap_ && tap_->OnEvent(e)) break;
                    pointers_.HandleSdlEvent(e);
                    break;
            }
        }
    }

    void Present() override {
        const double wait = pacer_.SleepBeforePresent(Seconds(), Screen::targetFrameRate());
        if (wait > 0) SDL_Delay(static_cast<Uint32>(wait * 1000));
        SDL_GL_SwapWindow(window_);
        pacer_.Presented(Seconds());
    }

private:
    static double Seconds() {
        return static_cast<double>(SDL_GetPerformanceCounter()) /
               static_cast<double>(SDL_GetPerformanceFrequency());
    }
    void UpdateSize() {
        SDL_GL_GetDrawableSize(window_, &drawableWidth_, &drawableHeight_);
        // Window managers report a size change when they first map the window, often with the
        // size it already had; only a real change may drop a resolution the game chose.
        if (drawableWidth_ != Screen::nativeWidth() || drawableHeight_ != Screen::nativeHeight() || !sized_)
            Screen::SetNativeSize(drawableWidth_, drawableHeight_);
        sized_ = true;
    }
    void UpdateMapping() {
        int w = 1, h = 1;
        SDL_GetWindowSize(window_, &w, &h);
        pointers_.SetMapping(w, h, Screen::width(), Screen::height());
    }

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    int drawableWidth_ = 1, drawableHeight_ = 1;
    std::string description_;
    FramePacer pacer_;
    bool sized_ = false;
};

}  // namespace

std::unique_ptr<Display> CreateSdlDisplay(const DisplayOptions& options) {
    auto d = std::make_unique<SdlDisplay>();
    std::string failure = d->Open(options);
    if (!failure.empty()) {
        Log::Warning("Display: " + failure);
        return nullptr;
    }
    Log::Info("Display: " + d->Describe() + " " + std::to_string(Screen::width()) + "x" +
              std::to_string(Screen::height()));
    return d;
}

}  // namespace engine
