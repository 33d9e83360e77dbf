// Offscreen OpenGL through EGL: Mesa's surfaceless platform first (no display server, no device
// node needed; llvmpipe renders on the CPU), then an EGL device, then the default display. Desktop
// GL 3.3 core is preferred; OpenGL ES 3.0 is the fallback. The renderer draws into its own
// framebuffer objects, so no surface is needed (a 1x1 pbuffer is made when the driver insists).
#include <dlfcn.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/platform/Display.h"
#include "engine/platform/Screen.h"

namespace engine {

namespace {

// The loader aborts the process when a GL library is missing, so look before touching it.
bool LibraryPresent(const char* name) {
    void* h = dlopen(name, RTLD_LAZY | RTLD_LOCAL);
    if (!h) return false;
    dlclose(h);
    return true;
}

bool HasClientExtension(const char* name) {
    return epoxy_has_egl_extension(EGL_NO_DISPLAY, name);
}

std::string HexError() {
    char buf[32];
    snprintf(buf, sizeof buf, "0x%04x", static_cast<unsigned>(eglGetError()));
    return buf;
}

class EglDisplay final : public Display {
public:
    ~EglDisplay() override {
        EndGraphics();
        if (display_ == EGL_NO_DISPLAY) return;
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
        if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
        // No eglTerminate: the EGL display is one per process (a later display gets the same
        // handle back), and terminating unloads the driver, which then leaks its own allocations.
    }

    DisplayKind Kind() const override { return DisplayKind::Headless; }
    bool IsGles() const override { return gles_; }
    std::string Describe() const override { return description_; }

    // Returns an empty string on success, else what failed.
    explicit EglDisplay(bool preferGles) : preferGles_(preferGles) {}

    std::string Open() {
        if (!LibraryPresent("libEGL.so.1")) return " libEGL.so.1 not installed";
        // Headless runs (tests, CI, soak runs) keep no shader cache: nothing is written into the
        // user's home, and no cache writer thread is still busy when the process exits (which
        // trips the leak checker of sanitizer builds). An explicit setting is left alone.
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        std::string tried;
        if (HasClientExtension("EGL_MESA_platform_surfaceless")) {
            display_ = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            if (Initialize()) return {};
            tried += " surfaceless:" + HexError();
        }
        if (HasClientExtension("EGL_EXT_platform_device")) {
            EGLDeviceEXT devices[4];
            EGLint count = 0;
            if (eglQueryDevicesEXT(4, devices, &count) && count > 0) {
                display_ = eglGetPlatformDisplayEXT(EGL_PLATFORM_DEVICE_EXT, devices[0], nullptr);
                if (Initialize()) return {};
                tried += " device:" + HexError();
            }
        }
        display_ = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (Initialize()) return {};
        tried += " default:" + HexError();
        return tried;
    }

private:
    bool Initialize() {
        if (display_ == EGL_NO_DISPLAY) return false;
        EGLint major = 0, minor = 0;
        if (!eglInitialize(display_, &major, &minor)) {
            display_ = EGL_NO_DISPLAY;
            return false;
        }
        if (CreateContext(preferGles_) || CreateContext(!preferGles_)) return true;
        display_ = EGL_NO_DISPLAY;
        return false;
    }

    bool CreateContext(bool gles) {
        if (gles ? !LibraryPresent("libGLESv2.so.2")
                 : !(LibraryPresent("libOpenGL.so.0") || LibraryPresent("libGL.so.1")))
            return false;
        if (!eglBindAPI(gles ? EGL_OPENGL_ES_API : EGL_OPENGL_API)) return false;
        const EGLint renderable = gles ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_BIT;
        const EGLint configAttribs[] = {EGL_SURFACE_TYPE,
                                        EGL_PBUFFER_BIT,
                                        EGL_RENDERABLE_TYPE,
                                        renderable,
                                        EGL_RED_SIZE,
                                        8,
                                        EGL_GREEN_SIZE,
                                        8,
                                        EGL_BLUE_SIZE,
                                        8,
                                        EGL_NONE};
        EGLConfig config = nullptr;
        EGLint configCount = 0;
        if (!eglChooseConfig(display_, configAttribs, &config, 1, &configCount)) configCount = 0;
        bool noConfigOk = epoxy_has_egl_extension(display_, "EGL_KHR_no_config_context");
        if (configCount == 0 && !noConfigOk) return false;

        const EGLint glAttribs[] = {EGL_CONTEXT_MAJOR_VERSION,
                                    3,
                                    EGL_CONTEXT_MINOR_VERSION,
                                    3,
                                    EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                    EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                    EGL_NONE};
        const EGLint esAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
        context_ = eglCreateContext(display_, configCount ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT,
                                    gles ? esAttribs : glAttribs);
        if (context_ == EGL_NO_CONTEXT) return false;

        bool surfaceless = epoxy_has_egl_extension(display_, "EGL_KHR_surfaceless_context");
        if (!surfaceless && configCount) {
            const EGLint pbAttribs[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
            surface_ = eglCreatePbufferSurface(display_, config, pbAttribs);
        }
        if (!eglMakeCurrent(display_, surface_, surface_, context_)) {
            if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
            eglDestroyContext(display_, context_);
            surface_ = EGL_NO_SURFACE;
            context_ = EGL_NO_CONTEXT;
            return false;
        }
        gles_ = gles;
        auto str = [](GLenum e) {
            auto* s = reinterpret_cast<const char*>(glGetString(e));
            return std::string(s ? s : "?");
        };
        description_ = str(GL_VERSION) + " / " + str(GL_RENDERER) + " (headless EGL)";
        return true;
    }

    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
    EGLSurface surface_ = EGL_NO_SURFACE;
    bool gles_ = false;
    bool preferGles_ = false;
    std::string description_;
};

}  // namespace

std::unique_ptr<Display> CreateEglDisplay(const DisplayOptions& options) {
    auto d = std::make_unique<EglDisplay>(options.preferGles);
    std::string failure = d->Open();
    if (!failure.empty()) {
        Log::Warning("Display: headless EGL unavailable (" + failure.substr(1) + ")");
        return nullptr;
    }
    Log::Info("Display: " + d->Describe() + " " + std::to_string(Screen::width()) + "x" +
              std::to_string(Screen::height()));
    return d;
}

}  // namespace engine
