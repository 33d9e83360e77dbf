#pragma once
// Render assets loaded by path through Resources:
//   Texture2D  "Textures/Wood"   -> Textures/Wood.png (or .jpg / .tga)
//   Material   "Materials/Red"   -> Materials/Red.json:
//     {"shader": "lit", "renderQueue": 2000,
//      "properties": {"_Color": [1, 0, 0, 1], "_Glossiness": 0.5, "_MainTex": "Textures/Wood"}}
//   A property is a number (float), an array of 1..4 numbers (vector / colour) or a string (a
//   texture path; a texture that cannot be loaded becomes the magenta fallback). The material's name
//   is the file's name unless the file gives "name".
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class Material;
class Resources;

void RegisterRenderLoaders(Resources& resources);

// Null (with the reason in *error) when the text is not a material. Texture paths are loaded through
// resources when given, else left out.
std::shared_ptr<Material> ParseMaterial(std::string_view name, std::string_view json, Resources* resources,
                                        std::string* error = nullptr);

}  // namespace engine
