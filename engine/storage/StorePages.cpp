#include "engine/storage/StorePages.h"

#include <cstring>
#include <optional>
#include <set>
#include <vector>

namespace engine {

namespace {

constexpr uint8_t kInteriorTable = 0x05;
constexpr uint8_t kLeafTable = 0x0D;

uint32_t Be(std::string_view b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
    return v;
}

// A SQLite varint at b[at]; nothing when it runs past end.
std::optional<uint64_t> Varint(std::string_view b, size_t& at, size_t end) {
    uint64_t v = 0;
    for (int i = 0; i < 9; ++i) {
        if (at >= end) return std::nullopt;
        uint8_t c = static_cast<uint8_t>(b[at++]);
        if (i == 8) return (v << 8) | c;
        v = (v << 7) | (c & 0x7f);
        if (!(c & 0x80)) return v;
    }
    return v;
}

class Pages {
public:
    Pages(std::string_view file, uint32_t pageSize, uint32_t reserved)
        : file_(file), size_(pageSize), usable_(pageSize - reserved), count_(file.size() / pageSize) {}

    size_t Count() const { return count_; }
    // The bytes of page n (1-based); empty when out of range.
    std::string_view Page(uint64_t n) const {
        if (n < 1 || n > count_) return {};
        return file_.substr((n - 1) * size_, size_);
    }
    uint8_t Type(uint64_t n) const {
        std::string_view p = Page(n);
        size_t header = n == 1 ? 100 : 0;
        return p.size() > header ? static_cast<uint8_t>(p[header]) : 0;
    }

    // Children of an interior table page.
    std::vector<uint32_t> Children(uint64_t n) const {
        std::vector<uint32_t> out;
        std::string_view p = Page(n);
        size_t h = n == 1 ? 100 : 0;
        if (p.size() < h + 12 || static_cast<uint8_t>(p[h]) != kInteriorTable) return out;
        uint32_t cells = Be(p, h + 3, 2);
        for (uint32_t i = 0; i < cells; ++i) {
            size_t ptr = h + 12 + 2 * i;
            if (ptr + 2 > p.size()) break;
            uint32_t at = Be(p, ptr, 2);
            if (at + 4 > p.size()) continue;
            out.push_back(Be(p, at, 4));
        }
        out.push_back(Be(p, h + 8, 4));
        return out;
    }

    // Every whole payload of a leaf table page (overflow chains followed).
    std::vector<std::string> Payloads(uint64_t n) const {
        std::vector<std::string> out;
        std::string_view p = Page(n);
        size_t h = n == 1 ? 100 : 0;
        if (p.size() < h + 8 || static_cast<uint8_t>(p[h]) != kLeafTable) return out;
        const size_t end = std::min<size_t>(p.size(), usable_);
        uint32_t cells = Be(p, h + 3, 2);
        for (uint32_t i = 0; i < cells; ++i) {
            size_t ptr = h + 8 + 2 * i;
            if (ptr + 2 > end) break;
            size_t at = Be(p, ptr, 2);
            auto total = Varint(p, at, end);
            if (!total || !Varint(p, at, end) || *total > file_.size()) continue;
            const uint64_t x = usable_ - 35;
            uint64_t local = *total;
            if (*total > x) {
                const uint64_t m = ((usable_ - 12) * 32 / 255) - 23;
                const uint64_t k = m + ((*total - m) % (usable_ - 4));
                local = k <= x ? k : m;
            }
            if (at + local > end) continue;
            std::string payload(p.substr(at, local));
            if (local < *total) {
                if (at + local + 4 > end) continue;
                uint64_t next = Be(p, at + local, 4);
                std::set<uint64_t> seen;
                while (payload.size() < *total && next != 0 && seen.insert(next).second) {
                    std::string_view o = Page(next);
                    if (o.size() < 4 || usable_ <= 4) break;
                    size_t take = std::min<uint64_t>(usable_ - 4, *total - payload.size());
                    payload.append(o.substr(4, take));
                    next = Be(o, 0, 4);
                }
                if (payload.size() != *total) continue;
            }
            out.push_back(std::move(payload));
        }
        return out;
    }

    std::set<uint64_t> Freelist() const {
        std::set<uint64_t> free;
        if (file_.size() < 100) return free;
        uint64_t trunk = Be(file_, 32, 4);
        while (trunk != 0 && free.insert(trunk).second) {
            std::string_view t = Page(trunk);
            if (t.size() < 8) break;
            uint32_t leaves = Be(t, 4, 4);
            for (uint32_t i = 0; i < leaves && 8 + 4 * i + 4 <= t.size(); ++i)
                free.insert(Be(t, 8 + 4 * i, 4));
            trunk = Be(t, 0, 4);
        }
        return free;
    }

private:
    std::string_view file_;
    uint64_t size_;
    uint64_t usable_;
    size_t count_;
};

// One row as the store writes it: (key text, value text or integer, checksum integer).
bool ParseRow(std::string_view r, std::string& key, PageRecords::Value& value, bool& isText,
              std::string& valueBytes, int64_t& checksum) {
    size_t at = 0;
    auto headerSize = Varint(r, at, r.size());
    if (!headerSize || *headerSize > r.size()) return false;
    std::vector<uint64_t> types;
    while (at < *headerSize) {
        auto t = Varint(r, at, *headerSize);
        if (!t) return false;
        types.push_back(*t);
    }
    if (types.size() != 3) return false;
    size_t body = *headerSize;
    auto intBytes = [](uint64_t t) -> int {
        static constexpr int sizes[] = {0, 1, 2, 3, 4, 6, 8};
        return t >= 1 && t <= 6 ? sizes[t] : (t == 8 || t == 9 ? 0 : -1);
    };
    auto readInt = [&](uint64_t t, int64_t& out) {
        int n = intBytes(t);
        if (n < 0 || t == 0 || body + n > r.size()) return false;
        if (t == 8 || t == 9) {
            out = t == 9;
            return true;
        }
        uint64_t v = static_cast<uint8_t>(r[body]) & 0x80 ? ~uint64_t{0} : 0;
        for (int i = 0; i < n; ++i) v = (v << 8) | static_cast<uint8_t>(r[body + i]);
        out = static_cast<int64_t>(v);
        body += n;
        return true;
    };
    auto readText = [&](uint64_t t, std::string& out) {
        if (t < 13 || t % 2 == 0) return false;
        uint64_t n = (t - 13) / 2;
        if (body + n > r.size()) return false;
        out.assign(r.substr(body, n));
        body += n;
        return true;
    };
    if (!readText(types[0], key)) return false;
    if (types[1] >= 13 && types[1] % 2 == 1) {
        std::string text;
        if (!readText(types[1], text)) return false;
        valueBytes = text;
        value = std::move(text);
        isText = true;
    } else {
        int64_t i = 0;
        if (!readInt(types[1], i)) return false;
        valueBytes = std::to_string(i);
        value = i;
        isText = false;
    }
    return readInt(types[2], checksum);
}

PageRecords ReadWith(std::string_view file, uint32_t pageSize, uint32_t reserved,
                     int64_t (*checksum)(std::string_view, bool, std::string_view), size_t& found) {
    PageRecords out;
    found = 0;
    Pages pages(file, pageSize, reserved);
    if (pages.Count() < 2) return out;
    const std::set<uint64_t> free = pages.Freelist();

    auto take = [&](uint64_t n, std::map<std::string, PageRecords::Value, std::less<>>& into) {
        for (const std::string& payload : pages.Payloads(n)) {
            std::string key, bytes;
            PageRecords::Value value;
            bool isText = false;
            int64_t sum = 0;
            if (!ParseRow(payload, key, value, isText, bytes, sum) || sum != checksum(key, isText, bytes))
                continue;
            into.insert_or_assign(std::move(key), std::move(value));
            ++found;
        }
    };

    // The current generation: the tree under page 2.
    std::set<uint64_t> visited;
    std::vector<uint64_t> stack{2};
    while (!stack.empty()) {
        uint64_t n = stack.back();
        stack.pop_back();
        if (n < 2 || n > pages.Count() || !visited.insert(n).second) continue;
        uint8_t type = pages.Type(n);
        if (type == kInteriorTable) {
            for (uint32_t child : pages.Children(n)) stack.push_back(child);
        } else if (type == kLeafTable) {
            take(n, out.current);
        }
    }
    for (uint64_t n = 2; n <= pages.Count(); ++n)
        if (!visited.count(n) && !free.count(n) && pages.Type(n) == kLeafTable) take(n, out.older);
    return out;
}

}  // namespace

PageRecords ReadStorePages(std::string_view file, int64_t (*checksum)(std::string_view key, bool isText,
                                                                      std::string_view valueBytes)) {
    uint32_t headerSize = file.size() >= 100 ? Be(file, 16, 2) : 0;
    if (headerSize == 1) headerSize = 65536;
    const bool valid = headerSize >= 512 && headerSize <= 65536 && (headerSize & (headerSize - 1)) == 0;
    uint32_t reserved = file.size() >= 100 ? static_cast<uint8_t>(file[20]) : 0;
    // The header may be the damaged part: then the store's usual page size, with nothing reserved.
    size_t found = 0;
    if (valid && reserved < headerSize / 2) {
        PageRecords records = ReadWith(file, headerSize, reserved, checksum, found);
        if (found > 0 || headerSize == 4096) return records;
    }
    return ReadWith(file, 4096, 0, checksum, found);
}

}  // namespace engine
