// Loading from a content folder built by each test: text, extensions, refused paths, async, typed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/resources/ResourcePath.h"
#include "engine/resources/Resources.h"

using namespace engine;
namespace fs = std::filesystem;
using IfMissing = Resources::IfMissing;

namespace {

// Exercises Resources against real folders on disk that are built for the test and removed
// afterwards. Write lays down the files, the fixture adds links that lead out of the content
// folder, and the tests load text, typed assets and listings by path. Synchronous loads answer at
// once, while asynchronous ones return an operation whose result is read after Poll.
// RegisterMaterials supplies a loader that counts its calls, which is how a cached result is told
// from a fresh one, and log captures show which failures are reported.
void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// <tmp>/content holds the resources; <tmp>/secret.txt lies outside and must never be read.
class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetConsoleEcho(false);
        // The process id and test name keep apart tests that run at the same time in separate
        // processes.
        base_ = fs::temp_directory_path() / ("brawnfire_resources_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that died before TearDown may have left this folder behind, and create_symlink
        // below throws if its link already exists.
        fs::remove_all(base_);
        root_ = base_ / "content";
        Write(root_ / "LevelTables/16.json", "{\"table\":16}");
        Write(root_ / "LevelTables/16.txt", "txt shadowed by json");
        Write(root_ / "Readme.txt", "read me");
        Write(root_ / "Notes/a.txt", "note a");
        // The length is given because the data holds a zero byte; without it the string would end
        // after the first byte.
        Write(root_ / "Data/blob.bytes", std::string("\x01\x00\x02", 3));
        Write(root_ / "Plain/noext", "no extension");
        Write(root_ / "Materials/Night/Ground.mat", "ground");
        Write(root_ / "Materials/Night/Sky.mat", "sky");
        Write(root_ / "Materials/Night/Sky.txt", "sky notes");
        Write(root_ / "Materials/Night/.hidden.mat", "hidden");
        Write(root_ / "Materials/Night/Deeper/Rock.mat", "rock");
        Write(root_ / "Broken/bad.mat", "BROKEN");
        Write(base_ / "secret.txt", "secret");
        // This link and the folder link below have ordinary names without any parent step, so only
        // resolving them shows that they lead outside.
        fs::create_symlink(base_ / "secret.txt", root_ / "Link.txt");
        fs::create_directory_symlink(base_, root_ / "Escape");
    }
    void TearDown() override {
        // remove_all deletes links without following them, so Escape, which points back at base_,
        // causes no loop.
        fs::remove_all(base_);
        Log::SetConsoleEcho(true);
    }
    fs::path base_, root_;
};

struct Material {
    std::string text;
};

// Registers a loader for Material that counts its calls and refuses "BROKEN" files.
void RegisterMaterials(Resources& res, int& calls, std::vector<std::string>* files = nullptr) {
    // calls is captured by reference and files as a pointer, so both must live as long as res may
    // call the loader.
    res.RegisterLoader<Material>(
        {".mat"}, [&calls, files](const std::string& path, const std::string& bytes) {
            // Counted before the content is looked at, so a refused file counts as well.
            ++calls;
            if (files) files->push_back(path);
            return bytes == "BROKEN" ? nullptr : std::make_shared<Material>(Material{bytes});
        });
}

}  // namespace

TEST_F(ResourcesTest, TextLoadsTryTheExtensionsInOrder) {
    Resources res(root_);
    struct Case {
        const char* path;
        std::optional<std::string> want;
    } cases[] = {
        {"LevelTables/16", "{\"table\":16}"},
        {"LevelTables/16.txt", "txt shadowed by json"},  // the path as given comes last
        {"Notes/a", "note a"},
        {"Data/blob", std::string("\x01\x00\x02", 3)},
        {"Plain/noext", "no extension"},
        {"Notes", std::nullopt},  // a folder is no resource
    };
    LogCapture capture;
    for (const Case& c : cases) EXPECT_EQ(res.LoadText(c.path), c.want) << c.path;
    EXPECT_TRUE(capture.Entries().empty());

    // With .txt as the only extension given, the same path now reaches the file that 16.json hid.
    res.SetTextExtensions({".txt"});
    EXPECT_EQ(res.LoadText("LevelTables/16"), "txt shadowed by json");
}

TEST_F(ResourcesTest, MissingResourceLogsOnlyWhenAsked) {
    Resources res(root_);
    int calls = 0;
    RegisterMaterials(res, calls);
    LogCapture capture;
    EXPECT_EQ(res.LoadText("LevelTables/99"), std::nullopt);
    EXPECT_EQ(res.Load<Material>("Materials/Night/Moon"), nullptr);
    EXPECT_TRUE(capture.Entries().empty());

    // The same two misses again with only the flag changed: an earlier quiet miss must not silence
    // the log.
    EXPECT_EQ(res.LoadText("LevelTables/99", IfMissing::LogError), std::nullopt);
    EXPECT_EQ(res.Load<Material>("Materials/Night/Moon", IfMissing::LogError), nullptr);
    EXPECT_TRUE(capture.Contains(LogType::Error, "LevelTables/99"));
    EXPECT_TRUE(capture.Contains(LogType::Error, "Materials/Night/Moon"));
}

TEST_F(ResourcesTest, PathsThatCouldLeaveTheContentFolderAreRefusedAndLogged) {
    Resources res(root_);
    int calls = 0;
    RegisterMaterials(res, calls);
    const std::string secretPath = (base_ / "secret").string();
    // The zero byte case is 12 characters long: 7 for Notes/a, 1 for the zero and 4 for .txt. A C
    // file call would stop reading the name at the zero.
    const std::string cases[] = {
        secretPath,     // absolute
        "/etc/passwd",  // absolute
        "../secret",    // up and out
        "Notes/../../secret", "Notes/..",  "Notes\\..\\..\\secret", std::string("Notes/a\0.txt", 12), "",
        "Notes//a",           "./Notes/a",
    };
    for (const std::string& path : cases) {
        SCOPED_TRACE(PrintablePath(path));
        LogCapture capture;
        EXPECT_EQ(res.LoadText(path, IfMissing::Quiet), std::nullopt);
        EXPECT_EQ(res.Load<Material>(path, IfMissing::Quiet), nullptr);
        auto op = res.LoadTextAsync(path);
        res.Poll();
        // A refused request must still finish, with an empty result, or its caller would wait
        // forever.
        ASSERT_TRUE(op->IsDone());
        EXPECT_EQ(op->Result(), std::nullopt);
        // One error for each of the three calls, though none asked for LogError: a refused path is
        // reported even where a missing file would stay quiet.
        EXPECT_EQ(capture.Count(LogType::Error), 3);
        EXPECT_TRUE(capture.Contains(LogType::Error, "refused"));
    }
    EXPECT_EQ(calls, 0);
    for (const char* folder : {"..", "/", "Materials/../.."}) {
        LogCapture capture;
        EXPECT_TRUE(res.ListFolder(folder).empty()) << folder;
        EXPECT_TRUE(capture.Contains(LogType::Error, "refused")) << folder;
    }
}

TEST_F(ResourcesTest, LinksLeadingOutsideTheContentFolderAreNotFollowed) {
    Resources res(root_);
    LogCapture capture;
    EXPECT_EQ(res.LoadText("Link"), std::nullopt);
    EXPECT_EQ(res.LoadText("Escape/secret"), std::nullopt);
    EXPECT_TRUE(res.ListFolder("Escape").empty());
    EXPECT_TRUE(capture.Contains(LogType::Error, "outside the content folder"));
}

TEST_F(ResourcesTest, AsyncLoadsBecomeVisibleOnlyInPollInRequestOrder) {
    Resources res(root_);
    int calls = 0;
    std::vector<std::string> files;
    RegisterMaterials(res, calls, &files);
    auto table = res.LoadTextAsync("LevelTables/16");
    auto missing = res.LoadTextAsync("LevelTables/99", IfMissing::LogError);
    auto sky = res.LoadAsync<Material>("Materials/Night/Sky");
    auto ground = res.LoadAsync<Material>("Materials/Night/Ground");
    EXPECT_EQ(res.PendingCount(), 4u);

    // However long the loader thread has had, nothing is published before Poll.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(table->IsDone() || missing->IsDone() || sky->IsDone() || ground->IsDone());
    EXPECT_EQ(calls, 0);  // loaders run on the main thread, inside Poll

    // The capture starts only here, so the error found below was logged during or after Poll, not
    // at the request.
    LogCapture capture;
    res.Poll();
    ASSERT_TRUE(table->IsDone() && missing->IsDone() && sky->IsDone() && ground->IsDone());
    EXPECT_EQ(table->Result(), "{\"table\":16}");
    EXPECT_EQ(missing->Result(), std::nullopt);
    EXPECT_TRUE(capture.Contains(LogType::Error, "LevelTables/99"));
    ASSERT_NE(sky->Result(), nullptr);
    EXPECT_EQ(sky->Result()->text, "sky");
    // Sky was requested before Ground, the reverse of alphabetical order, so sorted results would
    // fail here.
    EXPECT_EQ(files, (std::vector<std::string>{"Materials/Night/Sky.mat", "Materials/Night/Ground.mat"}));
    EXPECT_EQ(res.PendingCount(), 0u);

    // Published loads are cached like synchronous ones.
    EXPECT_EQ(res.Load<Material>("Materials/Night/Sky"), sky->Result());
    // Still the two calls made in Poll, so the load above came from the cache.
    EXPECT_EQ(calls, 2);
}

TEST_F(ResourcesTest, TypedLoadsAreCachedByPathAndTypeAndFailuresNameTheFile) {
    Resources res(root_);
    int calls = 0;
    RegisterMaterials(res, calls);
    struct Other {
        std::string text;
    };
    // .txt comes before .mat, so the path that gives Sky.mat as a Material gives Sky.txt as an
    // Other.
    res.RegisterLoader<Other>({".txt", ".mat"}, [](const std::string&, const std::string& b) {
        return std::make_shared<Other>(Other{b});
    });

    std::shared_ptr<Material> sky = res.Load<Material>("Materials/Night/Sky");
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->text, "sky");
    EXPECT_EQ(res.Load<Material>("Materials/Night/Sky"), sky);
    EXPECT_EQ(calls, 1);
    std::shared_ptr<Other> other = res.Load<Other>("Materials/Night/Sky");  // same path, other type
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->text, "sky notes");

    auto cachedAsync = res.LoadAsync<Material>("Materials/Night/Sky");
    res.Poll();
    EXPECT_EQ(cachedAsync->Result(), sky);
    EXPECT_EQ(calls, 1);

    LogCapture capture;
    EXPECT_EQ(res.Load<Material>("Broken/bad"), nullptr);
    EXPECT_TRUE(capture.Contains(LogType::Error, "Broken/bad.mat"));
    // This second registration must take effect for Other, and the exception must end as a null
    // result and a log entry instead of leaving Load.
    res.RegisterLoader<Other>({".mat"}, [](const std::string&, const std::string&) -> std::shared_ptr<Other> {
        throw std::runtime_error("unexpected token");
    });
    EXPECT_EQ(res.Load<Other>("Broken/bad"), nullptr);
    EXPECT_TRUE(capture.Contains(LogType::Error, "unexpected token"));
    struct Unregistered {};
    EXPECT_EQ(res.Load<Unregistered>("Materials/Night/Sky"), nullptr);
    EXPECT_TRUE(capture.Contains(LogType::Error, "no loader registered"));

    res.ClearCache();
    // sky still holds the old object, so a new one cannot reuse its address and the inequality
    // proves a fresh load.
    EXPECT_NE(res.Load<Material>("Materials/Night/Sky"), sky);
}

TEST_F(ResourcesTest, ListFolderAndLoadAll) {
    Resources res(root_);
    int calls = 0;
    RegisterMaterials(res, calls);
    // Four files and a folder lie here but two names come back: Sky.mat and Sky.txt share one,
    // .hidden.mat is left out and Deeper is not entered.
    EXPECT_EQ(res.ListFolder("Materials/Night"),
              (std::vector<std::string>{"Materials/Night/Ground", "Materials/Night/Sky"}));
    EXPECT_EQ(res.ListFolder("Materials/Night/"), res.ListFolder("Materials/Night"));
    EXPECT_TRUE(res.ListFolder("Materials/Nowhere").empty());
    std::vector<std::shared_ptr<Material>> all = res.LoadAll<Material>("Materials/Night");
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->text, "ground");
    EXPECT_EQ(all[1]->text, "sky");
    EXPECT_EQ(res.ListFolder(""), (std::vector<std::string>{"Readme"}));  // files only, none leading out
}

TEST_F(ResourcesTest, PendingLoadsEndEmptyWhenResourcesGoAway) {
    // Declared outside the block so that the operation outlives res and can be read afterwards.
    std::shared_ptr<AsyncResult<std::optional<std::string>>> op;
    {
        Resources res(root_);
        Resources::SetCurrent(&res);
        op = res.LoadTextAsync("LevelTables/16");
        EXPECT_EQ(Resources::Current(), &res);
    }
    // Had the pointer not been cleared with res, Current would now dangle.
    EXPECT_EQ(Resources::Current(), nullptr);
    // Poll was never called, so the end of res itself must finish the operation, empty even though
    // the file exists.
    ASSERT_TRUE(op->IsDone());
    EXPECT_EQ(op->Result(), std::nullopt);
}

TEST_F(ResourcesTest, MissingContentFolderWarnsAndFindsNothing) {
    // Declared before res because the warning is logged while res is constructed.
    LogCapture capture;
    Resources res(base_ / "nowhere");
    EXPECT_TRUE(capture.Contains(LogType::Warning, "content folder not found"));
    EXPECT_EQ(res.LoadText("LevelTables/16"), std::nullopt);
    EXPECT_TRUE(res.ListFolder("").empty());
}

TEST(ResourcesUnload, ForgetsOnlyThatAssetAndReloadsFresh) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("brawnfire-unload-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // res reads them.
    std::ofstream(dir / "a.txt") << "one";
    std::ofstream(dir / "b.txt") << "two";
    {
        engine::Resources res(dir);
        res.RegisterLoader<std::string>({".txt"}, [](const std::string&, const std::string& bytes) {
            return std::make_shared<std::string>(bytes);
        });
        std::shared_ptr<std::string> a = res.Load<std::string>("a");
        std::shared_ptr<std::string> b = res.Load<std::string>("b");
        // Watches the object without keeping it alive, to show whether the cache still holds it
        // after Unload.
        std::weak_ptr<std::string> weakA = a;
        res.Unload<std::string>("a");
        // The caller's own pointer keeps the asset alive past Unload; it must go too before the
        // object can expire.
        a.reset();
        EXPECT_TRUE(weakA.expired());
        EXPECT_EQ(res.Load<std::string>("b"), b);  // still cached
        std::shared_ptr<std::string> again = res.Load<std::string>("a");
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(*again, "one");
        // Unloading a path that is not in the cache must pass without an exception.
        res.Unload<std::string>("never-loaded");
    }
    fs::remove_all(dir);
}

// A variant overlay: a typed load of ".../<name>" takes "<overlay>/<name>" when that exists, as one
// object for both paths, sync and async alike; other types and names it lacks read as before.
TEST_F(ResourcesTest, AnOverlayFolderAnswersForEveryPathEndingInANameItHolds) {
    Write(root_ / "Levels/Materials/Ground.mat", "plain ground");
    Write(root_ / "Levels/Materials/Grass.mat", "plain grass");
    Write(root_ / "Levels/Ground.txt", "text is never overlaid");
    Resources res(root_);
    int calls = 0;
    RegisterMaterials(res, calls);
    std::shared_ptr<Material> before = res.Load<Material>("Levels/Materials/Grass");
    res.SetOverlay<Material>("Materials/Night/");
    EXPECT_EQ(res.Overlay<Material>(), "Materials/Night");

    struct Case {
        const char* path;
        const char* want;
    } cases[] = {
        {"Levels/Materials/Ground", "ground"},      // the overlay's file
        {"Props/Ground", "ground"},                 // from any folder
        {"Materials/Night/Sky", "sky"},             // a path inside the overlay itself
        {"Levels/Materials/Grass", "plain grass"},  // loaded before: kept
    };
    for (const Case& c : cases) {
        std::shared_ptr<Material> m = res.Load<Material>(c.path);
        ASSERT_NE(m, nullptr) << c.path;
        EXPECT_EQ(m->text, c.want) << c.path;
    }
    EXPECT_EQ(res.Load<Material>("Levels/Materials/Ground"), res.Load<Material>("Materials/Night/Ground"));
    EXPECT_EQ(res.Load<Material>("Levels/Materials/Grass"), before);
    EXPECT_EQ(res.LoadText("Levels/Ground"), "text is never overlaid");

    auto op = res.LoadAsync<Material>("Other/Sky");
    res.Poll();
    ASSERT_TRUE(op->IsDone());
    EXPECT_EQ(op->Result(), res.Load<Material>("Materials/Night/Sky"));

    // Taking the overlay away forgets the plain paths it answered for, and only those.
    res.SetOverlay<Material>("");
    EXPECT_EQ(res.Overlay<Material>(), "");
    EXPECT_EQ(res.Load<Material>("Levels/Materials/Ground")->text, "plain ground");
    EXPECT_EQ(res.Load<Material>("Levels/Materials/Grass"), before);
}
