/*
 * Teaches a resource store to turn the bytes behind a .png path into a sprite over the decoded
 * texture. Bytes that do not decode end the load with an exception carrying the decoder's message.
 */
#include "engine/ui/UiLoaders.h"

#include <stdexcept>

#include "engine/render/Image.h"
#include "engine/render/Texture2D.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Sprite.h"

namespace engine {

void RegisterUiLoaders(Resources& resources) {
    resources.RegisterLoader<Sprite>({".png"}, [](const std::string& path, const std::string& bytes) {
        Image image;
        std::string error;
        if (!LoadImageFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image, &error))
            throw std::runtime_error(error);
        return Sprite::FromTexture(Texture2D::FromImage(image, path), path);
    });
}

}  // namespace engine
