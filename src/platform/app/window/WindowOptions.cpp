// WindowOptions on the command line.
#include "platform/app/window/WindowOptions.h"

#include <CLI/CLI.hpp>

#include <cctype>
#include <charconv>
#include <cstdio>
#include <functional>
#include <limits>

namespace ts {

namespace {

// An option taking a whole number from `lo` to `hi` in decimal digits, read whole: one past
// its type is refused, never cut to the type's largest, and "010" is ten, not eight.
template <class T>
CLI::Option* addWholeNumber(CLI::App& cli, const std::string& name, T& target, T lo, T hi, const std::string& help) {
    // The value is taken as a string so that the lambda sees the text exactly as typed and does
    // the conversion itself. The lambda runs when the command line is parsed, after this function
    // has returned: name, lo and hi are therefore copied, while target is held by reference and
    // must outlive the parse.
    auto* option = cli.add_option_function<std::string>(
        name,
        [&target, name, lo, hi](const std::string& text) {
            T v = 0;
            const char* end = text.data() + text.size();
            // from_chars skips no blanks and stops at the first character that is not part of the
            // number: "12x" leaves ptr on the x, so ptr != end refuses it. A minus sign is read,
            // so with lo at 0 "-1" becomes a number and fails on v < lo.
            auto [ptr, ec] = std::from_chars(text.data(), end, v);
            if (text.empty() || text[0] == '+' || ec != std::errc() || ptr != end || v < lo || v > hi)
                throw CLI::ValidationError(name, "must be a whole number from " + std::to_string(lo) + " to " +
                                                     std::to_string(hi) + ", not \"" + text + "\"");
            // Reached only when every check has passed, so a refused value leaves the default in
            // place.
            target = v;
        },
        help);
    option->type_name("N");
    option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);  // given twice, the last counts, as for the others
    return option;
}

}  // namespace

// The options keep references into o, which must stay alive until cli has parsed. An option that
// is not given leaves its field as it was.
void addWindowOptions(CLI::App& cli, WindowOptions& o) {
    auto* size = cli.add_option_function<std::string>(
        "--size",
        [&o](const std::string& s) {
            // Digits only, each side read whole: a number past an int is refused, never wrapped.
            std::size_t x = s.find_first_of("xX");
            int w = 0, h = 0;
            // Reads s[from, to) as one side. The leading digit is required because from_chars
            // would take a minus sign; from >= to catches an empty side, as in "1280x".
            auto side = [&](std::size_t from, std::size_t to, int& v) {
                if (from >= to || !std::isdigit(static_cast<unsigned char>(s[from]))) return false;
                auto [end, ec] = std::from_chars(s.data() + from, s.data() + to, v);
                return ec == std::errc() && end == s.data() + to;
            };
            // The npos test must come first: x + 1 would wrap to 0 and read the whole text as the
            // height.
            if (x == std::string::npos || !side(0, x, w) || !side(x + 1, s.size(), h)) {
                // True when both sides are nothing but digits, so the failure was a number too big
                // for an int: "99999999999x720" gets the message about the range, "12ax720" the
                // one about the form.
                bool digits = x != std::string::npos && x > 0 && x + 1 < s.size() &&
                              s.find_first_not_of("0123456789", 0) == x &&
                              s.find_first_not_of("0123456789", x + 1) == std::string::npos;
                throw CLI::ValidationError("--size",
                                           digits ? "each side must be between 64 and 16384 pixels, not " + s
                                                  : "expected WIDTHxHEIGHT, for example 1280x720, not \"" + s + "\"");
            }
            // Stored only once both sides are read. The range is not tested here: "10x10" gets
            // this far and is refused by checkWindowOptions.
            o.width = w;
            o.height = h;
        },
        "Window size in pixels, WIDTHxHEIGHT (default 1280x720)");
    size->type_name("WxH");
    cli.add_flag("--fullscreen", o.fullscreen, "Start in fullscreen (F11 or Alt+Enter toggles it)");
    cli.add_flag("--gles", o.gles,
                 "Draw on an OpenGL ES 3.0 context, as on a phone (without it: OpenGL 3.3 core, and ES 3.0 when that "
                 "cannot be had)");
    cli.add_flag_function(
        "--no-vsync", [&o](std::int64_t) { o.vsync = false; },
        "Do not wait for the display; the game's target frame rate caps the loop");
    // The default is also 4, so the value alone cannot tell "--msaa 4" from no option at all;
    // each() records that it was typed.
    addWholeNumber(cli, "--msaa", o.msaa, 0, 16,
                   "Multisampling: samples per pixel, 0 to 16 (0 for none; default 4, and none on a software "
                   "rasterizer such as llvmpipe, where it nearly doubles the frame time); where a display cannot "
                   "give as many, 4, then 2, then none")
        ->each([&o](const std::string&) { o.msaaGiven = true; });
    cli.add_option("--bindings", o.bindings, "Key bindings file (default: $XDG_CONFIG_HOME/treadstorm/bindings.ini)");
    cli.add_option("--screenshot-dir", o.screenshotDir, "Folder for screenshots (default ./screenshots)");
    addWholeNumber(cli, "--screenshot-every", o.screenshotEvery, 0, std::numeric_limits<int>::max(),
                   "Save a PNG every N frames (0: none)");
    cli.add_option("--events", o.events, "Replay the input events of this file into the window and play its steps");
    // 1L because the target and both bounds must deduce the same T, here long. The -1 that means
    // no limit cannot be typed, being below 1.
    addWholeNumber(cli, "--window-frames", o.frames, 1L, std::numeric_limits<long>::max(),
                   "Close the window after this many frames");
    addWholeNumber(cli, "--max-fps", o.maxFps, 0, 1000,
                   "Without vsync, at most this many frames a second (default: the game's own cap, if any)");
    cli.add_flag("--fixed-step", o.fixedStep,
                 "Advance the game 1/60 s a frame however long it took, so a scripted run repeats exactly on any "
                 "machine (the game's own frame-rate cap is ignored, --max-fps is not)");
    cli.add_flag("--debug-overlay", o.debugOverlay, "Start with the debug overlay (F3) on");
    cli.add_flag("--window-stats", o.stats, "Print frame timings and draw calls when the window closes");
    cli.add_option("--state-dump", o.stateDump,
                   "When the window closes, write the scene, stored settings and widgets' texts to this file (JSON)");
}

// Tests the values themselves, wherever they were set, and reports only the first that fails.
// Paths are not looked at.
std::string checkWindowOptions(const WindowOptions& o) {
    if (o.width < 64 || o.height < 64 || o.width > 16384 || o.height > 16384)
        return "the window size must be between 64 and 16384 pixels each way, not " + std::to_string(o.width) + "x" +
               std::to_string(o.height);
    if (o.msaa < 0 || o.msaa > 16) return "--msaa must be between 0 and 16, not " + std::to_string(o.msaa);
    if (o.screenshotEvery < 0) return "--screenshot-every must be 0 or more, not " + std::to_string(o.screenshotEvery);
    // -1 passes, as the default for no limit; 0 and anything below -1 do not.
    if (o.frames == 0 || o.frames < -1) return "--window-frames must be 1 or more";
    if (o.maxFps < 0 || o.maxFps > 1000) return "--max-fps must be between 0 and 1000, not " + std::to_string(o.maxFps);
    return "";
}

}  // namespace ts
