// Object template text: whatever it holds, parsing ends with a template or a logged error.
#include <string_view>

#include "engine/audio/AudioComponents.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsRegistration.h"
#include "engine/render/RenderRegistration.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Template.h"
#include "engine/ui/UiComponents.h"
#include "fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built on the first input and kept for the life of the process, so the component types are
    // registered once and not per input. The same initialiser silences the console before any text
    // is parsed.
    static engine::ComponentRegistry* registry = [] {
        engine::Log::SetConsoleEcho(false);
        auto* r = new engine::ComponentRegistry();
        engine::RegisterPhysicsComponents(*r);
        engine::RegisterRenderComponents(*r);
        engine::RegisterUiComponents(*r);
        engine::RegisterAudioComponents(*r);
        return r;
    }();
    // A new loader for each input, so state held in a loader cannot carry over to the next text.
    engine::TemplateLoader loader(*registry, nullptr);
    loader.Parse(std::string_view(reinterpret_cast<const char*>(data), size), "Fuzz");
    return 0;
}
