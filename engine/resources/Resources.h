#pragma once
// Loading by path from the content folder: text, and typed assets through registered loaders.
//
//   Resources res(contentDir);
//   std::optional<std::string> table = res.LoadText("LevelTables/16");   // tries .json .txt .bytes, none
//   res.RegisterLoader<Template>({".json"}, ParseTemplate);
//   std::shared_ptr<Template> t = res.Load<Template>("Levels/3", Resources::IfMissing::LogError);
//   auto op = res.LoadTextAsync("LevelTables/16");   // co_await op; then op->Result()
//
// Paths are relative, '/'-separated and without extension (see ResourcePath.h); a refused path is
// logged as an error and loads nothing. A missing resource gives none; it is logged only when the
// caller asks for it (IfMissing::LogError), because some callers try names that may not exist.
// A file that exists but fails to load is always logged, naming the file.
//
// Asynchronous loads read the file on one loader thread. Their results appear only in Poll(), which
// the frame calls once at its start, so an async load requested in frame N is done in frame N+1 on
// every run (Poll waits for the loader thread when it is behind). Loader functions always run on
// the main thread, inside Load or Poll, so they need not be thread-safe.
//
// A variant overlay (SetOverlay) puts one folder over every load of a type: a load of ".../<name>"
// takes "<folder>/<name>" when that file exists, as the same object a load of that path gives.
//
// The app owns the Resources and hands a pointer to whoever loads. For code far from any owner one
// instance may be made the current one (SetCurrent); it stays so until replaced or destroyed.
// Main-thread only, except for the loader thread's file reads.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/AsyncOperation.h"
#include "engine/resources/ContentFiles.h"

namespace engine {

class LoaderThread;

class Resources {
public:
    enum class IfMissing { Quiet, LogError };

    template <class T>
    using Loader = std::function<std::shared_ptr<T>(const std::string& path, const std::string& fileBytes)>;

    // A missing folder is logged as a warning; every load then finds nothing.
    explicit Resources(std::filesystem::path contentRoot);
    ~Resources();
    Resources(const Resources&) = delete;
    Resources& operator=(const Resources&) = delete;

    // Canonical when the folder exists.
    const std::filesystem::path& Root() const { return root_; }

    // Extensions tried by the text loads, in order; "" is the path as given. Default .json .txt .bytes "".
    void SetTextExtensions(std::vector<std::string> extensions) { textExtensions_ = std::move(extensions); }
    const std::vector<std::string>& TextExtensions() const { return textExtensions_; }

    std::optional<std::string> LoadText(std::string_view path, IfMissing ifMissing = IfMissing::Quiet);
    std::shared_ptr<AsyncResult<std::optional<std::string>>> LoadTextAsync(
        std::string_view path, IfMissing ifMissing = IfMissing::Quiet);

    // The loader gets the content-relative file name ("Levels/3.json", for its error messages) and
    // the file's bytes, and returns nullptr (or throws) when they are broken. Extensions are tried in
    // order. Registering again for the same type replaces the loader and forgets cached results.
    template <class T>
    void RegisterLoader(std::vector<std::string> extensions, Loader<T> loader) {
        RegisterErased(typeid(T), std::move(extensions),
                       [loader = std::move(loader)](const std::string& path, const std::string& bytes) {
                           return std::shared_ptr<void>(loader(path, bytes));
                       });
    }

    // Cached by path and type: loading the same path again gives the same object. nullptr when
    // missing, refused or broken (broken: an error naming the file is logged).
    template <class T>
    std::shared_ptr<T> Load(std::string_view path, IfMissing ifMissing = IfMissing::Quiet) {
        return std::static_pointer_cast<T>(LoadErased(typeid(T), path, ifMissing));
    }

    template <class T>
    std::shared_ptr<AsyncResult<std::shared_ptr<T>>> LoadAsync(std::string_view path,
                                                               IfMissing ifMissing = IfMissing::Quiet) {
        auto op = std::make_shared<AsyncResult<std::shared_ptr<T>>>();
        SubmitErased(typeid(T), path, ifMissing, [op](std::shared_ptr<void> value) {
            op->Finish(std::static_pointer_cast<T>(std::move(value)));
        });
        return op;
    }

    // Every asset of type T directly in the folder, in path order (files of other types skipped).
    template <class T>
    std::vector<std::shared_ptr<T>> LoadAll(std::string_view folder) {
        std::vector<std::shared_ptr<T>> out;
        for (const std::string& path : ListFolder(folder))
            if (std::shared_ptr<T> value = Load<T>(path)) out.push_back(std::move(value));
        return out;
    }

    // Resource paths of the files directly in a folder ("" is the root), sorted, extensions removed.
    std::vector<std::string> ListFolder(std::string_view folder);

    // Puts folder over the loads of type T from now on: a load of a path whose last part is <name>
    // reads "<folder>/<name>" instead when that exists (cached under both paths). An empty folder
    // takes the overlay away. What was loaded before keeps what it was given; a changed overlay
    // forgets the plain paths the old one answered for.
    template <class T>
    void SetOverlay(std::string folder) {
        SetOverlayErased(typeid(T), std::move(folder));
    }
    // The overlay folder of type T; empty when there is none.
    template <class T>
    const std::string& Overlay() const {
        return OverlayOf(typeid(T));
    }

    void ClearCache() { cache_.clear(); }
    // Paths of the cached assets of type T, sorted.
    template <class T>
    std::vector<std::string> CachedPaths() const {
        std::vector<std::string> paths;
        for (const auto& [key, value] : cache_)
            if (key.first == std::type_index(typeid(T))) paths.push_back(key.second);
        return paths;
    }
    // Forgets the cached asset of type T at path, so it is freed once its last user lets go and the
    // next Load reads the file again. Nothing happens when it is not cached.
    template <class T>
    void Unload(std::string_view path) {
        cache_.erase({std::type_index(typeid(T)), std::string(path)});
    }

    // Publishes every async load requested before this call, in request order.
    void Poll();
    size_t PendingCount() const { return pending_.size(); }

    static Resources* Current() { return current_; }
    static void SetCurrent(Resources* resources) { current_ = resources; }

private:
    using ErasedLoader = std::function<std::shared_ptr<void>(const std::string&, const std::string&)>;
    struct LoaderEntry {
        std::vector<std::string> extensions;
        ErasedLoader load;
        std::string typeName;
    };
    struct Request {
        std::string path;
        bool accepted = false;
        std::vector<std::string> extensions;  // a copy: the loader thread reads it
        std::string overlayPath;              // tried first when not empty
        FileRead read;
        std::function<void(Request&)> publish;
    };

    void RegisterErased(std::type_index type, std::vector<std::string> extensions, ErasedLoader loader);
    std::shared_ptr<void> LoadErased(std::type_index type, std::string_view path, IfMissing ifMissing);
    void SubmitErased(std::type_index type, std::string_view path, IfMissing ifMissing,
                      std::function<void(std::shared_ptr<void>)> finish);
    std::shared_ptr<void> Decode(std::type_index type, const LoaderEntry& loader, const std::string& path,
                                 FileRead& read, IfMissing ifMissing);
    std::optional<std::string> TextResult(std::string_view path, FileRead& read, IfMissing ifMissing);
    bool Accept(std::string_view path, bool folder) const;
    const LoaderEntry* FindLoader(std::type_index type, std::string_view path) const;
    void Submit(std::shared_ptr<Request> request);
    void SetOverlayErased(std::type_index type, std::string folder);
    const std::string& OverlayOf(std::type_index type) const;
    // "<overlay>/<last part of path>", or empty without an overlay or for a path inside it.
    std::string OverlayPath(std::type_index type, std::string_view path) const;
    // The asset read from overlayPath, cached under it and under path too.
    std::shared_ptr<void> DecodeOverlay(std::type_index type, const LoaderEntry& loader,
                                        const std::string& path, const std::string& overlayPath,
                                        FileRead& read, IfMissing ifMissing);

    std::filesystem::path root_;
    std::vector<std::string> textExtensions_{".json", ".txt", ".bytes", ""};
    std::map<std::type_index, LoaderEntry> loaders_;
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>> cache_;
    std::map<std::type_index, std::string> overlays_;
    // Plain paths cached as an overlay's object: they go when the overlay changes, so a later load
    // of the path reads whatever the new overlay (or none) gives.
    std::set<std::pair<std::type_index, std::string>> overlayAliases_;
    std::vector<std::shared_ptr<Request>> pending_;
    std::vector<std::shared_ptr<Request>> publishing_;
    bool polling_ = false;
    std::unique_ptr<LoaderThread> loader_;  // started by the first async load

    static inline Resources* current_ = nullptr;
};

}  // namespace engine
