/*
 * Fills one component registry with engine, kit and game types, then gives the resources their
 * render, UI, audio and template loaders.
 */
#include "game/host/AllTypes.h"

#include "engine/audio/AudioComponents.h"
#include "engine/audio/AudioLoaders.h"
#include "engine/physics/PhysicsRegistration.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/RenderRegistration.h"
#include "engine/resources/Resources.h"
#include "engine/scene/Template.h"
#include "engine/ui/UiComponents.h"
#include "engine/ui/UiLoaders.h"
#include "game/host/GameComponents.h"
#include "kit/input/InputComponents.h"
#include "kit/rendering/RenderingComponents.h"
#include "kit/services/ServicesComponents.h"
#include "kit/sound/SoundComponents.h"

void RegisterAllTypes(engine::ComponentRegistry& registry, engine::Resources& resources,
                      engine::TemplateLoader& templates) {
    engine::RegisterPhysicsComponents(registry);
    engine::RegisterRenderComponents(registry);
    engine::RegisterUiComponents(registry);
    engine::RegisterAudioComponents(registry);
    Orvell::RegisterInputComponents(registry);
    Orvell::RegisterSoundComponents(registry);
    Orvell::RegisterRenderingComponents(registry);
    Orvell::HyperCasual::RegisterServicesComponents(registry);
    RegisterGameComponents(registry);

    // Physics, input, sound, rendering and services bring component types only; no loader is
    // registered for them here.
    engine::RegisterRenderLoaders(resources);
    engine::RegisterUiLoaders(resources);
    engine::RegisterAudioLoaders(resources);
    // This is what lets a template be loaded by path, as GameHost does for its main scene with a
    // loader built on this same registry.
    templates.RegisterWith(resources);
}
