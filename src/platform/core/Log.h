// The engine log: exact lines, each with a level, kept in order in memory so that readers
// (the scenario runner's `log` steps, tests) can look at what was written since they last
// looked. In the game the lines also go to a log file (LogFile), and warnings and errors, or
// every line, to stderr.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ts {

class LogFile;

enum class LogLevel { Info, Warning, Error };

// Which lines are copied to stderr as they are written.
enum class LogEcho { Nothing, Problems, Everything };

class Log {
public:
    void write(const std::string& line) { write(LogLevel::Info, line); }
    // Something the player or a developer should see: store trouble, bad bindings, broken data.
    void warning(const std::string& line) { write(LogLevel::Warning, line); }
    void error(const std::string& line) { write(LogLevel::Error, line); }
    void write(LogLevel level, const std::string& line);

    void setEcho(LogEcho echo) { echo_ = echo; }
    // true: every line (the old default of the game); false: none.
    void setEcho(bool every) { echo_ = every ? LogEcho::Everything : LogEcho::Nothing; }
    LogEcho echo() const { return echo_; }
    // Put before every echoed line (the program's name, so the terminal says whose line it is).
    void setEchoPrefix(std::string prefix) { echoPrefix_ = std::move(prefix); }
    // Every line also goes to this file from now on (nullptr: none).
    void setFile(std::shared_ptr<LogFile> file) { file_ = std::move(file); }
    const LogFile* file() const { return file_.get(); }

    // Captured lines, oldest first; `since` is an index returned by size().
    const std::vector<std::string>& lines() const { return lines_; }
    std::size_t size() const { return lines_.size() + dropped_; }
    std::vector<std::string> since(std::size_t mark) const;
    bool contains(const std::string& line) const;
    void clear() {
        dropped_ += lines_.size();
        lines_.clear();
    }
    // Extra listener, for example a terminal progress display.
    void setSink(std::function<void(const std::string&)> sink) { sink_ = std::move(sink); }

private:
    std::vector<std::string> lines_;
    std::size_t dropped_ = 0;
    LogEcho echo_ = LogEcho::Nothing;
    std::string echoPrefix_;
    std::shared_ptr<LogFile> file_;
    std::function<void(const std::string&)> sink_;
};

}  // namespace ts
