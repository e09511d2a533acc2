// The engine log, its capture and where its lines are copied.
#include "platform/core/Log.h"

#include "platform/core/LogFile.h"

#include <algorithm>
#include <cstdio>

namespace ts {

void Log::write(LogLevel level, const std::string& line) {
    // Long runs (automated play) would grow without bound; keep the newest half.
    if (lines_.size() >= 200000) {
        std::size_t drop = lines_.size() / 2;
        lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(drop));
        dropped_ += drop;
    }
    lines_.push_back(line);
    if (file_) file_->write(line);
    if (echo_ == LogEcho::Everything || (echo_ == LogEcho::Problems && level != LogLevel::Info)) {
        std::fwrite(echoPrefix_.data(), 1, echoPrefix_.size(), stderr);
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
    }
    if (sink_) sink_(line);
}

std::vector<std::string> Log::since(std::size_t mark) const {
    std::size_t start = mark > dropped_ ? mark - dropped_ : 0;
    if (start >= lines_.size()) return {};
    return {lines_.begin() + static_cast<std::ptrdiff_t>(start), lines_.end()};
}

bool Log::contains(const std::string& line) const {
    return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
}

}  // namespace ts
