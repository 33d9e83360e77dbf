#pragma once
// The OpenGL API the renderer calls: libepoxy's loader on the desktop (3.3 core or ES 3.0 at run
// time), the browser's WebGL 2 through emscripten's GLES 3.0 headers on the web.
#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace engine {

// WebGL 2 refuses GL_TEXTURE_SWIZZLE_*: one-channel textures are then uploaded as RGBA.
#if defined(__EMSCRIPTEN__)
inline constexpr bool kGlTextureSwizzle = false;
#else
inline constexpr bool kGlTextureSwizzle = true;
#endif

// Version of the current context times ten (33 for 3.3; 30 for ES 3.0, which WebGL 2 is).
inline int GlContextVersion() {
#if defined(__EMSCRIPTEN__)
    return 30;
#else
    return epoxy_gl_version();
#endif
}

}  // namespace engine
