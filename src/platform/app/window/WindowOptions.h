// WindowOptions: how the window runs - size, fullscreen, the OpenGL profile, vsync, multisampling, the key
// bindings file, screenshots (PNG frames every N frames and on a script's request), a file
// of input events to replay into the window, a frame limit, the debug overlay and a dump of
// the game's state at the end - and the command-line options that set them.
#pragma once

#include <filesystem>
#include <string>

namespace CLI {
class App;
}

namespace ts {

struct WindowOptions {
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool gles = false;       // an OpenGL ES 3.0 context, as on a phone (else desktop 3.3 core, ES when that fails)
    bool vsync = true;       // without it (or where it cannot be had) the game's target frame rate caps the loop
    int msaa = 4;            // samples per pixel; 0 or 1: none
    bool msaaGiven = false;  // --msaa given: kept on a software rasterizer too (else none there)
    std::filesystem::path bindings;  // empty: $XDG_CONFIG_HOME/treadstorm/bindings.ini
    std::filesystem::path font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::filesystem::path screenshotDir;  // empty: ./screenshots (when a screenshot is asked for)
    int screenshotEvery = 0;              // 0: none but the script's
    std::filesystem::path events;         // a script of input events to replay (EventScript.h)
    long frames = -1;                     // quit after this many frames; -1: run until closed
    int maxFps = 0;                       // without vsync, at most this many frames a second; 0: the game's cap
    bool fixedStep = false;               // the game advances 1/60 s a frame, however long the frame took
    bool debugOverlay = false;            // start with the F3 overlay on
    bool stats = false;                   // print a line of frame timings when the window closes
    std::filesystem::path stateDump;      // write the game's state here (JSON) when the window closes
};

// --size WxH, --fullscreen, --gles, --no-vsync, --msaa N, --bindings FILE, --screenshot-dir DIR,
// --screenshot-every N, --events FILE, --window-frames N, --debug-overlay, --window-stats,
// --state-dump FILE, --max-fps N, --fixed-step.
void addWindowOptions(CLI::App& cli, WindowOptions& options);

// "" when the options can be used, otherwise what is wrong with them.
std::string checkWindowOptions(const WindowOptions& options);

}  // namespace ts
