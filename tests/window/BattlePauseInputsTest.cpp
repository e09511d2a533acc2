// Every pause input in every phase of the real Battlefield scene, through the window's own
// input source fed SDL events as the window feeds them: the keyboard's Escape and P, the
// gamepad's Start and Back, and a finger on the spot of the on-screen pause button. Each does
// what that button does in the phase - a running or won battle pauses with its panel; a paused
// one resumes (the panel's keys; the button itself is hidden then) - and elsewhere nothing:
// time runs or stands as it did, and the battle goes on to what its phase leads to. (The
// Escape key used to stop time with no panel wherever the button does nothing: the loading
// step never showed its start button, a declined offer never failed.)
#include "battle/BattleFlow.h"
#include "battle/BattlePanels.h"
#include "battle/GameController.h"
#include "common/Scenes.h"
#include "common/StoredKeys.h"
#include "platform/adsdk/AdSdk.h"
#include "platform/input/Input.h"
#include "platform/input/SdlInputSource.h"
#include "platform/ui/Widgets.h"
#include "support/GameWorld.h"
#include "support/LogLines.h"
#include "vehicle/ControlsCard.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

using namespace ts;
using ts::test::GameWorld;

namespace {

constexpr int kBattle = Scenes::Battlefield.index;

struct PauseInputs {
    GameWorld w;
    SdlInputSource& sdl = w.service<Input>().addSource(std::make_unique<SdlInputSource>());
    UiService& ui = w.service<UiService>();

    PauseInputs() {
        ControlsCard::shownThisRun = true;  // the card has tests of its own
        sdl.setScreenSize(ui.screenSize());
        sdl.setWidgetTest([this](Vec2 p) { return ui.buttonAt(p) != nullptr; });
        AdSdk& ads = w.service<AdSdk>();
        ads.script("interstitial", "nofill");  // no advert holds the battle in these cases
        ads.script("rewarded", "never");       // the revive video's outcome stays awaited
    }

    GameController& gc() { return *GameController::_instance; }
    BattlePhase phase() { return BattleFlow::of(w).phase(); }
    bool shown(int panel) { return gc().Panels.at(static_cast<std::size_t>(panel))->activeInHierarchy(); }
    bool startShown() { return gc().Startbtn->activeInHierarchy(); }
    void frames(int n) { w.runFrames(n); }
    bool until(const std::function<bool()>& done, float seconds) { return w.runUntil(done, seconds); }

    void feed(const SDL_Event& e) { sdl.handleEvent(e); }
    void key(SDL_Scancode code) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = code;
        feed(e);
        frames(1);
        e.type = SDL_KEYUP;
        feed(e);
        frames(1);
    }
    void pad(SDL_GameControllerButton b) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERBUTTONDOWN;
        e.cbutton.button = static_cast<Uint8>(b);
        feed(e);
        frames(1);
        e.type = SDL_CONTROLLERBUTTONUP;
        feed(e);
        frames(1);
    }
    // A finger down and up on a screen point, as a tap on a phone.
    void tap(Vec2 at) {
        SDL_Event e{};
        e.type = SDL_FINGERDOWN;
        e.tfinger.fingerId = 7;
        e.tfinger.x = at.x / ui.screenSize().x;
        e.tfinger.y = at.y / ui.screenSize().y;
        feed(e);
        frames(1);
        e.type = SDL_FINGERUP;
        feed(e);
        frames(1);
    }

    // ---- the phases, reached as a player reaches them

    void loading() {
        w.store().setInt(keys::normal, 1);
        w.store().setInt(keys::Level, 2);
        w.load(kBattle);
        frames(10);
        ASSERT_TRUE(shown(BattlePanels::Start));
        ASSERT_FALSE(startShown());
    }
    void ready() {
        loading();
        ASSERT_TRUE(until([&] { return startShown(); }, 5));
        frames(1);
    }
    void running() {
        ready();
        ASSERT_TRUE(ui.click(*gc().Startbtn->getComponent<Button>()));
        frames(30);
        ASSERT_EQ(w.time().timeScale, 1);
    }
    void won() {
        running();
        gc().Enemieskilled = gc().killTarget();
        frames(2);
        ASSERT_EQ(phase(), BattlePhase::Won);
    }
    void paused() {
        running();
        w.callOperation(gc(), "Pause");
        frames(1);
        ASSERT_TRUE(shown(BattlePanels::Pause));
    }
    void offered() {
        running();
        gc().UpdateHealth(0.05f);
        ASSERT_TRUE(until([&] { return shown(BattlePanels::Revive); }, 4));
        frames(1);
    }
    void videoShowing() {
        offered();
        ASSERT_TRUE(ui.click(*w.findByPath("Canvas/RevivePanel/WatchVideo")->getComponent<Button>()));
        frames(2);
        ASSERT_EQ(phase(), BattlePhase::VideoShowing);
    }
    void declined() {
        offered();
        ASSERT_TRUE(ui.click(*w.findByPath("Canvas/RevivePanel/SkipVideo")->getComponent<Button>()));
        frames(2);
        ASSERT_EQ(phase(), BattlePhase::Declined);
    }
    void timeUp() {
        w.store().setInt(keys::normal, 0);
        w.store().setInt(keys::timelap, 1);
        running();
        gc().timevalue = 0.05f;
        ASSERT_TRUE(until([&] { return phase() == BattlePhase::TimeUp; }, 1));
    }
    void completed() {
        won();
        ASSERT_TRUE(until([&] { return shown(BattlePanels::Completion); }, 4));
    }
    void failed() {
        running();
        w.callOperation(gc(), "Fail");
        frames(1);
        ASSERT_TRUE(shown(BattlePanels::Failure));
    }
};

struct PhaseCase {
    const char* name;
    void (PauseInputs::*reach)();
    enum { Nothing, Pauses, Resumes } does;
    // What the phase leads to, checked after the input.
    std::function<void(PauseInputs&)> goesOn;
};

struct PauseInput {
    const char* name;
    std::function<void(PauseInputs&, Vec2 button)> press;
    bool onThePausePanel;  // the pause panel's keys: it resumes with them
};

Vec2 pauseButtonSpot() {
    // Where the HUD's pause button sits on this screen, measured once in a running battle.
    static const Vec2 spot = [] {
        PauseInputs t;
        t.running();
        std::optional<Rect> r = t.ui.screenRect(*t.w.findByPath("Canvas/HUD/PauseButton"));
        return r ? r->center() : Vec2(-1, -1);
    }();
    return spot;
}

}  // namespace

TEST(BattlePauseInputs, EachDoesWhatThePauseButtonDoesInEveryPhase) {
    const Vec2 spot = pauseButtonSpot();
    ASSERT_GE(spot.x, 0) << "no pause button on the HUD";

    const PauseInput inputs[] = {
        {"the keyboard's Escape", [](PauseInputs& t, Vec2) { t.key(SDL_SCANCODE_ESCAPE); }, true},
        {"P", [](PauseInputs& t, Vec2) { t.key(SDL_SCANCODE_P); }, true},
        {"the gamepad's Start", [](PauseInputs& t, Vec2) { t.pad(SDL_CONTROLLER_BUTTON_START); }, true},
        {"the gamepad's Back", [](PauseInputs& t, Vec2) { t.pad(SDL_CONTROLLER_BUTTON_BACK); }, true},
        {"a tap on the pause button", [](PauseInputs& t, Vec2 at) { t.tap(at); }, false},
    };
    auto stillOffered = [](PauseInputs& t) {
        t.frames(60);
        EXPECT_TRUE(t.shown(BattlePanels::Revive));
    };
    auto failsSoon = [](PauseInputs& t) {
        EXPECT_TRUE(t.until([&] { return t.shown(BattlePanels::Failure); }, 4)) << "the failure never came";
    };
    auto staysPut = [](PauseInputs& t) {
        float scale = t.w.time().timeScale;
        t.frames(60);
        EXPECT_EQ(t.w.time().timeScale, scale);
    };
    const PhaseCase phases[] = {
        {"loading", &PauseInputs::loading, PhaseCase::Nothing,
         [](PauseInputs& t) {
             EXPECT_TRUE(t.until([&] { return t.startShown(); }, 4)) << "the start button never came";
         }},
        {"ready", &PauseInputs::ready, PhaseCase::Nothing, [](PauseInputs& t) { EXPECT_TRUE(t.startShown()); }},
        {"running", &PauseInputs::running, PhaseCase::Pauses, nullptr},
        {"won", &PauseInputs::won, PhaseCase::Pauses,
         [](PauseInputs& t) { EXPECT_TRUE(t.until([&] { return t.shown(BattlePanels::Completion); }, 4)); }},
        {"paused", &PauseInputs::paused, PhaseCase::Resumes, nullptr},
        {"revive offered", &PauseInputs::offered, PhaseCase::Nothing, stillOffered},
        {"video showing", &PauseInputs::videoShowing, PhaseCase::Nothing, stillOffered},
        {"declined", &PauseInputs::declined, PhaseCase::Nothing, failsSoon},
        {"time up", &PauseInputs::timeUp, PhaseCase::Nothing, failsSoon},
        {"completed", &PauseInputs::completed, PhaseCase::Nothing, staysPut},
        {"failed", &PauseInputs::failed, PhaseCase::Nothing, staysPut},
    };

    for (const PhaseCase& phase : phases) {
        for (const PauseInput& input : inputs) {
            SCOPED_TRACE(std::string(phase.name) + ", " + input.name);
            PauseInputs t;
            (t.*phase.reach)();
            if (::testing::Test::HasFatalFailure()) return;
            const float scaleBefore = t.w.time().timeScale;
            const std::size_t mark = t.w.log().size();
            auto pausesLogged = [&] {
                auto lines = t.w.log().since(mark);
                return std::count(lines.begin(), lines.end(), "Done");
            };
            input.press(t, spot);
            t.frames(1);

            bool pauses = phase.does == PhaseCase::Pauses;
            bool resumes = phase.does == PhaseCase::Resumes && input.onThePausePanel;
            if (pauses) {
                EXPECT_TRUE(t.shown(BattlePanels::Pause));
                EXPECT_FALSE(t.shown(BattlePanels::Hud));
                EXPECT_EQ(t.w.time().timeScale, 0);
                EXPECT_EQ(pausesLogged(), 1);
                // RESUME goes on where the battle was.
                ASSERT_TRUE(t.ui.click(*t.w.findByPath("Canvas/PausePanel/Resume")->getComponent<Button>()));
                t.frames(1);
                EXPECT_EQ(t.w.time().timeScale, 1);
            } else if (resumes) {
                EXPECT_FALSE(t.shown(BattlePanels::Pause));
                EXPECT_TRUE(t.shown(BattlePanels::Hud));
                EXPECT_EQ(t.w.time().timeScale, 1);
            } else {
                EXPECT_EQ(t.w.time().timeScale, scaleBefore) << "time was stopped or started";
                EXPECT_EQ(t.shown(BattlePanels::Pause), phase.does == PhaseCase::Resumes);
                EXPECT_EQ(pausesLogged(), 0);
            }
            if (phase.goesOn) phase.goesOn(t);
            EXPECT_TRUE(ts::test::engineErrors(t.w.log()).empty());
        }
    }
}
