#pragma once
// Debug log with levels and one message callback.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogType { Log, Warning, Error, Exception, Assert };

struct LogEntry {
    LogType type = LogType::Log;
    std::string message;
    std::string stackTrace;  // one frame per line; empty when unknown
};

class Log {
public:
    using Callback = std::function<void(const LogEntry&)>;

    static void Info(std::string_view message);
    static void Warning(std::string_view message);
    static void Error(std::string_view message);
    // A recoverable failure: an exception record with a message, e.g. "LevelLoadFailure: 3".
    static void Exception(std::string_view message, std::string_view stackTrace = {});
    static void Write(LogType type, std::string_view message, std::string_view stackTrace = {});

    // The one message callback; replacing it drops the previous one. Empty clears it.
    static void SetCallback(Callback cb);
    // The callback now set (empty when none), so a listener can pass entries on to it.
    static Callback GetCallback();
    // Console echo (stderr) is on by default; tests and headless runs may quiet it.
    static void SetConsoleEcho(bool on);
    static void SetConsoleMinimum(LogType minimum);

    static const char* TypeName(LogType t);
};

// Collects every entry while alive, restoring the previous callback after. For tests and tools.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogEntry>& Entries() const { return entries_; }
    bool Contains(std::string_view text) const;
    bool Contains(LogType type, std::string_view text) const;
    int Count(LogType type) const;
    void Clear() { entries_.clear(); }

private:
    std::vector<LogEntry> entries_;
    Log::Callback previous_;
};

}  // namespace engine
