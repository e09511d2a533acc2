// WindowOptions on the command line.
#include "platform/app/window/WindowOptions.h"

#include <CLI/CLI.hpp>

#include <cstdio>

namespace ts {

void addWindowOptions(CLI::App& cli, WindowOptions& o) {
    auto* size = cli.add_option_function<std::string>(
        "--size",
        [&o](const std::string& s) {
            int w = 0, h = 0;
            char x = 0, extra = 0;
            if (std::sscanf(s.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X'))
                throw CLI::ValidationError("--size", "expected WIDTHxHEIGHT, for example 1280x720, not " + s);
            o.width = w;
            o.height = h;
        },
        "Window size in pixels, WIDTHxHEIGHT (default 1280x720)");
    size->type_name("WxH");
    cli.add_flag("--fullscreen", o.fullscreen, "Start in fullscreen (F11 or Alt+Enter toggles it)");
    cli.add_flag("--gles", o.gles,
                 "Draw on an OpenGL ES 3.0 context, as on a phone (without it: OpenGL 3.3 core, and ES 3.0 when that "
                 "cannot be had)");
    cli.add_flag_function("--no-vsync", [&o](std::int64_t) { o.vsync = false; },
                          "Do not wait for the display; the game's target frame rate caps the loop");
    cli.add_option("--msaa", o.msaa,
                   "Multisampling: samples per pixel (0 for none; default 4, and none on a software rasterizer such "
                   "as llvmpipe, where it nearly doubles the frame time)")
        ->each([&o](const std::string&) { o.msaaGiven = true; });
    cli.add_option("--bindings", o.bindings, "Key bindings file (default: $XDG_CONFIG_HOME/treadstorm/bindings.ini)");
    cli.add_option("--screenshot-dir", o.screenshotDir, "Folder for screenshots (default ./screenshots)");
    cli.add_option("--screenshot-every", o.screenshotEvery, "Save a PNG every N frames (0: none)");
    cli.add_option("--events", o.events, "Replay the input events of this file into the window and play its steps");
    cli.add_option("--window-frames", o.frames, "Close the window after this many frames");
    cli.add_option("--max-fps", o.maxFps,
                   "Without vsync, at most this many frames a second (default: the game's own cap, if any)");
    cli.add_flag("--fixed-step", o.fixedStep,
                 "Advance the game 1/60 s a frame however long it took, so a scripted run repeats exactly on any "
                 "machine (the game's own frame-rate cap is ignored, --max-fps is not)");
    cli.add_flag("--debug-overlay", o.debugOverlay, "Start with the debug overlay (F3) on");
    cli.add_flag("--window-stats", o.stats, "Print frame timings and draw calls when the window closes");
    cli.add_option("--state-dump", o.stateDump,
                   "When the window closes, write the scene, stored settings and widgets' texts to this file (JSON)");
}

std::string checkWindowOptions(const WindowOptions& o) {
    if (o.width < 64 || o.height < 64 || o.width > 16384 || o.height > 16384)
        return "the window size must be between 64 and 16384 pixels each way, not " + std::to_string(o.width) + "x" +
               std::to_string(o.height);
    if (o.msaa < 0 || o.msaa > 16) return "--msaa must be between 0 and 16, not " + std::to_string(o.msaa);
    if (o.screenshotEvery < 0) return "--screenshot-every must be 0 or more, not " + std::to_string(o.screenshotEvery);
    if (o.frames == 0 || o.frames < -1) return "--window-frames must be 1 or more";
    if (o.maxFps < 0 || o.maxFps > 1000) return "--max-fps must be between 0 and 1000, not " + std::to_string(o.maxFps);
    return "";
}

}  // namespace ts
