/*
 * Sends each log entry to stderr and to a single callback, under one lock that also guards the
 * settings. The named level functions all go through Write. LogCapture works by taking over the
 * callback slot while it lives and putting the old callback back afterwards.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <mutex>

namespace engine {

namespace {
// Logging may come from the worker thread (a failing job), so the sinks are guarded.
std::recursive_mutex& Mutex() {
    static std::recursive_mutex m;
    return m;
}
Log::Callback& CallbackSlot() {
    static Log::Callback cb;
    return cb;
}
bool g_echo = true;
LogType g_minimum = LogType::Log;

// Error, Exception and Assert share the top rank, so a console minimum of any of them shows all
// three.
int Rank(LogType t) {
    switch (t) {
        case LogType::Log:
            return 0;
        case LogType::Warning:
            return 1;
        default:
            return 2;
    }
}
}  // namespace

const char* Log::TypeName(LogType t) {
    switch (t) {
        case LogType::Log:
            return "Log";
        case LogType::Warning:
            return "Warning";
        case LogType::Error:
            return "Error";
        case LogType::Exception:
            return "Exception";
        case LogType::Assert:
            return "Assert";
    }
    return "Log";
}

void Log::Write(LogType type, std::string_view message, std::string_view stackTrace) {
    std::lock_guard lock(Mutex());
    // The echo switch and minimum affect only the console; the callback below still gets every
    // entry.
    if (g_echo && Rank(type) >= Rank(g_minimum)) {
        std::fprintf(stderr, "[%s] %.*s\n", TypeName(type), static_cast<int>(message.size()), message.data());
    }
    // Calling a copy keeps the running function alive if the slot is reassigned during the call.
    Callback cb = CallbackSlot();  // a callback may replace itself
    if (cb) cb(LogEntry{type, std::string(message), std::string(stackTrace)});
}

void Log::Info(std::string_view m) {
    Write(LogType::Log, m);
}
void Log::Warning(std::string_view m) {
    Write(LogType::Warning, m);
}
void Log::Error(std::string_view m) {
    Write(LogType::Error, m);
}
void Log::Exception(std::string_view m, std::string_view trace) {
    Write(LogType::Exception, m, trace);
}

void Log::SetCallback(Callback cb) {
    std::lock_guard lock(Mutex());
    CallbackSlot() = std::move(cb);
}
Log::Callback Log::GetCallback() {
    std::lock_guard lock(Mutex());
    return CallbackSlot();
}
void Log::SetConsoleEcho(bool on) {
    std::lock_guard lock(Mutex());
    g_echo = on;
}
void Log::SetConsoleMinimum(LogType minimum) {
    std::lock_guard lock(Mutex());
    g_minimum = minimum;
}

LogCapture::LogCapture() {
    std::lock_guard lock(Mutex());
    previous_ = CallbackSlot();
    // The previous callback gets nothing while the capture is active. The lambda holds this
    // object's address, so captures that overlap must end in reverse order, or a restored callback
    // could point at a destroyed one.
    CallbackSlot() = [this](const LogEntry& e) { entries_.push_back(e); };
}
LogCapture::~LogCapture() {
    // Taking the lock waits for a Write in progress on another thread, so its callback is finished
    // before the entries are destroyed.
    std::lock_guard lock(Mutex());
    CallbackSlot() = std::move(previous_);
}
bool LogCapture::Contains(std::string_view text) const {
    for (auto& e : entries_)
        if (e.message.find(text) != std::string::npos) return true;
    return false;
}
bool LogCapture::Contains(LogType type, std::string_view text) const {
    for (auto& e : entries_)
        if (e.type == type && e.message.find(text) != std::string::npos) return true;
    return false;
}
int LogCapture::Count(LogType type) const {
    int n = 0;
    // The comparison adds 1 for a match and 0 otherwise; types match exactly, not by rank.
    for (auto& e : entries_) n += e.type == type;
    return n;
}

}  // namespace engine
