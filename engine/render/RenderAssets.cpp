#include "engine/render/RenderAssets.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Texture2D.h"
#include "engine/resources/Resources.h"
#include "engine/storage/JsonFields.h"

namespace engine {

namespace {

// Cuts at the first dot after the last slash, not the last dot: "Textures/Wood.old.png" gives
// "Wood". Dots in folder names don't count.
std::string BaseName(std::string_view path) {
    size_t slash = path.find_last_of('/');
    std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
    size_t dot = base.find('.');
    return std::string(dot == std::string_view::npos ? base : base.substr(0, dot));
}

}  // namespace

std::shared_ptr<Material> ParseMaterial(std::string_view name, std::string_view text, Resources* resources,
                                        std::string* error) {
    auto fail = [&](std::string why) -> std::shared_ptr<Material> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    if (!JsonDepthWithin(text)) return fail("JSON nested too deep");
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
    std::string shader = j.value("shader", std::string("lit"));
    auto m = std::make_shared<Material>(shader, j.value("name", std::string(name)));
    if (j.contains("renderQueue") && j["renderQueue"].is_number_integer())
        m->renderQueue = j["renderQueue"].get<int>();
    if (j.contains("properties")) {
        if (!j["properties"].is_object()) return fail("\"properties\" is not an object");
        for (auto& [key, value] : j["properties"].items()) {
            if (value.is_number()) {
                m->SetFloat(key, value.get<float>());
            } else if (value.is_array() && !value.empty() && value.size() <= 4) {
                float v[4] = {0, 0, 0, 1};
                for (size_t i = 0; i < value.size(); ++i) {
                    if (!value[i].is_number()) return fail("property \"" + key + "\" has a non-number");
                    v[i] = value[i].get<float>();
                }
                m->SetVector(key, {v[0], v[1], v[2], v[3]});
            } else if (value.is_string()) {
                if (!resources) continue;
                auto tex =
                    resources->Load<Texture2D>(value.get<std::string>(), Resources::IfMissing::LogError);
                m->SetTexture(key, tex ? std::shared_ptr<Texture>(tex)
                                       : std::shared_ptr<Texture>(Texture2D::Magenta()));
            } else {
                return fail("property \"" + key + "\" is neither a number, a vector nor a texture path");
            }
        }
    }
    return m;
}

void RegisterRenderLoaders(Resources& resources) {
    resources.RegisterLoader<Texture2D>({".png", ".jpg", ".tga"}, [](const std::string& path,
                                                                     const std::string& bytes) {
        Image image;
        std::string why;
        if (!LoadImageFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image, &why)) {
            Log::Error("Texture could not be loaded: " + path + " (" + why + ")");
            return Texture2D::Fallback(path);
        }
        return Texture2D::FromImage(image, BaseName(path));
    });
    // The lambda holds resources by reference, because ParseMaterial needs it later, each time a
    // material is loaded.
    resources.RegisterLoader<Material>(
        {".json"}, [&resources](const std::string& path, const std::string& bytes) {
            std::string why;
            auto m = ParseMaterial(BaseName(path), bytes, &resources, &why);
            if (!m) Log::Error("Material could not be read: " + path + " (" + why + ")");
            return m;
        });
}

}  // namespace engine
