/*
 * Loads shader sources, reads the render state written in them and completes them for the GL
 * dialect in use. ShaderLibrary::Find looks a name up among the shaders already held and otherwise
 * reads its two files; Shader::FromSource builds one from strings instead. Both run
 * ParseDirectives over the vertex text and then the fragment text, filling one shared state.
 * Compose adds the version header to a body separately, so the stored text stays free of it.
 */
#include "engine/render/Shader.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/NumberText.h"

namespace engine {

namespace {

bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream ss;
    ss << f.rdbuf();
    out = ss.str();
    return true;
}

// The words are views into line and last only as long as its text. A carriage return counts as a
// blank, so files with Windows line ends don't leave one on the last word.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> w;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
        if (j > i) w.push_back(line.substr(i, j - i));
        i = j;
    }
    return w;
}

// The whole word has to be a number: "0.5" passes, "0.5x" does not. The property directive relies
// on this to tell values from texture names.
bool ParseFloat(std::string_view s, float& out) {
    auto r = NumberText::FromChars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc{} && r.ptr == s.data() + s.size();
}

}  // namespace

Shader::~Shader() {
    gpu_.Release();
}

std::shared_ptr<Shader> Shader::FromSource(std::string name, std::string vertexBody,
                                           std::string fragmentBody) {
    auto s = std::make_shared<Shader>();
    s->name_ = std::move(name);
    s->vertex_ = std::move(vertexBody);
    s->fragment_ = std::move(fragmentBody);
    // The order matters: a state directive in the fragment text overrides the same one in the
    // vertex text.
    s->ParseDirectives(s->vertex_);
    s->ParseDirectives(s->fragment_);
    return s;
}

// The first match wins, so for a property declared in both stages the vertex text's default is
// found, unlike render state, where the last directive counts.
const ShaderPropertyDefault* Shader::FindDefault(std::string_view name) const {
    for (auto& d : defaults_)
        if (d.name == name) return &d;
    return nullptr;
}

// Handles lines whose first non-blank characters are "//!", such as "//! blend Alpha", which GLSL
// itself sees as comments. Unknown keys and keys without a value are skipped.
void Shader::ParseDirectives(std::string_view src) {
    size_t pos = 0;
    while (pos < src.size()) {
        size_t end = src.find('\n', pos);
        if (end == std::string_view::npos) end = src.size();
        std::string_view line = src.substr(pos, end - pos);
        // On a last line without a newline this lands past the end, which stops the loop.
        pos = end + 1;
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string_view::npos || line.substr(start, 3) != "//!") continue;
        auto w = Words(line.substr(start + 3));
        if (w.size() < 2) continue;
        std::string_view key = w[0], val = w[1];
        if (key == "queue") {
            if (val == "Background")
                state_.queue = RenderQueue::Background;
            else if (val == "Geometry")
                state_.queue = RenderQueue::Geometry;
            else if (val == "AlphaTest")
                state_.queue = RenderQueue::AlphaTest;
            else if (val == "Transparent")
                state_.queue = RenderQueue::Transparent;
            else if (val == "Overlay")
                state_.queue = RenderQueue::Overlay;
            else {
                float q = 0;
                // A numeric queue is cut to a whole number, 2450.7 to 2450; a word that is neither
                // known nor a number leaves the queue as it was.
                if (ParseFloat(val, q)) state_.queue = static_cast<int>(q);
            }
        } else if (key == "blend") {
            if (val == "Alpha")
                state_.blend = BlendMode::Alpha;
            else if (val == "Premultiplied")
                state_.blend = BlendMode::Premultiplied;
            else if (val == "Additive")
                state_.blend = BlendMode::Additive;
            else if (val == "Multiply")
                state_.blend = BlendMode::Multiply;
            else
                state_.blend = BlendMode::Off;
        } else if (key == "cull") {
            state_.cull = val == "Off" ? CullMode::Off : (val == "Front" ? CullMode::Front : CullMode::Back);
        } else if (key == "zwrite") {
            state_.zWrite = val != "Off";
        } else if (key == "ztest") {
            state_.zTest = val == "Always" ? DepthTest::Always
                                           : (val == "Less" ? DepthTest::Less : DepthTest::LessEqual);
        } else if (key == "property" && w.size() >= 3) {
            ShaderPropertyDefault d;
            d.name = std::string(val);
            float f = 0;
            // The first value decides the kind: a non-number is kept as a texture name, a number
            // starts a vector of up to four. In "//! property _Color 1 0 0 1" words 2 to 5 fill
            // value[0] to value[3].
            if (!ParseFloat(w[2], f)) {
                d.texture = std::string(w[2]);
            } else {
                for (size_t i = 2; i < w.size() && i < 6; ++i) ParseFloat(w[i], d.value[i - 2]);
            }
            defaults_.push_back(std::move(d));
        }
    }
}

std::string Shader::Compose(std::string_view body, ShaderStage stage, bool gles) {
    std::string s;
    s.reserve(body.size() + 128);
    if (gles) {
        // The version directive has to come before everything else in GLSL, so a body must not
        // bring its own.
        s += "#version 300 es\n";
        s += "precision highp float;\nprecision highp int;\n";
        if (stage == ShaderStage::Fragment)
            s += "precision mediump sampler2D;\nprecision highp sampler2DShadow;\n";
    } else {
        s += "#version 330 core\n";
    }
    // Restarts the numbering, so line numbers in GLSL compile messages match the body and not the
    // text with its header.
    s += "#line 1\n";
    s += body;
    return s;
}

ShaderLibrary::ShaderLibrary(std::string directory) : directory_(std::move(directory)) {}

void ShaderLibrary::Add(std::shared_ptr<Shader> shader) {
    // A shader of the same name is replaced in its slot, so later Find calls return the new one;
    // whoever holds the old pointer keeps the old shader.
    for (auto& s : shaders_)
        if (s->Name() == shader->Name()) {
            s = std::move(shader);
            return;
        }
    shaders_.push_back(std::move(shader));
}

std::shared_ptr<Shader> ShaderLibrary::Find(std::string_view name) {
    for (auto& s : shaders_)
        if (s->Name() == name) return s;
    auto s = std::make_shared<Shader>();
    s->name_ = std::string(name);
    s->vertexPath_ = directory_ + "/" + s->name_ + ".vert";
    s->fragmentPath_ = directory_ + "/" + s->name_ + ".frag";
    // Both files are tried even if the first is missing, so the log names each one that could not
    // be read.
    for (auto [path, body] :
         {std::pair{&s->vertexPath_, &s->vertex_}, std::pair{&s->fragmentPath_, &s->fragment_}}) {
        if (!ReadFile(*path, *body)) {
            Log::Error("Shader file not found: " + *path);
            s->loadFailed_ = true;
        }
    }
    if (!s->loadFailed_) {
        s->ParseDirectives(s->vertex_);
        s->ParseDirectives(s->fragment_);
    }
    // A failed shader is kept too: the next Find returns it with loadFailed_ set, without reading
    // the disk or logging again. Find therefore never returns null for a missing file.
    shaders_.push_back(s);
    return s;
}

}  // namespace engine
