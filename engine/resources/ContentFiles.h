#pragma once
// File access below the content folder. Pure functions of their arguments: safe on the loader thread.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct FileRead {
    enum class Status { Found, Missing, Outside, Error };
    Status status = Status::Missing;
    std::string file;   // content-relative name found (or failing), e.g. "Levels/3.json"
    std::string bytes;  // the whole file when found
    std::string error;  // why reading failed
};

// Tries path + each extension in order and reads the first regular file. A file that resolves
// (through links) outside root is not read. path must have passed CheckResourcePath; root must be
// canonical.
FileRead ReadFirst(const std::filesystem::path& root, std::string_view path,
                   const std::vector<std::string>& extensions);

// Resource paths (folder + "/" + name without extension) of the regular files directly in the
// folder, sorted, without duplicates; hidden files and subfolders left out. Empty when missing.
std::vector<std::string> ListFiles(const std::filesystem::path& root, std::string_view folder);

// True when p names root itself or something inside it (both canonical).
bool InsideRoot(const std::filesystem::path& root, const std::filesystem::path& p);

}  // namespace engine
