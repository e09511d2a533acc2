// The window loop. SDL, the context, the renderer and the widget layer are owned by one
// WindowApp whose destructor takes them down in reverse order (the World first, while the
// context still exists), so an error while loading the game's data leaves nothing open. A
// store that cannot be used is shown in a dialog in place of the game; progress that cannot
// be saved, in a notice over it.
#include "platform/app/window/WindowHost.h"

#include "platform/audio/SdlAudioBackend.h"

#include "platform/adsdk/AdSdk.h"
#include "platform/app/window/BindingsFile.h"
#include "platform/app/window/DisplayCheck.h"
#include "platform/app/window/EventScript.h"
#include "platform/app/window/ImGuiPainter.h"
#include "platform/app/window/Overlays.h"
#include "platform/app/window/ScriptPlayer.h"
#include "platform/app/window/StoreNotice.h"
#include "platform/app/window/WidgetPainter.h"
#include "platform/app/window/WindowIcon.h"
#include "platform/core/GameObject.h"
#include "platform/core/Printable.h"
#include "platform/core/SqliteSettingsStore.h"
#include "platform/input/Input.h"
#include "platform/input/SdlInputSource.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/RenderService.h"
#include "platform/render/Screenshot.h"
#include "platform/ui/UiService.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iostream>
#include <set>
#include <thread>

namespace ts {

namespace {

using Clock = std::chrono::steady_clock;

// Frame timings: the last frame, the mean and worst over about the last second.
struct FrameTimes {
    std::deque<float> recent;   // work per frame, ms
    std::deque<float> periods;  // start to start, ms
    std::vector<float> all;     // for the closing summary
    void add(float workMs, float periodMs) {
        recent.push_back(workMs);
        periods.push_back(periodMs);
        if (recent.size() > 60) recent.pop_front();
        if (periods.size() > 60) periods.pop_front();
        all.push_back(workMs);
    }
    float average() const {
        float s = 0;
        for (float v : recent) s += v;
        return recent.empty() ? 0 : s / static_cast<float>(recent.size());
    }
    float worst() const { return recent.empty() ? 0 : *std::max_element(recent.begin(), recent.end()); }
    float fps() const {
        float s = 0;
        for (float v : periods) s += v;
        return s > 0 ? 1000.f * static_cast<float>(periods.size()) / s : 0;
    }
};

// What the widget layer draws with; filled by the loop.
struct LayerState {
    ImGuiPainter painter;
    SdlInputSource* input = nullptr;
    Vec2 screen{1280, 720};
    bool cursorLocked = false;
    bool debug = false;
    DebugInfo info;
};

// The widget layer's share of the frame: after the scene is rendered, the widgets, the
// screen overlays (the radar), touch controls, adverts and the debug overlay, in the render phase.
class WindowLayer : public Service {
public:
    WindowLayer(World& world, LayerState& state) : world_(world), s_(state) {}

    void phase(Phase p) override {
        if (p != Phase::Render) return;
        s_.painter.beginFrame();
        PaintList list;
        PointerState pointer;
        const Input* input = world_.findService<Input>();
        if (input && !s_.cursorLocked) {
            pointer.position = input->pointerPosition();
            pointer.held = input->pointerHeld();
        }
        paintWidgets(world_, s_.screen, pointer, s_.painter, list);
        paintScreenOverlays(world_, s_.screen, overlayShapes_, list);
        // The sticks and buttons only while the game is driven: over a menu or a panel that
        // stops the game they would hide what is to be tapped.
        if (s_.input && input && input->cursorLocked() && world_.time().timeScale != 0)
            paintTouchControls(s_.input->touchControls(), s_.screen, list);
        if (const AdSdk* ads = world_.findService<AdSdk>()) paintAds(ads->presentation(), s_.screen, s_.painter, list);
        paintStoreNotice(notSavedNotice(world_.store()), s_.screen, s_.painter, list);
        if (s_.debug) {
            if (const RenderService* r = world_.findService<RenderService>()) s_.info.render = r->stats();
            countObjects();
            s_.info.scene = world_.sceneName();
            s_.info.timeScale = world_.time().timeScale;
            s_.info.targetFrameRate = world_.time().targetFrameRate;
            s_.info.uiDrawCalls = s_.painter.lastDrawCalls();
            paintDebugOverlay(s_.info, input, list);
        }
        s_.painter.draw(list);
        s_.painter.endFrame();
    }

private:
    void countObjects() {
        std::size_t objects = 0, components = 0;
        auto walk = [&](auto& self, const GameObject& o) -> void {
            ++objects;
            components += o.components().size();
            for (auto& ch : o.children()) self(self, *ch);
        };
        for (auto& r : world_.roots()) walk(walk, *r);
        s_.info.objects = objects;
        s_.info.components = components;
    }

    World& world_;
    LayerState& s_;
    ScreenShapes overlayShapes_;
};

class WindowApp {
public:
    WindowApp(HostConfig config, WindowOptions options) : config_(std::move(config)), opt_(std::move(options)) {}

    ~WindowApp() {
        if (host_) {
            // The OpenGL back end goes while its context is still current.
            if (auto* r = host_->world().findService<RenderService>()) r->setRenderer(nullptr);
            host_.reset();
        }
        layer_.painter.shutdown();
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
        // The window is the end of the program: everything SDL started goes (its D-Bus link too).
        if (sdlStarted_) SDL_Quit();
    }

    // Window, context, back ends; false with the reason on stderr.
    bool open() {
        if (!readScriptAndBindings() || !startVideo() || !openContext()) return false;
        setSwapInterval();
        std::unique_ptr<GlRenderer> gl;
        std::string warning;
        if (!startDrawing(gl, warning)) return false;
        if (!startGame()) return true;  // the store's dialog takes the window
        World& w = host_->world();
        logWindow(w, warning);
        installSdlAudio(w);  // silent, with one log line, when there is no sound device
        connectInput(w);
        connectRenderer(w, std::move(gl));
        connectLayer(w);
        replay_.windowId = SDL_GetWindowID(window_);
        updateSizes();
        return true;
    }

    int run() {
        if (!host_) return runStoreDialog();
        World& w = host_->world();
        host_->start();
        auto last = Clock::now();
        bool quit = false;
        for (long frame = 1; !quit; ++frame) {
            auto start = Clock::now();
            float dt = std::chrono::duration<float>(start - last).count();
            last = start;

            // The lock follows the last frame before this frame's events are read: a press in
            // the first frame after the game stopped is a press on a panel, not a shot.
            applyCursorLock(w);
            std::vector<std::string> shots;
            if (script_) replayFrame(frame, shots, quit);
            if (player_) playSteps(shots, quit);
            SDL_Event e;
            while (SDL_PollEvent(&e)) quit |= handle(e);
            applyCursorLock(w);  // the focus may have changed
            render().setGizmosVisible(layer_.debug);

            w.setRealDelta(dt);
            w.frame();

            if (opt_.screenshotEvery > 0 && frame % opt_.screenshotEvery == 0) {
                char name[32];
                std::snprintf(name, sizeof name, "frame-%06ld", frame);
                shots.emplace_back(name);
            }
            for (const std::string& name : shots) screenshot(name);
            SDL_GL_SwapWindow(window_);

            float work = std::chrono::duration<float, std::milli>(Clock::now() - start).count();
            times_.add(work, dt * 1000);
            layer_.info.frameMs = work;
            layer_.info.averageMs = times_.average();
            layer_.info.worstMs = times_.worst();
            layer_.info.fps = times_.fps();

            int target = opt_.fixedStep ? 0 : w.time().targetFrameRate;
            if (opt_.maxFps > 0 && (target <= 0 || target > opt_.maxFps)) target = opt_.maxFps;
            if (!vsync_ && target > 0)
                std::this_thread::sleep_until(start + std::chrono::duration<double>(1.0 / target));
            if (w.quitRequested()) quit = true;
            if (opt_.frames > 0 && frame >= opt_.frames && !quit) {
                quit = true;
                if (player_ && !player_->finished()) {
                    std::cerr << "treadstorm: events: " << script_->source() << ": the frame limit (" << opt_.frames
                              << ") came before the script's steps were done\n";
                    exitCode_ = 1;
                }
            }
            frames_ = frame;
        }
        if (opt_.stats) printStats();
        if (!opt_.stateDump.empty()) writeDump(opt_.stateDump);
        // What could not be saved is named by the store as it closes.
        if (!w.store().saveNow() && exitCode_ == 0) exitCode_ = kExitNotSaved;
        return exitCode_;
    }

private:
    // The phases of open(), in its order.

    // The event script and the key bindings, read before any window opens, so that a path
    // that is no file is refused at once.
    bool readScriptAndBindings() {
        if (std::string bad = checkWindowOptions(opt_); !bad.empty()) return fail(bad);
        if (!opt_.events.empty()) {
            std::string error;
            script_ = EventScript::load(opt_.events, error);
            if (!script_) return fail("events: " + error);
            player_.emplace(*script_);
        }
        bindings_ = loadBindings(opt_.bindings.empty() ? defaultBindingsPath() : opt_.bindings);
        if (!bindings_.refused.empty()) return fail("key bindings: " + bindings_.refused);
        return true;
    }

    void setSwapInterval() {
        vsync_ = opt_.vsync && SDL_GL_SetSwapInterval(1) == 0;
        if (!opt_.vsync) SDL_GL_SetSwapInterval(0);
    }

    // The scene's renderer and the widget layer's painter, on the new context.
    bool startDrawing(std::unique_ptr<GlRenderer>& gl, std::string& warning) {
        gl = std::make_unique<GlRenderer>();
        std::string error;
        if (!gl->init(error)) return fail("the renderer cannot start: " + error);
        gl_ = gl.get();
        if (!layer_.painter.init(window_, context_, opt_.font, warning, error)) return fail(error);
        return true;
    }

    // The game's host; false when its store was refused, which the window then says.
    bool startGame() {
        HostConfig config = config_;
        if (!opt_.fixedStep) config.fixedStep = 0;  // the real clock
        // Adverts as a phone's network serves them; --ads and TREADSTORM_ADS still set any key.
        config.adNetwork = AdNetworkScript::phone();
        try {
            host_ = std::make_unique<GameHost>(std::move(config));
        } catch (const StoreRefused& e) {
            // Said in the window, where the player looks, and on the terminal.
            std::cerr << "treadstorm: " << e.what() << "\n";
            refusedTitle_ = e.inUse() ? "Treadstorm is already running" : "This store cannot be used";
            refused_ = std::string(e.what()) + (e.inUse() ? ". Close that copy of the game first, then start it again."
                                                          : ". Choose another file with --store PATH.");
            return false;
        }
        return true;
    }

    // What the window had to do without, and the context it got.
    void logWindow(World& w, const std::string& warning) {
        if (!warning.empty()) w.log().warning("Window: " + warning);
        if (!iconProblem_.empty()) w.log().warning("Window: " + iconProblem_);
        w.log().write(
            "Window: " + gl_->contextVersion() +
            (fallbackReason_.empty() ? "" : " (the desktop profile could not be had: " + fallbackReason_ + ")"));
        if (opt_.msaa > 1 && samples_ != opt_.msaa && !softwareSkipped_)
            w.log().write("Window: " + std::to_string(opt_.msaa) + " samples per pixel could not be had; " +
                          (samples_ > 1 ? std::to_string(samples_) + " are used" : "multisampling is off"));
    }

    // The window's input source, with the widgets' hit tests.
    void connectInput(World& w) {
        for (const std::string& p : bindings_.problems) w.log().warning("Key bindings: " + printable(p, 1000));
        input_ = &w.service<Input>().addSource(std::make_unique<SdlInputSource>(bindings_.bindings));
        UiService& ui = w.service<UiService>();
        input_->setWidgetTest([this, &ui](Vec2 p) { return !layer_.cursorLocked && ui.buttonAt(p) != nullptr; });
        input_->setTouchWidgetTest([&ui](Vec2 p) { return ui.buttonAt(p) != nullptr; });
    }

    void connectRenderer(World& w, std::unique_ptr<GlRenderer> gl) {
        w.service<RenderService>().setRenderer(std::move(gl));
        w.service<Effects>();
        w.service<RenderSettings>();
    }

    // The widget layer's share of every frame, drawn after the scene.
    void connectLayer(World& w) {
        layer_.input = input_;
        layer_.debug = opt_.debugOverlay;
        layer_.info.vsync = vsync_;
        layer_.info.renderer = w.service<RenderService>().renderer().name();
        w.setService(std::make_unique<WindowLayer>(w, layer_));
    }

    // The store refused: its dialog until the player closes it (or the frame limit), then 2.
    int runStoreDialog() {
        for (long frame = 1;; ++frame) {
            int dw = 0, dh = 0;
            SDL_GL_GetDrawableSize(window_, &dw, &dh);
            if (dw > 0 && dh > 0) layer_.screen = {static_cast<float>(dw), static_cast<float>(dh)};
            bool close = false;
            SDL_Event e;
            while (SDL_PollEvent(&e)) {
                if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE))
                    close = true;
                if (e.type == SDL_KEYDOWN) {
                    SDL_Scancode k = e.key.keysym.scancode;
                    close |= k == SDL_SCANCODE_ESCAPE || k == SDL_SCANCODE_RETURN || k == SDL_SCANCODE_KP_ENTER ||
                             k == SDL_SCANCODE_SPACE;
                }
                if (e.type == SDL_MOUSEBUTTONUP && e.button.button == SDL_BUTTON_LEFT)
                    close |= storeDialogButtonRect(layer_.screen)
                                 .contains(toScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
                if (e.type == SDL_FINGERUP)
                    close |=
                        storeDialogButtonRect(layer_.screen).contains(Vec2(e.tfinger.x, e.tfinger.y) * layer_.screen);
            }
            layer_.painter.beginFrame();
            PaintList list;
            paintStoreDialog(refusedTitle_, refused_, layer_.screen, layer_.painter, list);
            layer_.painter.draw(list);
            layer_.painter.endFrame();
            if (opt_.screenshotEvery > 0 && frame % opt_.screenshotEvery == 0) {
                char name[32];
                std::snprintf(name, sizeof name, "frame-%06ld", frame);
                screenshot(name);
            }
            SDL_GL_SwapWindow(window_);
            if (close || (opt_.frames > 0 && frame >= opt_.frames)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
        return 2;
    }

    // SDL's video, on a display someone sees; false with the reason on stderr.
    bool startVideo() {
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        // Set before SDL's video starts, so that SDL's own X error handler passes errors on to it.
        displayErrors_.emplace();
        // The OpenGL driver loaders' own lines would come before the one that says what is
        // wrong and what to install; LIBGL_DEBUG or EGL_LOG_LEVEL set by the player still have
        // their say.
        setenv("LIBGL_DEBUG", "quiet", 0);
        setenv("EGL_LOG_LEVEL", "fatal", 0);
        skipUnreachableWayland();
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
            std::string error = SDL_GetError();
            std::string missing = missingDisplayProblem(nullptr);
            return fail(missing.empty() ? "cannot start SDL video: " + error : missing);
        }
        sdlStarted_ = true;
        if (std::string missing = missingDisplayProblem(SDL_GetCurrentVideoDriver()); !missing.empty())
            return fail(missing);
        return true;
    }

    // The window with its context: the desktop profile first unless ES is asked for; ES 3.0,
    // which every phone has, when the desktop one cannot be had. False with the reason on stderr.
    bool openContext() {
        std::string why;
        if (!openWindow(opt_.gles, why)) {
            if (opt_.gles || !window_) return fail(noOpenGlProblem(why, displayErrors_->firstError()));
            std::string desktop = why;
            if (!openWindow(true, why))
                return fail(noOpenGlProblem(desktop + "; " + why, displayErrors_->firstError()));
            fallbackReason_ = desktop;
        }
        displayErrors_.reset();  // from here on, X errors take their usual course
        iconProblem_ = setWindowIcon(window_);
        return true;
    }

    bool fail(const std::string& why) {
        std::cerr << "treadstorm: " << printable(why, 1000) << "\n";
        return false;
    }

    RenderService& render() { return host_->world().service<RenderService>(); }

    // The window and a current context of one profile: OpenGL 3.3 core, or OpenGL ES 3.0.
    // False with the reason in `why`; a window made for a context that failed stays open in
    // `window_`, and is replaced by the next try.
    bool openWindow(bool es, std::string& why) {
        // SDL picks its GL library (GLX or EGL, by profile) when it makes an OpenGL window.
        if (window_) SDL_DestroyWindow(window_);
        window_ = nullptr;
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        if (opt_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        // The samples asked for, then 4 and 2 where fewer, then none: a display that cannot
        // give 8 may well give 4.
        std::vector<int> tries;
        if (opt_.msaa > 1) tries.push_back(opt_.msaa);
        for (int fewer : {4, 2})
            if (fewer < opt_.msaa) tries.push_back(fewer);
        tries.push_back(0);
        for (int samples : tries) {
            SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 1 ? 1 : 0);
            SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 1 ? samples : 0);
            if (window_) SDL_DestroyWindow(window_);
            window_ = SDL_CreateWindow("Treadstorm", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, opt_.width,
                                       opt_.height, flags);
            if (!window_) {
                why = std::string("cannot open the window: ") + SDL_GetError();
                if (samples > 1) continue;  // no pixel format with that many samples
                return false;
            }
            context_ = SDL_GL_CreateContext(window_);
            // Drawn on the processor, multisampling nearly doubles the frame: none unless asked.
            if (context_ && samples > 1 && !opt_.msaaGiven && GlRenderer::softwareRasterizer()) {
                SDL_GL_DeleteContext(context_);
                context_ = nullptr;
                softwareSkipped_ = true;
                continue;
            }
            if (context_) {
                samples_ = samples;
                break;
            }
            if (samples <= 1) break;  // multisampling was not the problem
        }
        if (!context_) {
            why = std::string("cannot get an ") + (es ? "OpenGL ES 3.0" : "OpenGL 3.3 core") +
                  " context: " + SDL_GetError();
            return false;
        }
        return true;
    }

    void updateSizes() {
        int dw = 0, dh = 0, ww = 0, wh = 0;
        SDL_GL_GetDrawableSize(window_, &dw, &dh);
        SDL_GetWindowSize(window_, &ww, &wh);
        if (dw <= 0 || dh <= 0 || ww <= 0 || wh <= 0) return;  // minimised: keep the last sizes
        Vec2 screen{static_cast<float>(dw), static_cast<float>(dh)};
        layer_.screen = screen;
        render().setViewport(screen);
        host_->world().service<UiService>().setScreenSize(screen);
        input_->setScreenSize(screen);
        input_->setPointerScale({screen.x / static_cast<float>(ww), screen.y / static_cast<float>(wh)});
        replay_.windowSize = {static_cast<float>(ww), static_cast<float>(wh)};
    }

    Vec2 toScreen(float x, float y) const {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window_, &ww, &wh);
        return {ww > 0 ? x * layer_.screen.x / static_cast<float>(ww) : x,
                wh > 0 ? y * layer_.screen.y / static_cast<float>(wh) : y};
    }

    void toggleFullscreen() {
        bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
        if (!full) SDL_GetWindowSize(window_, &windowedSize_[0], &windowedSize_[1]);
        SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        // Without a window manager nobody gives the window its old size back.
        if (full && windowedSize_[0] > 0) SDL_SetWindowSize(window_, windowedSize_[0], windowedSize_[1]);
        updateSizes();
    }

    // Advert controls take their clicks before anything else sees them.
    bool adTakes(Vec2 p) {
        AdSdk* ads = host_->world().findService<AdSdk>();
        if (!ads) return false;
        switch (adHitAt(ads->presentation(), layer_.screen, p)) {
            case AdHit::None: return false;
            case AdHit::FullScreenClose: ads->closeFullScreen(); break;
            case AdHit::ConsentAgree: ads->grantConsent(); break;
            case AdHit::ConsentDecline: ads->revokeConsent(); break;
            default: break;
        }
        return true;
    }

    // While a full-screen advert or the consent dialog is up, presses belong to it: the back
    // key closes an interstitial whose close control shows, every other press is dropped
    // (releases still reach the input, so nothing stays held).
    bool advertTakes(const SDL_Event& e) {
        AdSdk* ads = host_->world().findService<AdSdk>();
        if (!ads || !ads->suspendsWorld()) return false;
        switch (e.type) {
            case SDL_KEYDOWN: {
                SDL_Scancode key = e.key.keysym.scancode;
                // The window's own keys still work (the game, under the advert, sees nothing of them).
                if (key == SDL_SCANCODE_F11 || key == SDL_SCANCODE_F3 ||
                    (key == SDL_SCANCODE_RETURN && (e.key.keysym.mod & KMOD_ALT)))
                    return false;
                if (!e.key.repeat && (key == SDL_SCANCODE_ESCAPE || key == SDL_SCANCODE_AC_BACK))
                    ads->closeFullScreen();
                return true;
            }
            case SDL_CONTROLLERBUTTONDOWN:
                if (e.cbutton.button == SDL_CONTROLLER_BUTTON_BACK || e.cbutton.button == SDL_CONTROLLER_BUTTON_B)
                    ads->closeFullScreen();
                return true;
            default: return false;
        }
    }

    // One event; true when it asks to close the window.
    bool handle(const SDL_Event& e) {
        World& w = host_->world();
        if (advertTakes(e)) return false;
        switch (e.type) {
            case SDL_QUIT: return true;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_RESIZED: updateSizes(); break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        focused_ = false;
                        input_->releaseAll();
                        // A running battle pauses itself, by its own rule for the pause button
                        // (under an advert it is not running).
                        if (w.time().timeScale != 0 && !w.suspendRequested()) input_->tapButton("Pause");
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED: focused_ = true; break;
                    case SDL_WINDOWEVENT_CLOSE: return true;
                    default: break;
                }
                return false;
            case SDL_KEYDOWN:
                if (!e.key.repeat && e.key.keysym.scancode == SDL_SCANCODE_F11) toggleFullscreen();
                if (!e.key.repeat && e.key.keysym.scancode == SDL_SCANCODE_F3) layer_.debug = !layer_.debug;
                if (e.key.keysym.scancode == SDL_SCANCODE_RETURN && (e.key.keysym.mod & KMOD_ALT)) {
                    if (!e.key.repeat) toggleFullscreen();
                    return false;  // Alt+Enter is the window's, not the game's
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button < swallowedButtons_.size() &&
                    adTakes(toScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)))) {
                    swallowedButtons_[e.button.button] = true;
                    return false;
                }
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button < swallowedButtons_.size() && swallowedButtons_[e.button.button]) {
                    swallowedButtons_[e.button.button] = false;
                    return false;
                }
                break;
            case SDL_FINGERDOWN:
                if (adTakes(Vec2(e.tfinger.x, e.tfinger.y) * layer_.screen)) {
                    swallowedFingers_.insert(e.tfinger.fingerId);
                    return false;
                }
                break;
            case SDL_FINGERMOTION:
            case SDL_FINGERUP:
                if (swallowedFingers_.count(e.tfinger.fingerId)) {
                    if (e.type == SDL_FINGERUP) swallowedFingers_.erase(e.tfinger.fingerId);
                    return false;
                }
                break;
            default: break;
        }
        input_->handleEvent(e);
        return false;
    }

    void replayFrame(long frame, std::vector<std::string>& shots, bool& quit) {
        for (const ScriptedEvent* e : script_->at(frame)) replay(*e, shots, quit);
    }

    void replay(const ScriptedEvent& e, std::vector<std::string>& shots, bool& quit) {
        if (e.action == ScriptedEvent::Action::Screenshot) {
            shots.push_back(e.name);
            return;
        }
        if (e.action == ScriptedEvent::Action::Resize) {
            SDL_SetWindowSize(window_, static_cast<int>(e.point.x), static_cast<int>(e.point.y));
            updateSizes();
            return;
        }
        replay_.ticks = SDL_GetTicks();
        std::array<SDL_Event, 2> evs{};
        int n = toSdlEvents(e, replay_, evs.data());
        for (int i = 0; i < n; ++i)
            if (SDL_PushEvent(&evs[static_cast<std::size_t>(i)]) < 0) {
                // A full queue would lose the script's intent: handle the event directly.
                quit |= handle(evs[static_cast<std::size_t>(i)]);
            }
    }

    // The script's sequence: its events for this frame, state dumps, and a step that fails
    // stopping the run.
    void playSteps(std::vector<std::string>& shots, bool& quit) {
        StepOutput out;
        player_->frame(host_->world(), layer_.screen, replay_.windowSize, out);
        for (const ScriptedEvent& e : out.events) replay(e, shots, quit);
        for (const std::string& name : out.dumps) writeDump(screenshotDir() / (name + ".json"));
        if (!out.error.empty()) {
            // What the window showed when the script gave up.
            shots.emplace_back("step-failed");
            std::cerr << "treadstorm: events: " << printable(out.error, 1000) << "\n";
            exitCode_ = 1;
            quit = true;
        }
    }

    std::filesystem::path screenshotDir() const {
        return opt_.screenshotDir.empty() ? std::filesystem::path("screenshots") : opt_.screenshotDir;
    }

    void writeDump(const std::filesystem::path& file) {
        std::error_code ec;
        if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << stateDump(host_->world(), layer_.screen, &layer_.painter);
        if (!out.flush()) std::cerr << "treadstorm: cannot write the state dump " << file << "\n";
    }

    // The cursor lock asked for by the game holds only while the game runs, no advert is up and
    // the window has the focus, so every panel that stops the game can be clicked.
    void applyCursorLock(const World& w) {
        const Input* in = w.findService<Input>();
        bool lock = in && in->cursorLocked() && w.time().timeScale != 0 && !w.suspendRequested() && focused_;
        if (lock != layer_.cursorLocked) {
            SDL_SetRelativeMouseMode(lock ? SDL_TRUE : SDL_FALSE);
            layer_.cursorLocked = lock;
        }
    }

    void screenshot(const std::string& name) {
        std::filesystem::path dir = screenshotDir();
        int w = static_cast<int>(layer_.screen.x), h = static_cast<int>(layer_.screen.y);
        std::string error;
        if (!writePng(dir / (name + ".png"), w, h, gl_->readPixels(w, h), error))
            std::cerr << "treadstorm: " << error << "\n";
    }

    // The current context's multisampling (0: none).
    static int samplesPerPixel() {
        int buffers = 0, samples = 0;
        SDL_GL_GetAttribute(SDL_GL_MULTISAMPLEBUFFERS, &buffers);
        SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &samples);
        return buffers > 0 ? samples : 0;
    }

    void printStats() const {
        std::vector<float> all = times_.all;
        if (all.empty()) return;
        // The first frames pay for loading and shader compilation; they say nothing of the game.
        std::size_t skip = std::min<std::size_t>(10, all.size() / 4);
        std::vector<float> steady(all.begin() + static_cast<std::ptrdiff_t>(skip), all.end());
        float sum = 0;
        for (float v : steady) sum += v;
        std::sort(steady.begin(), steady.end());
        float mean = sum / static_cast<float>(steady.size());
        float median = steady[steady.size() / 2];
        RenderStats r = host_->world().service<RenderService>().stats();
        std::fprintf(stderr,
                     "window: %ld frames; frame time mean %.2f ms, median %.2f ms, worst %.2f ms (after the first %zu "
                     "frames); last frame: %d draw calls (+%d for widgets), %d batches, %d instances, %d culled, "
                     "%d triangles, %d shadows, %d particles; %d samples a pixel; context %s, %s\n",
                     frames_, static_cast<double>(mean), static_cast<double>(median),
                     static_cast<double>(steady.back()), skip, r.drawCalls, layer_.painter.lastDrawCalls(), r.batches,
                     r.instances, r.culled, r.triangles, r.shadows, r.billboards, samplesPerPixel(),
                     gl_->contextVersion().c_str(), GlRenderer::rendererName().c_str());
    }

    HostConfig config_;
    WindowOptions opt_;
    bool sdlStarted_ = false;
    std::optional<DisplayErrorTrap> displayErrors_;  // while the window and its context are made
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    bool vsync_ = false;
    int samples_ = 0;               // multisampling had: --msaa, or fewer when that could not be had
    bool softwareSkipped_ = false;  // none by default on a software rasterizer
    std::string fallbackReason_;    // why the desktop profile was not had, when ES stood in for it
    std::string iconProblem_;       // why the window has no icon of the game's, when it has none
    bool focused_ = true;
    std::array<int, 2> windowedSize_{0, 0};
    GlRenderer* gl_ = nullptr;
    std::unique_ptr<GameHost> host_;
    SdlInputSource* input_ = nullptr;
    LayerState layer_;
    std::optional<EventScript> script_;
    std::optional<ScriptPlayer> player_;
    BindingsLoad bindings_;
    int exitCode_ = 0;
    std::string refused_, refusedTitle_;  // why the store cannot be used, when it cannot
    ReplayTarget replay_;
    std::array<bool, 8> swallowedButtons_{};
    std::set<SDL_FingerID> swallowedFingers_;
    FrameTimes times_;
    long frames_ = 0;
};

}  // namespace

int runWindow(HostConfig config, WindowOptions options) {
    WindowApp app(std::move(config), std::move(options));
    if (!app.open()) return 2;
    return app.run();
}

}  // namespace ts
