#pragma once
// Resources the UI loads by path: sprites from PNG files (the whole picture), for templates that
// name them as {"asset": "UI/Digits/7"}.
namespace engine {

class Resources;
void RegisterUiLoaders(Resources& resources);

}  // namespace engine
