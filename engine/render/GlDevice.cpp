#include "engine/render/GlDevice.h"

#include <algorithm>
#include <array>

#include "engine/core/Log.h"
#include "engine/platform/Gl.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"

namespace engine {

namespace {

// The order must follow EngineUniform, because Slot returns the index and Location compares it
// with the enum value. One name too many does not compile; one too few leaves a null entry for
// Slot to compare against.
constexpr std::array<const char*, static_cast<size_t>(EngineUniform::Count)> kEngineUniformNames{
    "u_Model",
    "u_View",
    "u_Projection",
    "u_ViewProjection",
    "u_InverseViewProjection",
    "u_NormalMatrix",
    "u_CameraPosition",
    "u_ScreenParams",
    "u_LightDirection",
    "u_LightColor",
    "u_AmbientColor",
    "u_FogColor",
    "u_FogParams",
    "u_ShadowMap",
    "u_ShadowMatrix",
    "u_CascadeSplits",
    "u_ShadowParams",
    "u_ShadowNormalOffset",
    "u_SkyTop",
    "u_SkyHorizon",
    "u_SkyGround",
    "u_Time"};

// A context made again (a second renderer in one process) must not trust names of the first.
template <class G>
void ForgetIfStale(G& gpu, const LifetimeWatch& ctx) {
    // Release comes before the new context is stored, so it runs while the record still names the
    // context its objects came from.
    if (!gpu.context.SameAs(ctx)) {
        gpu.Release();
        gpu.context = ctx;
    }
}

GLenum GlType(VertexAttributeFormat f) {
    switch (f) {
        case VertexAttributeFormat::Float32:
            return GL_FLOAT;
        case VertexAttributeFormat::UNorm8:
            return GL_UNSIGNED_BYTE;
        case VertexAttributeFormat::SNorm8:
            return GL_BYTE;
        case VertexAttributeFormat::UNorm16:
            return GL_UNSIGNED_SHORT;
    }
    return GL_FLOAT;
}

}  // namespace

GlDevice::GlDevice(LifetimeWatch context, bool gles) : context_(std::move(context)), gles_(gles) {
    // GL leaves the variable alone if the query fails, so the limit then stays at 1, meaning no
    // multisampling.
    GLint samples = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &samples);
    maxSamples_ = std::max(1, static_cast<int>(samples));
}

// Gives -1 for a uniform that is the shader's own. Compile does this search once per active
// uniform, so later lookups compare integers instead of strings.
int GlDevice::Slot(std::string_view name) {
    for (size_t i = 0; i < kEngineUniformNames.size(); ++i)
        if (name == kEngineUniformNames[i]) return static_cast<int>(i);
    return -1;
}

// Returns -1 when the program does not use the uniform; glUniform calls ignore that location, so
// it can be passed on unchecked.
int GlDevice::Location(const GpuProgram& program, EngineUniform u) {
    for (auto& x : program.uniforms)
        if (x.engineSlot == static_cast<int>(u)) return x.location;
    return -1;
}

bool GlDevice::BindMesh(const Mesh& cmesh) {
    auto& mesh = const_cast<Mesh&>(cmesh);
    mesh.PrepareForUpload();
    if (mesh.VertexCount() == 0 || mesh.Stride() == 0) return false;
    GpuMesh& g = mesh.Gpu();
    ForgetIfStale(g, context_);
    bool fresh = false;
    if (!g.vertexArray) {
        glGenVertexArrays(1, &g.vertexArray);
        glGenBuffers(1, &g.vertexBuffer);
        glGenBuffers(1, &g.indexBuffer);
        fresh = true;
    }
    glBindVertexArray(g.vertexArray);
    const GLenum usage = mesh.IsDynamic() ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;

    const auto& vd = mesh.VertexData();
    if (fresh || g.vertexVersion != mesh.VertexVersion() || g.vertexBufferBytes != vd.size()) {
        glBindBuffer(GL_ARRAY_BUFFER, g.vertexBuffer);
        if (g.vertexBufferBytes != vd.size()) {
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vd.size()), vd.data(), usage);
            g.vertexBufferBytes = vd.size();
            ++g.allocations;
            ++allocations_;
        } else {
            // Only the bytes written since the last upload (a particle ring fills its front).
            auto [begin, end] = fresh ? std::pair<size_t, size_t>(0, vd.size()) : mesh.ChangedVertexBytes();
            if (end > begin)
                glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(begin),
                                static_cast<GLsizeiptr>(end - begin), vd.data() + begin);
            ++g.updates;
            ++updates_;
        }
        mesh.VertexBytesTaken();
        g.vertexVersion = mesh.VertexVersion();
    }
    if (fresh || g.layoutVersion != mesh.LayoutVersion()) {
        glBindBuffer(GL_ARRAY_BUFFER, g.vertexBuffer);
        for (int a = 0; a < kVertexAttributeCount; ++a) glDisableVertexAttribArray(a);
        for (auto& d : mesh.Layout()) {
            auto loc = static_cast<GLuint>(d.attribute);
            glEnableVertexAttribArray(loc);
            bool normalized = d.format != VertexAttributeFormat::Float32;
            glVertexAttribPointer(
                loc, d.dimension, GlType(d.format), normalized ? GL_TRUE : GL_FALSE, mesh.Stride(),
                reinterpret_cast<const void*>(static_cast<uintptr_t>(mesh.AttributeOffset(d.attribute))));
        }
        g.layoutVersion = mesh.LayoutVersion();
    }
    const auto& id = mesh.IndexData();
    if (fresh || g.indexVersion != mesh.IndexVersion()) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.indexBuffer);
        if (g.indexBufferBytes != id.size()) {
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(id.size()),
                         id.empty() ? nullptr : id.data(), usage);
            g.indexBufferBytes = id.size();
            ++g.allocations;
            ++allocations_;
        } else if (!id.empty()) {
            glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(id.size()), id.data());
            ++g.updates;
            ++updates_;
        }
        g.indexVersion = mesh.IndexVersion();
    }
    return true;
}

// Leaves the texture bound to the active unit even when nothing needed uploading; ApplySampling
// depends on that.
void GlDevice::Upload(const Texture2D& t) {
    GpuTexture& g = t.Gpu();
    ForgetIfStale(g, context_);
    if (!g.texture) glGenTextures(1, &g.texture);
    glBindTexture(GL_TEXTURE_2D, g.texture);
    // Alpha8 is sampled as white with the coverage in alpha either way: through one red channel
    // and a swizzle where GL has it, else expanded to four bytes. Coverage 128 becomes 255, 255,
    // 255, 128.
    const bool alphaAsRgba = t.format() == TextureFormat::Alpha8 && !kGlTextureSwizzle;
    const bool alpha = t.format() == TextureFormat::Alpha8 && !alphaAsRgba;
    if (g.uploadedVersion != t.Version() || g.uploadedWidth != t.width() || g.uploadedHeight != t.height()) {
        // Single byte rows are packed tightly. With an alignment of 4, a row 5 pixels wide would
        // be read as 8 bytes and the image would shear.
        glPixelStorei(GL_UNPACK_ALIGNMENT, alpha ? 1 : 4);
        const GLenum internal = alpha ? GL_R8 : GL_RGBA8, format = alpha ? GL_RED : GL_RGBA;
        const void* pixels = t.Data().data();
        if (alphaAsRgba) {
            const auto& coverage = t.Data();
            // A member rather than a local, so repeated uploads reuse its memory.
            expanded_.resize(coverage.size() * 4);
            for (size_t i = 0; i < coverage.size(); ++i) {
                expanded_[i * 4] = expanded_[i * 4 + 1] = expanded_[i * 4 + 2] = 255;
                expanded_[i * 4 + 3] = coverage[i];
            }
            pixels = expanded_.data();
        }
        if (g.uploadedWidth != t.width() || g.uploadedHeight != t.height()) {
            glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), t.width(), t.height(), 0, format,
                         GL_UNSIGNED_BYTE, pixels);
            if (alpha) {
                // Swizzle is kept with the texture object, so later uploads of the same size need
                // not set it again.
                const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, swizzle[0]);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, swizzle[1]);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, swizzle[2]);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, swizzle[3]);
            }
        } else {
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t.width(), t.height(), format, GL_UNSIGNED_BYTE, pixels);
        }
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // Runs after level 0 is replaced; otherwise the smaller levels would still show the old
        // image.
        if (t.mipChain()) glGenerateMipmap(GL_TEXTURE_2D);
        g.uploadedVersion = t.Version();
        g.uploadedWidth = t.width();
        g.uploadedHeight = t.height();
    }
}

namespace {
// Sets parameters on whatever is bound to GL_TEXTURE_2D, so the caller must have bound this
// texture first.
void ApplySampling(const Texture& t, bool hasMips) {
    GpuTexture& g = t.Gpu();
    // The mip flag is folded into the cached value, so the same filter with and without mips
    // counts as different: a filter value of 1 is stored as 1 or 11.
    int filter = static_cast<int>(t.filterMode) + (hasMips ? 10 : 0), wrap = static_cast<int>(t.wrapMode);
    if (g.appliedFilter == filter && g.appliedWrap == wrap) return;
    GLint mag = t.filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    // Without mips the minifying filter must not be a mipmap one, or GL treats the texture as
    // incomplete.
    GLint min = mag;
    if (hasMips) {
        if (t.filterMode == FilterMode::Trilinear)
            min = GL_LINEAR_MIPMAP_LINEAR;
        else if (t.filterMode == FilterMode::Bilinear)
            min = GL_LINEAR_MIPMAP_NEAREST;
        else
            min = GL_NEAREST_MIPMAP_NEAREST;
    }
    GLint w = t.wrapMode == TextureWrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, w);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, w);
    g.appliedFilter = filter;
    g.appliedWrap = wrap;
}
}  // namespace

// Brings the texture up to date, leaves it bound to the active unit and returns its GL name. It
// returns 0 for a target that could not be made or a texture of another kind. A render texture is
// not resolved here.
uint32_t GlDevice::TextureName(const Texture& texture) {
    if (auto* t2 = dynamic_cast<const Texture2D*>(&texture)) {
        Upload(*t2);
        ApplySampling(*t2, t2->mipChain());
        return t2->Gpu().texture;
    }
    if (auto* rt = dynamic_cast<const RenderTexture*>(&texture)) {
        if (!EnsureTarget(*rt)) return 0;
        glBindTexture(GL_TEXTURE_2D, rt->Gpu().texture);
        ApplySampling(*rt, rt->useMipMap());
        return rt->Gpu().texture;
    }
    return 0;
}

// Builds the target once. Its samples field records the outcome: -1 after a failure, 1 for drawing
// straight into the texture, more for a separate multisampled framebuffer.
bool GlDevice::EnsureTarget(const RenderTexture& rt) {
    GpuRenderTarget& t = rt.Target();
    GpuTexture& color = rt.Gpu();
    ForgetIfStale(t, context_);
    ForgetIfStale(color, context_);
    if (t.framebuffer && color.texture) return true;
    if (t.samples < 0) return false;  // failed before; logged then

    // Made lazily, possibly in the middle of a pass (a material samples a texture nothing has drawn
    // into yet): leave the caller's framebuffer and texture bindings as they were.
    GLint drawFb = 0, readFb = 0, boundTex = 0;
    // Draw and read bindings can differ, and binding GL_FRAMEBUFFER below replaces both, so each
    // is saved by itself.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFb);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFb);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTex);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    // glClear obeys the scissor, so with it on the first clears would cover only part of the new
    // target.
    glDisable(GL_SCISSOR_TEST);
    struct Restore {
        GLint draw, read, tex;
        GLboolean scissor;
        // As a destructor this runs on the failure return as well as on success.
        ~Restore() {
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
            glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
            glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(tex));
            if (scissor) glEnable(GL_SCISSOR_TEST);
        }
    } restore{drawFb, readFb, boundTex, scissor};

    const auto& d = rt.descriptor();
    const bool hdr = d.colorFormat == RenderTextureFormat::DefaultHDR;
    const GLenum internal = hdr ? GL_RGBA16F : GL_RGBA8;
    glGenTextures(1, &color.texture);
    glBindTexture(GL_TEXTURE_2D, color.texture);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), d.width, d.height, 0, GL_RGBA,
                 hdr ? GL_HALF_FLOAT : GL_UNSIGNED_BYTE, nullptr);
    if (d.useMipMap) glGenerateMipmap(GL_TEXTURE_2D);
    color.uploadedWidth = d.width;
    color.uploadedHeight = d.height;
    // Marks the sampling as not applied, so ApplySampling cannot skip a new texture that still has
    // GL's default parameters.
    color.appliedFilter = color.appliedWrap = -1;
    ApplySampling(rt, d.useMipMap);

    glGenFramebuffers(1, &t.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color.texture, 0);
    // Asking for 8 samples where the driver allows 4 gives 4; at 1 the multisampled framebuffer is
    // not made at all.
    const int samples = std::min(d.msaaSamples, maxSamples_);
    // With multisampling, depth belongs to the framebuffer that is drawn into, and this one only
    // receives resolved colour.
    if (d.depthBufferBits > 0 && samples <= 1) {
        glGenRenderbuffers(1, &t.depthRenderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, t.depthRenderbuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, d.width, d.height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  t.depthRenderbuffer);
    }
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // Start from transparent black rather than whatever the memory held.
    if (ok) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    t.samples = 1;
    if (ok && samples > 1) {
        glGenFramebuffers(1, &t.msaaFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, t.msaaFramebuffer);
        glGenRenderbuffers(1, &t.msaaColor);
        glBindRenderbuffer(GL_RENDERBUFFER, t.msaaColor);
        // Uses the texture's own internal format, since GLES refuses a multisample resolve between
        // different formats.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, internal, d.width, d.height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.msaaColor);
        if (d.depthBufferBits > 0) {
            glGenRenderbuffers(1, &t.msaaDepth);
            glBindRenderbuffer(GL_RENDERBUFFER, t.msaaDepth);
            // The sample count must equal the colour buffer's, or the framebuffer is incomplete.
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, d.width,
                                             d.height);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                      t.msaaDepth);
        }
        ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        if (ok) {
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        t.samples = samples;
    }
    if (!ok) {
        Log::Error("RenderTexture " + rt.name + " " + std::to_string(d.width) + "x" +
                   std::to_string(d.height) + ": framebuffer incomplete");
        t.Release();
        color.Release();
        // Tagged with the current context again after Release, so the next ForgetIfStale leaves
        // the failure mark below in place.
        t.context = context_;
        color.context = context_;
        t.samples = -1;
        return false;
    }
    return true;
}

// Returns the multisampled framebuffer when there is one. 0 means failure here, although GL also
// uses 0 for the default framebuffer, so the caller has to tell them apart.
uint32_t GlDevice::DrawFramebuffer(const RenderTexture& rt) {
    if (!EnsureTarget(rt)) return 0;
    const auto& t = rt.Target();
    return t.msaaFramebuffer ? t.msaaFramebuffer : t.framebuffer;
}

// Copies multisampled colour into the texture, then rebuilds the mips if asked. The framebuffer
// and texture bindings it changes are not put back, so bind again before drawing on.
void GlDevice::Resolve(const RenderTexture& rt) {
    const auto& t = rt.Target();
    if (!t.framebuffer) return;
    if (t.msaaFramebuffer) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, t.msaaFramebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, t.framebuffer);
        // Source and destination rectangles are equal because a multisample resolve cannot scale.
        // Depth is not copied.
        glBlitFramebuffer(0, 0, rt.width(), rt.height(), 0, 0, rt.width(), rt.height(), GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
    }
    // Comes after the blit so that the smaller levels are made from the resolved image.
    if (rt.useMipMap() && rt.descriptor().autoGenerateMips) {
        glBindTexture(GL_TEXTURE_2D, rt.Gpu().texture);
        glGenerateMipmap(GL_TEXTURE_2D);
    }
}

namespace {

std::string InfoLog(GLuint object, bool program) {
    GLint len = 0;
    if (program)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &len);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &len);
    // GL's length counts the closing zero and is 0 when there is no log; one character at least
    // keeps the buffer usable, and the trimming below removes the padding.
    std::string log(static_cast<size_t>(std::max(len, 1)), '\0');
    if (program)
        glGetProgramInfoLog(object, len, nullptr, log.data());
    else
        glGetShaderInfoLog(object, len, nullptr, log.data());
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
    return log;
}

// Returns 0 after logging the driver's message, under the file's path if there is one, else under
// the shader's name and stage.
GLuint CompileStage(const Shader& s, ShaderStage stage, bool gles) {
    const std::string& body = stage == ShaderStage::Vertex ? s.VertexBody() : s.FragmentBody();
    const std::string& path = stage == ShaderStage::Vertex ? s.VertexPath() : s.FragmentPath();
    std::string src = Shader::Compose(body, stage, gles);
    GLuint sh = glCreateShader(stage == ShaderStage::Vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    const char* p = src.c_str();
    glShaderSource(sh, 1, &p, nullptr);
    glCompileShader(sh);
    GLint ok = 0;
    glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        std::string where =
            path.empty() ? s.Name() + (stage == ShaderStage::Vertex ? " (vertex)" : " (fragment)") : path;
        Log::Error("Shader compile failed: " + where + "\n" + InfoLog(sh, false));
        glDeleteShader(sh);
        return 0;
    }
    return sh;
}

}  // namespace

bool GlDevice::Compile(const Shader& s, GpuProgram& g) {
    GLuint vs = CompileStage(s, ShaderStage::Vertex, gles_);
    // Skipped when the vertex stage failed, so one broken shader logs one stage at a time.
    GLuint fs = vs ? CompileStage(s, ShaderStage::Fragment, gles_) : 0;
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        return false;
    }
    GLuint prog = glCreateProgram();
    glAttachShader(prog, vs);
    glAttachShader(prog, fs);
    glLinkProgram(prog);
    // Deleting an attached shader only flags it; GL frees it along with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(prog, GL_LINK_STATUS, &ok);
    if (!ok) {
        std::string where = s.VertexPath().empty() ? s.Name() : s.VertexPath() + " + " + s.FragmentPath();
        Log::Error("Shader link failed: " + where + "\n" + InfoLog(prog, true));
        glDeleteProgram(prog);
        return false;
    }
    g.program = prog;
    // glUniform1i below writes to the program in use, so it has to be current here, and it stays
    // so on return.
    glUseProgram(prog);
    GLint count = 0;
    glGetProgramiv(prog, GL_ACTIVE_UNIFORMS, &count);
    // Sampler units are fixed once, at link time. A shader with u_ShadowMap and two textures of
    // its own gets 0 for the atlas and 1 and 2 for the others; without the shadow map its own
    // still start at 1.
    int unit = 1;  // unit 0 is the shadow atlas
    for (GLint i = 0; i < count; ++i) {
        char name[256];
        GLsizei len = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(prog, static_cast<GLuint>(i), sizeof name, &len, &size, &type, name);
        GpuUniform u;
        u.name.assign(name, static_cast<size_t>(len));
        // Looked up under the name GL reported, before the array suffix goes. An array arrives as
        // "u_CascadeSplits[0]" and needs the bare name to match the engine table.
        u.location = glGetUniformLocation(prog, u.name.c_str());
        if (u.name.size() > 3 && u.name.compare(u.name.size() - 3, 3, "[0]") == 0)
            u.name.resize(u.name.size() - 3);
        if (u.location < 0) continue;  // block members and the like
        u.type = type;
        u.count = size;
        u.engineSlot = Slot(u.name);
        if (type == GL_SAMPLER_2D || type == GL_SAMPLER_2D_SHADOW) {
            u.textureUnit = u.engineSlot == static_cast<int>(EngineUniform::ShadowMap) ? 0 : unit++;
            glUniform1i(u.location, u.textureUnit);
        }
        g.uniforms.push_back(std::move(u));
    }
    return true;
}

// Compiles on first use and returns a pointer into the shader's own record, or null if the shader
// failed to load, compile or link.
const GpuProgram* GlDevice::Program(const Shader& s) {
    if (s.LoadFailed()) return nullptr;
    GpuProgram& g = s.Gpu();
    ForgetIfStale(g, context_);
    if (g.failed) return nullptr;
    if (!g.program && !Compile(s, g)) {
        // Remembered so that a broken shader does not compile and log again on each draw.
        g.failed = true;
        return nullptr;
    }
    return &g;
}

}  // namespace engine
