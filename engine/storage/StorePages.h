#pragma once
// Records read straight from the pages of a store file that SQLite itself can no longer open or
// read: a damaged header or schema page leaves every record page intact, and the records on them
// carry their own checksums.
//
// Only rows shaped as the store writes them (text key, text or integer value, checksum) whose
// checksum matches are returned. The table whose root is page 2 (the first one the store creates)
// holds the current generation; rows found on other table pages go to `older`.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

struct PageRecords {
    using Value = std::variant<int64_t, std::string>;
    std::map<std::string, Value, std::less<>> current;
    std::map<std::string, Value, std::less<>> older;
};

// checksum(key, isText, valueBytes) is the store's record checksum.
PageRecords ReadStorePages(std::string_view file, int64_t (*checksum)(std::string_view key, bool isText,
                                                                      std::string_view valueBytes));

}  // namespace engine
