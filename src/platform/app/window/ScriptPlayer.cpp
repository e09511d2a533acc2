// ScriptPlayer: the steps run frame by frame, the tracking aim, and the state dump.
#include "platform/app/window/ScriptPlayer.h"

#include "platform/adsdk/AdSdk.h"
#include "platform/app/window/Overlays.h"
#include "platform/app/window/StoreNotice.h"
#include "platform/app/window/WidgetPainter.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/input/SdlInputSource.h"
#include "platform/render/Camera.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiService.h"

#include <SDL.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace ts {

// ---- the sequence

namespace {

std::string inQuotes(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '\n') out += "\\n";
        else if (c == '"' || c == '\\') out += std::string("\\") + c;
        else out += c;
    }
    return out + "\"";
}

ScriptedEvent made(ScriptedEvent::Action a, int line) {
    ScriptedEvent e;
    e.action = a;
    e.line = line;
    return e;
}

// The player's own fingers, clear of the ids a script's touch events would use.
constexpr std::int64_t kTapFinger = 100, kDriveFinger = 101, kAimFinger = 102, kFireFinger = 103;

ScriptedEvent touchEvent(ScriptedEvent::Action a, std::int64_t id, Vec2 at, int line) {
    ScriptedEvent e = made(a, line);
    e.finger = id;
    e.point = at;
    return e;
}

ScriptedEvent keyEvent(bool down, Key k, int line) {
    ScriptedEvent e = made(down ? ScriptedEvent::Action::KeyDown : ScriptedEvent::Action::KeyUp, line);
    e.key = k;
    return e;
}

}  // namespace

void ScriptPlayer::frame(World& world, Vec2 screen, Vec2 window, StepOutput& out) {
    ++frames_;
    screen_ = screen;
    window_ = window;
    const auto& steps = script_.steps();
    int line = 0;
    while (next_ < steps.size()) {
        const ScriptStep& s = steps[next_];
        line = s.line;
        if (!started_) {
            started_ = true;
            startClock_ = world.time().deviceTime;
            startFrame_ = frames_;
        }
        bool done = run(s, world, screen, window, out);
        if (!out.error.empty()) {
            out.error = script_.source() + ":" + std::to_string(s.line) + ": " + out.error;
            next_ = steps.size();  // nothing after a failed step runs
            release(s.line, out);
            tracking_ = false;
            return;
        }
        if (!done) break;
        started_ = false;
        ++next_;
    }
    if (tracking_) steer(world, screen, window, line, out);
}

bool ScriptPlayer::run(const ScriptStep& s, World& world, Vec2 screen, Vec2 window, StepOutput& out) {
    using K = ScriptStep::Kind;
    switch (s.kind) {
        case K::Event: out.events.push_back(s.event); return true;
        case K::WaitActive:
        case K::WaitInactive:
        case K::WaitStore:
        case K::WaitText:
        case K::WaitScene:
        case K::WaitAdvert: {
            std::string seen;
            if (holds(s, world, seen)) return true;
            if (world.time().deviceTime - startClock_ > s.max)
                out.error = "waited " + formatFloat(static_cast<float>(s.max)) + " s in vain: " + seen;
            return false;
        }
        case K::WaitSeconds: return world.time().deviceTime - startClock_ >= s.seconds;
        case K::WaitFrames: return frames_ - startFrame_ >= s.number;
        case K::ClickOn:
        case K::TapOn: return clickOn(s, world, screen, window, out);
        case K::HoldKey:
        case K::HoldMouse: return hold(s, world, out);
        case K::Glide: {
            if (!s.target.empty()) {
                // Until the object shows: as soon as it does the hand stops; if it never does
                // within the glide's time, the run stops there.
                GameObject* o = world.findByPath(s.target);
                if (o && o->activeInHierarchy()) return true;
                if (world.time().deviceTime - startClock_ >= s.seconds && frames_ != startFrame_) {
                    out.error = "glided " + formatFloat(static_cast<float>(s.seconds)) + " s in vain: " + s.target +
                                (o ? " is inactive" : " does not exist");
                    return false;
                }
            } else if (world.time().deviceTime - startClock_ >= s.seconds && frames_ != startFrame_) {
                return true;
            }
            ScriptedEvent e = made(ScriptedEvent::Action::MouseRel, s.line);
            e.point = s.motion;
            out.events.push_back(e);
            return false;
        }
        case K::Track: track(s, out); return true;
        case K::TrackOff:
            release(s.line, out);
            tracking_ = false;
            return true;
        case K::Dump: out.dumps.push_back(s.target); return true;
    }
    return true;
}

bool ScriptPlayer::holds(const ScriptStep& s, World& world, std::string& seen) const {
    using K = ScriptStep::Kind;
    switch (s.kind) {
        case K::WaitActive:
        case K::WaitInactive: {
            GameObject* o = world.findByPath(s.target);
            bool active = o && o->activeInHierarchy();
            if (active == (s.kind == K::WaitActive)) return true;
            seen = s.target + (o ? active ? " is active" : " is inactive" : " does not exist");
            return false;
        }
        case K::WaitStore: {
            SettingsStore& store = world.store();
            bool has = store.has(s.target);
            int v = has ? store.getInt(s.target) : 0;
            if (has && ts::holds(v, s.op, s.number)) return true;
            seen = "store " + s.target + " is " + (has ? std::to_string(v) : "absent") + ", not " +
                   comparisonText(s.op) + " " + std::to_string(s.number);
            return false;
        }
        case K::WaitText: {
            GameObject* o = world.findByPath(s.target);
            Text* t = o ? o->getComponent<Text>() : nullptr;
            bool shown = o && o->activeInHierarchy() && t && t->enabled();
            if (t && shown && t->text == s.text) return true;
            if (!o) seen = s.target + " does not exist";
            else if (!t) seen = s.target + " has no Text";
            else if (!shown) seen = s.target + " is not shown";
            else seen = s.target + " reads " + inQuotes(t->text) + ", not " + inQuotes(s.text);
            return false;
        }
        case K::WaitScene:
            if (world.sceneName() == s.target) return true;
            seen = "the scene is " + world.sceneName() + ", not " + s.target;
            return false;
        case K::WaitAdvert: {
            const AdSdk* ads = world.findService<AdSdk>();
            Presentation p = ads ? ads->presentation() : Presentation{};
            bool up = p.fullScreen.has_value() || p.consentDialog;
            if (up == (s.target == "shown")) return true;
            seen = up ? "an advert is still on screen" : "no advert is on screen";
            return false;
        }
        default: return true;
    }
}

namespace {

// Why a player could not click the widget at `o` now ("" when they could): it must be shown,
// on top where it is pressed, not under an advert, and (for the mouse) the pointer free.
std::string clickBlocker(World& world, const GameObject* o, Vec2 screen, bool tap, Vec2& centre) {
    Rect rect;
    if (o && o->activeInHierarchy()) rect = screenRect(*o, screen).value_or(Rect{});
    centre = rect.center();
    if (!o) return "no such object";
    if (!o->activeInHierarchy()) return "not shown (inactive)";
    if (rect.size.x <= 0 || rect.size.y <= 0) return "not a widget on screen";
    if (centre.x < 0 || centre.y < 0 || centre.x >= screen.x || centre.y >= screen.y)
        return "its centre is off the screen";
    if (const Button* own = o->getComponent<Button>()) {
        const UiService* ui = world.findService<UiService>();
        const Button* top = ui ? ui->buttonAt(centre) : nullptr;
        if (!own->enabled()) return "its button is disabled";
        if (!own->interactable) return "its button is not interactable";
        if (top != own)
            return top ? "covered by " + top->gameObject().path() : std::string("no button takes a click there");
    }
    if (const AdSdk* ads = world.findService<AdSdk>();
        ads && adHitAt(ads->presentation(), screen, centre) != AdHit::None)
        return "covered by an advert";
    if (!tap)
        if (const Input* in = world.findService<Input>(); in && in->cursorLocked() && world.time().timeScale != 0)
            return "the pointer is locked by the running game";
    return "";
}

// Why the full-screen advert's close control cannot be pressed now ("" when it can).
std::string advertCloseBlocker(World& world, Vec2 screen, Vec2& centre) {
    const AdSdk* ads = world.findService<AdSdk>();
    std::optional<FullScreenAdvert> advert = ads ? ads->presentation().fullScreen : std::nullopt;
    if (!advert) return "no full-screen advert is on screen";
    if (!advert->closable) return "its close control does not show yet";
    centre = fullScreenCloseRect(screen).center();
    return "";
}

}  // namespace

// As a player would: wait until the widget can be clicked, press on its centre, release in
// the next frame.
bool ScriptPlayer::clickOn(const ScriptStep& s, World& world, Vec2 screen, Vec2 window, StepOutput& out) {
    const bool tap = s.kind == ScriptStep::Kind::TapOn;
    if (clickPressed_) {
        ScriptedEvent up = made(ScriptedEvent::Action::MouseUp, s.line);
        up.mouseButton = SDL_BUTTON_LEFT;
        up.point = clickAt_;
        out.events.push_back(tap ? touchEvent(ScriptedEvent::Action::TouchUp, kTapFinger, clickAt_, s.line) : up);
        clickPressed_ = false;
        return true;
    }
    Vec2 centre;
    std::string why = s.target == kAdvertClose ? advertCloseBlocker(world, screen, centre)
                                               : clickBlocker(world, world.findByPath(s.target), screen, tap, centre);
    if (!why.empty()) {
        if (world.time().deviceTime - startClock_ > s.max)
            out.error = (tap ? "tap-on " : "click-on ") + s.target + ": " + why;
        return false;
    }
    clickAt_ = {screen.x > 0 ? centre.x * window.x / screen.x : centre.x,
                screen.y > 0 ? centre.y * window.y / screen.y : centre.y};
    clickPressed_ = true;
    if (tap) {
        out.events.push_back(touchEvent(ScriptedEvent::Action::TouchDown, kTapFinger, clickAt_, s.line));
        return false;
    }
    ScriptedEvent move = made(ScriptedEvent::Action::MouseMove, s.line);
    move.point = clickAt_;
    ScriptedEvent down = made(ScriptedEvent::Action::MouseDown, s.line);
    down.mouseButton = SDL_BUTTON_LEFT;
    down.point = clickAt_;
    out.events.push_back(move);
    out.events.push_back(down);
    return false;
}

// A key or mouse button down in the step's first frame, up once its time is over.
bool ScriptPlayer::hold(const ScriptStep& s, World& world, StepOutput& out) {
    auto event = [&](bool down) {
        if (s.kind == ScriptStep::Kind::HoldKey) return keyEvent(down, s.key, s.line);
        ScriptedEvent e = made(down ? ScriptedEvent::Action::MouseDown : ScriptedEvent::Action::MouseUp, s.line);
        e.mouseButton = s.mouseButton;
        e.atMouse = true;
        return e;
    };
    if (frames_ == startFrame_) out.events.push_back(event(true));
    if (world.time().deviceTime - startClock_ < s.seconds) return false;
    out.events.push_back(event(false));
    return true;
}

void ScriptPlayer::track(const ScriptStep& s, StepOutput& out) {
    release(s.line, out);
    tracking_ = true;
    trackTag_ = s.target;
    trackTarget_ = nullptr;
    trackNear_ = s.text;
    trackAim_ = s.aimPath;
    trackAimHeight_ = s.aimHeight;
    trackFireButton_ = s.mouseButton;
    trackFireRange_ = s.fireRange;
    trackWithKeys_ = s.trackKeys;
    trackWithMouse_ = s.trackMouse;
    trackWithTouch_ = s.trackTouch;
    trackKeys_[0] = s.key;
    trackKeys_[1] = s.otherKey;
}

void ScriptPlayer::release(int line, StepOutput& out) {
    if (trackHeld_ >= 0 && trackWithKeys_) out.events.push_back(keyEvent(false, trackKeys_[trackHeld_], line));
    trackHeld_ = -1;
    fingerTo(kDriveFinger, std::nullopt, driveDown_, driveAt_, line, out);
    fingerTo(kAimFinger, std::nullopt, aimDown_, aimAt_, line, out);
    fire(false, line, out);
}

void ScriptPlayer::fingerTo(std::int64_t id, std::optional<Vec2> at, bool& down, Vec2& where, int line,
                            StepOutput& out) {
    using A = ScriptedEvent::Action;
    if (!at) {
        if (down) out.events.push_back(touchEvent(A::TouchUp, id, where, line));
        down = false;
        return;
    }
    if (down && *at == where) return;
    out.events.push_back(touchEvent(down ? A::TouchMove : A::TouchDown, id, *at, line));
    down = true;
    where = *at;
}

// A thumb rests on each stick where a player's would, and leans it as far as asked: `turn`
// -1 left, 1 right; `look` the aim stick's tilt after its dead zone (screen directions).
void ScriptPlayer::steerByTouch(int turn, Vec2 look, int line, StepOutput& out) {
    if (!(screen_.x > 0 && screen_.y > 0)) return;
    const TouchLayout l = touchLayout(screen_);
    const float unit = std::min(screen_.x, screen_.y);
    const float dead = InputBindings::defaults().stickDeadZone;
    auto toWindow = [&](Vec2 p) { return Vec2(p.x * window_.x / screen_.x, p.y * window_.y / screen_.y); };
    Vec2 driveRest{0.25f * screen_.x, screen_.y - 0.3f * unit};
    Vec2 aimRest{0.75f * screen_.x, 0.5f * screen_.y};
    // A stick is centred where its thumb lands: each thumb lands at rest, then leans (in the
    // same frame), or a lean asked for from the first touch would never tilt the stick.
    if (!driveDown_) fingerTo(kDriveFinger, toWindow(driveRest), driveDown_, driveAt_, line, out);
    if (!aimDown_) fingerTo(kAimFinger, toWindow(aimRest), aimDown_, aimAt_, line, out);
    fingerTo(kDriveFinger, toWindow(driveRest + Vec2(static_cast<float>(turn) * l.stickRadius, 0)), driveDown_,
             driveAt_, line, out);
    // Past the dead zone by as much as the tilt asks, so that a small error is a slow turn.
    float m = glm::length(look);
    Vec2 lean = m > 0 ? look / m * (dead + std::min(m, 1.f) * (1 - dead)) : Vec2(0, 0);
    fingerTo(kAimFinger, toWindow(aimRest + lean * l.stickRadius), aimDown_, aimAt_, line, out);
}

void ScriptPlayer::fire(bool on, int line, StepOutput& out) {
    if (on == trackFiring_) return;
    if (trackFireButton_ == 0) {
        // The touch fire button, with a finger of its own.
        if (on && screen_.x > 0 && screen_.y > 0) {
            Vec2 c = touchLayout(screen_).fireCentre;
            fireAt_ = {c.x * window_.x / screen_.x, c.y * window_.y / screen_.y};
        }
        out.events.push_back(touchEvent(on ? ScriptedEvent::Action::TouchDown : ScriptedEvent::Action::TouchUp,
                                        kFireFinger, fireAt_, line));
        trackFiring_ = on;
        return;
    }
    ScriptedEvent e = made(on ? ScriptedEvent::Action::MouseDown : ScriptedEvent::Action::MouseUp, line);
    e.mouseButton = trackFireButton_;
    e.atMouse = true;
    out.events.push_back(e);
    trackFiring_ = on;
}

namespace {

// Whole pixels of mouse motion towards closing `error` (in the units `gain` is for), at
// least one while the error is above `least`.
float pixelsFor(float error, float gain, float least) {
    if (std::abs(error) <= least) return 0;
    float px = std::round(std::clamp(error * gain, -60.f, 60.f));
    return px != 0 ? px : (error < 0 ? -1.f : 1.f);
}

}  // namespace

// The nearest to the object tagged `near`, else to the camera; the one tracked keeps its
// place until another is clearly nearer, so that aiming does not swing between two.
GameObject* ScriptPlayer::nearestTarget(World& world, const Camera& cam, float& distance) const {
    Vec3 eye = cam.transform().position();
    if (!trackNear_.empty())
        if (const GameObject* from = world.findWithTag(trackNear_); from && from->activeInHierarchy())
            eye = from->transform().position();
    GameObject* kept = trackTarget_.get();
    GameObject* target = nullptr;
    float best = 0;
    for (GameObject* o : world.findAllWithTag(trackTag_)) {
        if (!o->activeInHierarchy()) continue;
        float real = glm::length(o->transform().position() - eye);
        float d = real * (o == kept ? 0.7f : 1.f);
        if (!target || d < best) {
            target = o;
            best = d;
            distance = real;
        }
    }
    return target;
}

void ScriptPlayer::steer(World& world, Vec2 screen, Vec2 window, int line, StepOutput& out) {
    int want = -1;
    Vec2 motion{0, 0};
    const Camera* cam = Camera::active(world);
    GameObject* aim = trackAim_.empty() ? nullptr : world.findByPath(trackAim_);
    if (aim && !aim->activeInHierarchy()) aim = nullptr;
    // Over a panel that stops the game nothing is steered, nor without what aims.
    bool steering = cam && world.time().timeScale != 0 && screen.x > 0 && (trackAim_.empty() || aim);
    float distance = 0;  // the target's from the object tagged `near`, else from the camera
    GameObject* target = steering ? nearestTarget(world, *cam, distance) : nullptr;
    bool onTarget = false;
    trackTarget_ = target;
    Vec2 look{0, 0};  // the aim stick's tilt, by touch
    if (target && aim) {
        // The aiming object's forward onto the point `height` above the target's feet: the
        // mouse closes the error in both directions (down the screen lowers the aim), the keys
        // turn for what the mouse alone does not close.
        Vec3 to = target->transform().position() + math::kUp * trackAimHeight_ - aim->transform().position();
        Vec3 ahead = aim->transform().forward();
        float yaw = math::wrap180(math::yawOf(to) - math::yawOf(ahead));
        float pitch = math::elevationOf(to) - math::elevationOf(ahead);
        motion = {pixelsFor(yaw, 5, 0.2f), -pixelsFor(pitch, 5, 0.2f)};
        // The stick aims at a rate: a tilt in proportion to the error closes a part of it in
        // every frame, and eases off as it closes.
        auto tilt = [](float error) { return std::abs(error) <= 0.2f ? 0.f : std::clamp(error * 0.15f, -1.f, 1.f); };
        look = {tilt(yaw), -tilt(pitch)};
        float dead = trackHeld_ >= 0 ? 0.3f : 0.8f;
        if (yaw < -dead) want = 0;
        else if (yaw > dead) want = 1;
        onTarget = std::abs(yaw) < 1 && std::abs(pitch) < 1;
    } else if (target) {
        // The target onto the screen's centre line. Behind the camera: keep turning one way
        // until it comes into view. A turn under way goes on to nearer the centre than a new
        // one starts, so it does not dither.
        Vec3 p = cam->worldToScreenPoint(target->transform().position(), screen);
        float off = p.x / screen.x - 0.5f;
        float dead = trackHeld_ >= 0 ? 0.002f : 0.006f;
        if (p.z <= 0) want = trackHeld_ >= 0 ? trackHeld_ : 1;
        else if (off < -dead) want = 0;
        else if (off > dead) want = 1;
        if (p.z > 0) motion.x = pixelsFor(off, window.x * 0.25f, 0.002f);
        onTarget = p.z > 0 && std::abs(off) < 0.01f;
    }
    // Fire only at a target in range and aimed at, as a player would not waste a shot.
    if (trackFireRange_ > 0) fire(onTarget && distance <= trackFireRange_, line, out);
    if (trackWithTouch_) {
        // Over a panel that stops the game the thumbs come off the sticks.
        if (!steering) {
            fingerTo(kDriveFinger, std::nullopt, driveDown_, driveAt_, line, out);
            fingerTo(kAimFinger, std::nullopt, aimDown_, aimAt_, line, out);
        } else {
            steerByTouch(want < 0 ? 0 : want == 0 ? -1 : 1, look, line, out);
        }
        trackHeld_ = steering ? want : -1;  // the turn under way, as with keys
        return;
    }
    if (trackWithMouse_ && motion != Vec2(0, 0)) {
        ScriptedEvent e = made(ScriptedEvent::Action::MouseRel, line);
        e.point = motion;
        out.events.push_back(e);
    }
    if (!trackWithKeys_ || want == trackHeld_) return;
    if (trackHeld_ >= 0) out.events.push_back(keyEvent(false, trackKeys_[trackHeld_], line));
    if (want >= 0) out.events.push_back(keyEvent(true, trackKeys_[want], line));
    trackHeld_ = want;
}

// ---- the state dump

std::string stateDump(World& world, Vec2 screen, const TextMetrics* metrics) {
    using nlohmann::json;
    json store = json::object();
    for (const auto& [key, value] : world.store().all()) store[key] = value;
    json objects = json::object();
    auto box = [](const Rect& r) { return json{r.min.x, r.min.y, r.size.x, r.size.y}; };
    auto walk = [&](auto& self, const GameObject& o) -> void {
        const Text* text = o.getComponent<Text>();
        const Button* button = o.getComponent<Button>();
        const Image* image = o.getComponent<Image>();
        if (text || button || image) {
            if (std::optional<Rect> r = screenRect(o, screen)) {
                std::string path = o.path();
                if (!objects.contains(path)) {
                    bool shown = o.activeInHierarchy();
                    json entry = {{"active", shown}};
                    if (text) entry["text"] = text->text;
                    if (button) entry["button"] = true;
                    if (image) entry["image"] = image->sprite;
                    if (shown) entry["rect"] = box(*r);
                    if (shown && text && metrics && text->enabled() && text->color.a > 0)
                        if (std::optional<Rect> t = textBounds(*text, *r, canvasScale(o, screen), *metrics))
                            entry["textBounds"] = box(*t);
                    objects[path] = std::move(entry);
                }
            }
        }
        for (const auto& ch : o.children()) self(self, *ch);
    };
    for (const auto& r : world.roots()) walk(walk, *r);
    json advert = nullptr;
    if (const AdSdk* ads = world.findService<AdSdk>()) {
        Presentation p = ads->presentation();
        if (p.fullScreen)
            advert = {{"kind", p.fullScreen->kind == FullScreenKind::Interstitial ? "interstitial" : "rewarded video"},
                      {"id", p.fullScreen->id},
                      {"closable", p.fullScreen->closable}};
        else if (p.consentDialog) advert = {{"kind", "consent dialog"}};
    }
    json dump = {{"scene", world.sceneName()},  {"frame", world.time().frameCount},
                 {"time", world.time().time},   {"realtime", world.time().realtime},
                 {"advert", std::move(advert)}, {"timeScale", world.time().timeScale},
                 {"store", std::move(store)},   {"objects", std::move(objects)}};
    // The notice over the game while progress is not being saved.
    if (std::string notice = notSavedNotice(world.store()); !notice.empty()) dump["notSaved"] = notice;
    return dump.dump(1) + "\n";
}

}  // namespace ts
