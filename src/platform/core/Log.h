// The engine log: exact lines, written to stderr in the game and captured in tests and
// scenarios. Every line is kept in order so that readers (the scenario runner's `log`
// steps, tests) can look at what was written since they last looked.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace ts {

class Log {
public:
    void write(const std::string& line);
    // Lines go to stderr as well as into the capture (the game's default).
    void setEcho(bool echo) { echo_ = echo; }
    bool echo() const { return echo_; }
    // Captured lines, oldest first; `since` is an index returned by size().
    const std::vector<std::string>& lines() const { return lines_; }
    std::size_t size() const { return lines_.size() + dropped_; }
    std::vector<std::string> since(std::size_t mark) const;
    bool contains(const std::string& line) const;
    void clear() { dropped_ += lines_.size(); lines_.clear(); }
    // Extra listener, for example a terminal progress display.
    void setSink(std::function<void(const std::string&)> sink) { sink_ = std::move(sink); }

private:
    std::vector<std::string> lines_;
    std::size_t dropped_ = 0;
    bool echo_ = false;
    std::function<void(const std::string&)> sink_;
};

}  // namespace ts
