#include "engine/render/Renderer.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/platform/Display.h"
#include "engine/platform/Gl.h"
#include "engine/render/GlRenderer.h"

namespace engine {

bool Renderer::SaveScreenshot(const std::string& path, std::string* why) {
    Image image;
    if (!ReadPixels(image)) {
        Log::Warning("Screenshot not written: " + path + " (no rendered frame)");
        if (why) *why = "no frame was drawn";
        return false;
    }
    std::string reason;
    if (!WritePng(path, image, &reason)) {
        Log::Error("Screenshot could not be written: " + path + ": " + reason);
        if (why) *why = reason;
        return false;
    }
    Log::Info("Screenshot: " + path);
    return true;
}

void Renderer::AddOverlayPass(OverlayPass* pass) {
    // A null pass or one already listed is ignored, so a pass added twice is still held once and a
    // single removal is enough.
    if (pass && std::find(overlays_.begin(), overlays_.end(), pass) == overlays_.end())
        overlays_.push_back(pass);
}

void Renderer::RemoveOverlayPass(OverlayPass* pass) {
    std::erase(overlays_, pass);
}

namespace {

// Still counts frames, so Stats().frame advances without graphics, while ReadPixels returns false
// and SaveScreenshot ends in its warning.
class NullRenderer final : public Renderer {
public:
    explicit NullRenderer(const std::string& dir) : Renderer(dir) {}
    bool IsNull() const override { return true; }
    void Render(SceneManager&) override { ++stats_.frame; }
    bool ReadPixels(Image&) override { return false; }
    void Blit(const Texture*, RenderTexture*, Material*) override {}
};

}  // namespace

std::unique_ptr<Renderer> CreateNullRenderer(const std::string& shaderDirectory) {
    return std::make_unique<NullRenderer>(shaderDirectory);
}

std::unique_ptr<Renderer> CreateRenderer(Display& display, const std::string& shaderDirectory) {
    if (!display.HasGraphics()) {
        Log::Warning("Renderer: no graphics context; frames are not drawn");
        return CreateNullRenderer(shaderDirectory);
    }
    const bool gles = display.IsGles();
    // Versions are compared as major times ten plus minor: 33 is 3.3, and a desktop context of 3.2
    // gives 32 and is refused.
    const int need = gles ? 30 : 33;
    if (GlContextVersion() < need) {
        Log::Warning("Renderer: OpenGL " + std::string(gles ? "ES 3.0" : "3.3") +
                     " is needed, the context has " + std::to_string(GlContextVersion() / 10) + "." +
                     std::to_string(GlContextVersion() % 10) + "; frames are not drawn");
        return CreateNullRenderer(shaderDirectory);
    }
    return std::make_unique<GlRenderer>(display, shaderDirectory);
}

}  // namespace engine
