// The browser's canvas with a WebGL 2 (OpenGL ES 3.0) context through SDL2. Mouse and touch reach
// the pointer input as on the desktop. A played page keeps the canvas at its shown size times the
// device pixel ratio; a headless page (tests) keeps the fixed size of a desktop headless run, so the
// game sees the same screen, and still draws every frame for anyone watching.
#include <SDL2/SDL.h>
#include <emscripten/html5.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/platform/Display.h"
#include "engine/platform/Gl.h"
#include "engine/platform/Screen.h"

namespace engine {

namespace {

constexpr const char* kCanvas = "#canvas";

class CanvasDisplay final : public Display {
public:
    explicit CanvasDisplay(bool headless) : headless_(headless) {}

    ~CanvasDisplay() override {
        EndGraphics();
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
    }

    DisplayKind Kind() const override { return headless_ ? DisplayKind::Headless : DisplayKind::Window; }
    bool IsGles() const override { return true; }
    std::string Describe() const override { return description_; }
    int OutputFramebuffer() const override { return 0; }
    int OutputWidth() const override { return width_; }
    int OutputHeight() const override { return height_; }

    std::string Open(const DisplayOptions& o) {
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        // Keys stay with the page (its reload and devtools shortcuts keep working).
        SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, kCanvas);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return std::string("SDL video: ") + SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        int w = o.width, h = o.height;
        if (!headless_) CssPixels(w, h);
        window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h,
                                   SDL_WINDOW_OPENGL);
        if (!window_) return std::string("canvas: ") + SDL_GetError();
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) return std::string("WebGL 2 context: ") + SDL_GetError();
        SDL_GL_MakeCurrent(window_, context_);

        auto str = [](GLenum e) {
            auto* s = reinterpret_cast<const char*>(glGetString(e));
            return std::string(s ? s : "?");
        };
        description_ =
            str(GL_VERSION) + " / " + str(GL_RENDERER) + (headless_ ? " (canvas, headless)" : " (canvas)");

        auto& s = Screen::State();
        s.safeArea = {};
        s.fullScreen = false;
        s.refreshRate = 60;
        if (headless_) {
            s.dpi = 96;
            SetSize(o.width, o.height);
        } else {
            s.dpi = static_cast<float>(96 * emscripten_get_device_pixel_ratio());
            FollowPage();
        }
        return {};
    }

    void PollEvents() override {
        pointers_.BeginFrame();
        if (!headless_) FollowPage();
        UpdateMapping();
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT:
                    quitRequested_ = true;
                    break;
                case SDL_WINDOWEVENT:
                    if (e.window.event == SDL_WINDOWEVENT_HIDDEN) lifecycle_.Report(true);
                    if (e.window.event == SDL_WINDOWEVENT_SHOWN) lifecycle_.Report(false);
                    break;
                default:
                    if (tap_ && tap_->OnEvent(e)) break;
                    pointers_.HandleSdlEvent(e);
                    break;
            }
        }
    }

    // The browser shows the canvas when the frame's callback returns.
    void Present() override {}

private:
    // The canvas's size on the page in CSS pixels, times the device pixel ratio.
    static void CssPixels(int& w, int& h) {
        double cw = 0, ch = 0;
        if (emscripten_get_element_css_size(kCanvas, &cw, &ch) != EMSCRIPTEN_RESULT_SUCCESS || cw < 1 ||
            ch < 1)
            return;
        const double ratio = emscripten_get_device_pixel_ratio();
        w = static_cast<int>(std::lround(cw * ratio));
        h = static_cast<int>(std::lround(ch * ratio));
    }

    void FollowPage() {
        int w = width_, h = height_;
        CssPixels(w, h);
        if (w != width_ || h != height_ || !sized_) SetSize(w, h);
    }

    // SDL reports the pointer in the canvas's CSS pixels; the page may show a headless canvas
    // scaled down.
    void UpdateMapping() {
        double cw = 0, ch = 0;
        emscripten_get_element_css_size(kCanvas, &cw, &ch);
        const int w = cw >= 1 ? static_cast<int>(std::lround(cw)) : width_;
        const int h = ch >= 1 ? static_cast<int>(std::lround(ch)) : height_;
        pointers_.SetMapping(w, h, Screen::width(), Screen::height());
    }

    void SetSize(int w, int h) {
        width_ = w < 1 ? 1 : w;
        height_ = h < 1 ? 1 : h;
        emscripten_set_canvas_element_size(kCanvas, width_, height_);
        Screen::SetNativeSize(width_, height_);
        sized_ = true;
    }

    bool headless_;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    int width_ = 1, height_ = 1;
    bool sized_ = false;
    std::string description_;
};

std::unique_ptr<Display> OpenCanvas(const DisplayOptions& options, bool headless) {
    auto d = std::make_unique<CanvasDisplay>(headless);
    std::string failure = d->Open(options);
    if (!failure.empty()) {
        Log::Warning("Display: " + failure);
        return nullptr;
    }
    Log::Info("Display: " + d->Describe() + " " + std::to_string(Screen::width()) + "x" +
              std::to_string(Screen::height()));
    return d;
}

}  // namespace

// Display.cpp picks between these as on the desktop: the window is the page's canvas, and so is
// the headless context.
std::unique_ptr<Display> CreateSdlDisplay(const DisplayOptions& options) {
    return OpenCanvas(options, false);
}

std::unique_ptr<Display> CreateEglDisplay(const DisplayOptions& options) {
    return OpenCanvas(options, true);
}

}  // namespace engine
