#include "engine/resources/Resources.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/resources/LoaderThread.h"
#include "engine/resources/ResourcePath.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

std::string TypeName(std::type_index type) {
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    // On failure the raw type name is used. The demangled name is a malloc'ed buffer, hence the
    // free, which also accepts null.
    std::string out = status == 0 && name ? name : type.name();
    std::free(name);
    return out;
}

std::string Quoted(std::string_view path) {
    return "\"" + PrintablePath(path) + "\"";
}

}  // namespace

Resources::Resources(fs::path contentRoot) {
    std::error_code ec;
    // InsideRoot compares path text, so root_ has to be in the same canonical form as the resolved
    // files.
    root_ = fs::canonical(contentRoot, ec);
    if (ec || !fs::is_directory(root_, ec)) {
        // A missing folder is not fatal: root_ still becomes an absolute path, which also makes
        // the warning clear about where it looked.
        root_ = fs::absolute(contentRoot, ec).lexically_normal();
        Log::Warning("Resources: content folder not found: " + root_.string());
    }
}

Resources::~Resources() {
    loader_.reset();  // stops the thread before the requests it might touch go away
    // Nobody can poll any more: whoever still waits sees the loads end empty.
    for (auto& request : pending_) {
        request->read = FileRead{};
        // Makes publish take its refused branch, which finishes with an empty result and neither
        // decodes nor logs.
        request->accepted = false;
        request->publish(*request);
    }
    pending_.clear();
    // Cleared only if it points here, so destroying one instance does not unset another.
    if (current_ == this) current_ = nullptr;
}

bool Resources::Accept(std::string_view path, bool folder) const {
    if (const char* why = CheckResourcePath(path, folder)) {
        Log::Error("Resources: refused path " + Quoted(path) + ": " + why);
        return false;
    }
    return true;
}

std::optional<std::string> Resources::TextResult(std::string_view path, FileRead& read, IfMissing ifMissing) {
    switch (read.status) {
        case FileRead::Status::Found:
            // Moves the bytes out, so a FileRead can deliver its text only once.
            return std::move(read.bytes);
        case FileRead::Status::Missing:
            // A missing file is the one failure the caller can silence; paths leading outside and
            // read errors are logged regardless.
            if (ifMissing == IfMissing::LogError) Log::Error("Resources: not found: " + Quoted(path));
            return std::nullopt;
        case FileRead::Status::Outside:
            Log::Error("Resources: refused " + Quoted(read.file) + ": it leads outside the content folder");
            return std::nullopt;
        case FileRead::Status::Error:
            Log::Error("Resources: could not read " + Quoted(read.file) + ": " + read.error);
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> Resources::LoadText(std::string_view path, IfMissing ifMissing) {
    if (!Accept(path, false)) return std::nullopt;
    FileRead read = ReadFirst(root_, path, textExtensions_);
    return TextResult(path, read, ifMissing);
}

std::shared_ptr<AsyncResult<std::optional<std::string>>> Resources::LoadTextAsync(std::string_view path,
                                                                                  IfMissing ifMissing) {
    auto op = std::make_shared<AsyncResult<std::optional<std::string>>>();
    auto request = std::make_shared<Request>();
    request->path = std::string(path);
    // Checked now, so a refusal is logged at the call, but the empty result still arrives through
    // Poll like any other.
    request->accepted = Accept(path, false);
    // The request carries its own copy, so the loader thread does not read a member that this
    // thread could change.
    request->extensions = textExtensions_;
    request->publish = [this, op, ifMissing](Request& r) {
        op->Finish(r.accepted ? TextResult(r.path, r.read, ifMissing) : std::nullopt);
    };
    Submit(std::move(request));
    return op;
}

void Resources::RegisterErased(std::type_index type, std::vector<std::string> extensions,
                               ErasedLoader loader) {
    loaders_[type] = LoaderEntry{std::move(extensions), std::move(loader), TypeName(type)};
    // Cached objects of this type came from the previous loader, so they are dropped and the next
    // load decodes again. Objects callers still hold stay alive.
    std::erase_if(cache_, [&](const auto& entry) { return entry.first.first == type; });
}

const Resources::LoaderEntry* Resources::FindLoader(std::type_index type, std::string_view path) const {
    auto it = loaders_.find(type);
    // Points into loaders_, so the result must not be kept across a later registration.
    if (it != loaders_.end()) return &it->second;
    Log::Error("Resources: no loader registered for " + TypeName(type) + " (loading " + Quoted(path) + ")");
    return nullptr;
}

// Turns the bytes into an object with the registered loader and caches it under the path without
// extension. A loader that throws or returns null is logged and gives nullptr. Failures are not
// cached, so the next load tries the file again.
std::shared_ptr<void> Resources::Decode(std::type_index type, const LoaderEntry& loader,
                                        const std::string& path, FileRead& read, IfMissing ifMissing) {
    if (read.status != FileRead::Status::Found) {
        TextResult(path, read, ifMissing);  // the same log lines as for text
        return nullptr;
    }
    std::shared_ptr<void> value;
    try {
        value = loader.load(read.file, read.bytes);
    } catch (const std::exception& e) {
        Log::Error("Resources: could not load " + Quoted(read.file) + " as " + loader.typeName + ": " +
                   e.what());
        return nullptr;
    } catch (...) {
        Log::Error("Resources: could not load " + Quoted(read.file) + " as " + loader.typeName);
        return nullptr;
    }
    if (!value) {
        Log::Error("Resources: could not load " + Quoted(read.file) + " as " + loader.typeName);
        return nullptr;
    }
    // The type is part of the key, so one path loaded as two types gives two separate objects.
    cache_[{type, path}] = value;
    return value;
}

std::shared_ptr<void> Resources::LoadErased(std::type_index type, std::string_view path,
                                            IfMissing ifMissing) {
    if (!Accept(path, false)) return nullptr;
    const LoaderEntry* loader = FindLoader(type, path);
    if (!loader) return nullptr;
    std::string key(path);
    if (auto it = cache_.find({type, key}); it != cache_.end()) return it->second;
    if (const std::string overlay = OverlayPath(type, path); !overlay.empty()) {
        FileRead read = ReadFirst(root_, overlay, loader->extensions);
        if (read.status == FileRead::Status::Found)
            return DecodeOverlay(type, *loader, key, overlay, read, ifMissing);
    }
    FileRead read = ReadFirst(root_, path, loader->extensions);
    return Decode(type, *loader, key, read, ifMissing);
}

void Resources::SetOverlayErased(std::type_index type, std::string folder) {
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    if (folder == OverlayOf(type)) return;
    for (auto it = overlayAliases_.begin(); it != overlayAliases_.end();) {
        if (it->first == type) {
            cache_.erase(*it);
            it = overlayAliases_.erase(it);
        } else {
            ++it;
        }
    }
    if (folder.empty())
        overlays_.erase(type);
    else
        overlays_[type] = std::move(folder);
}

const std::string& Resources::OverlayOf(std::type_index type) const {
    static const std::string kNone;
    auto it = overlays_.find(type);
    return it == overlays_.end() ? kNone : it->second;
}

std::string Resources::OverlayPath(std::type_index type, std::string_view path) const {
    const std::string& folder = OverlayOf(type);
    if (folder.empty()) return {};
    const size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    std::string overlay = folder + "/" + std::string(name);
    if (overlay == path || !Accept(overlay, false)) return {};
    return overlay;
}

std::shared_ptr<void> Resources::DecodeOverlay(std::type_index type, const LoaderEntry& loader,
                                               const std::string& path, const std::string& overlayPath,
                                               FileRead& read, IfMissing ifMissing) {
    std::shared_ptr<void> value;
    if (auto it = cache_.find({type, overlayPath}); it != cache_.end())
        value = it->second;
    else
        value = Decode(type, loader, overlayPath, read, ifMissing);
    if (value) {
        cache_[{type, path}] = value;
        overlayAliases_.insert({type, path});
    }
    return value;
}

void Resources::SubmitErased(std::type_index type, std::string_view path, IfMissing ifMissing,
                             std::function<void(std::shared_ptr<void>)> finish) {
    auto request = std::make_shared<Request>();
    request->path = std::string(path);
    request->accepted = Accept(path, false);
    if (request->accepted) {
        if (const LoaderEntry* loader = FindLoader(type, path)) {
            request->extensions = loader->extensions;
            request->overlayPath = OverlayPath(type, path);
        } else {
            request->accepted = false;
        }
    }
    request->publish = [this, type, ifMissing, finish = std::move(finish)](Request& r) {
        if (!r.accepted) return finish(nullptr);
        if (auto it = cache_.find({type, r.path}); it != cache_.end()) return finish(it->second);
        auto entry = loaders_.find(type);
        if (entry == loaders_.end()) return finish(nullptr);  // unregistered meanwhile
        if (!r.overlayPath.empty() && r.read.file.starts_with(r.overlayPath))
            return finish(DecodeOverlay(type, entry->second, r.path, r.overlayPath, r.read, ifMissing));
        finish(Decode(type, entry->second, r.path, r.read, ifMissing));
    };
    Submit(std::move(request));
}

void Resources::Submit(std::shared_ptr<Request> request) {
    if (request->accepted) {
        if (!loader_) loader_ = std::make_unique<LoaderThread>();
        const fs::path* root = &root_;
        Request* r = request.get();  // kept alive by pending_ until published
        loader_->Submit([root, r] {
            if (!r->overlayPath.empty()) r->read = ReadFirst(*root, r->overlayPath, r->extensions);
            if (r->read.status != FileRead::Status::Found) r->read = ReadFirst(*root, r->path, r->extensions);
        });
    }
    pending_.push_back(std::move(request));
}

void Resources::Poll() {
    // polling_ turns a Poll called from within a callback into a no-op, which protects the loop
    // over publishing_.
    if (pending_.empty() || polling_) return;
    polling_ = true;
    // Blocks until the queued reads are finished, so publish finds read complete and no longer
    // written by the loader thread.
    if (loader_) loader_->WaitIdle();
    publishing_.swap(pending_);  // loads requested while publishing wait for the next Poll
    for (auto& request : publishing_) request->publish(*request);
    publishing_.clear();
    polling_ = false;
}

std::vector<std::string> Resources::ListFolder(std::string_view folder) {
    if (!Accept(folder, true)) return {};
    return ListFiles(root_, folder);
}

}  // namespace engine
