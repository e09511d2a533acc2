// BattleFlowFuzzer: drives the real game headless (the Battlefield and Menu scenes, the real
// ad manager over the simulated network) through random flows - kills, bites, shell hits,
// health reports, each pause input, the revive buttons under every rewarded outcome, the goal,
// time-outs, the ways out and scene loads, at random frames - and checks after every frame
// what must always hold:
//   frozen     the time scale is 0 only with a panel or an advert that offers a way on;
//   credit     Coins, TotalKills and Level change only when an outcome is entered, by its rule
//              (50 coins and one kill per kill, a level for a completion), and every kill is
//              credited once - a revive carries only what nothing has credited yet;
//   error      no "Engine error:" line;
//   shown      the outcome summaries, the kill counter and the menu's labels show the store;
//   won        from the goal on, the player loses no health and no revive offer is up;
//   liveness   a met goal, a declined offer and a time-out end the battle when their delay
//              (in game time) has run.
// A flow is one seed: the same seed plays the same flow. TS_FLOW_WITHOUT="NAME,NAME" leaves
// actions ("pause input", "bite", ..., "calls": operations called where no button shows them)
// and checks ("won", ...) out, to look past one fault at the others; TS_FLOW_LOG=1 puts the
// game's log lines in the trail.
#pragma once

#include "ads/AdManager.h"
#include "battle/BattlePanels.h"
#include "battle/GameController.h"
#include "common/Scenes.h"
#include "common/StoredKeys.h"
#include "enemies/Ai_Damaged.h"
#include "enemies/EnemyNavMeshMovement.h"
#include "frontend/MenuManager.h"
#include "platform/adsdk/AdSdk.h"
#include "platform/kits/DamageBase.h"
#include "platform/kits/FirstPerson.h"
#include "platform/ui/Widgets.h"
#include "support/GameWorld.h"
#include "vehicle/ControlsCard.h"
#include "vehicle/GameManager.h"
#include "vehicle/Tank.h"
#include "vehicle/TankGame.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace ts::test {

struct FlowFinding {
    std::uint64_t seed = 0;
    std::int64_t frame = 0;
    std::string rule;    // which of the checks above
    std::string detail;  // what was seen
    std::string trail;   // the flow's last actions, oldest first
};

struct FlowStats {
    long flows = 0, frames = 0, battles = 0, completions = 0, failures = 0, revives = 0, pauses = 0, offers = 0,
         adverts = 0, menus = 0;
    void add(const FlowStats& o) {
        flows += o.flows, frames += o.frames, battles += o.battles, completions += o.completions;
        failures += o.failures, revives += o.revives, pauses += o.pauses, offers += o.offers;
        adverts += o.adverts, menus += o.menus;
    }
};

class BattleFlowFuzzer {
public:
    // One flow of at most `frames` frames from `seed`; stops at its first finding.
    BattleFlowFuzzer(std::uint64_t seed, int frames) : seed_(seed), frames_(frames), rng_(seed) {}

    void run() {
        stats.flows = 1;
        setUp();
        for (int i = 0; i < frames_ && findings.empty(); ++i) {
            act();
            w_.frame();
            ++stats.frames;
            check();
        }
    }

    std::vector<FlowFinding> findings;
    FlowStats stats;

private:
    static constexpr int kBattle = Scenes::Battlefield.index;
    static constexpr int kMenu = Scenes::Menu.index;

    // ---- the flow's dice

    int roll(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
    template <class T> const T& pick(const std::vector<T>& v) {
        return v[static_cast<std::size_t>(roll(0, static_cast<int>(v.size()) - 1))];
    }

    // ---- what the game shows

    GameController* gc() const { return GameController::_instance.get(); }
    bool inBattle() const { return w_.sceneIndex() == kBattle && gc(); }
    bool shown(int panel) const {
        GameController* c = gc();
        if (!c || static_cast<std::size_t>(panel) >= c->Panels.size() || !c->Panels[static_cast<std::size_t>(panel)])
            return false;
        return c->Panels[static_cast<std::size_t>(panel)]->activeInHierarchy();
    }
    bool shownAt(const char* path) const {
        GameObject* o = w_.findByPath(path);
        return o && o->activeInHierarchy();
    }
    Button* buttonAt(const char* path) const {
        GameObject* o = w_.findByPath(path);
        Button* b = o ? o->getComponent<Button>() : nullptr;
        return b && b->clickable() ? b : nullptr;
    }
    bool advertUp() { return w_.service<AdSdk>().presentation().fullScreen.has_value(); }
    bool adBreakUp() const {
        AdManager* m = AdManager::_Instance.get();
        GameObject* overlay = m ? m->gameObject().childOrNull(1) : nullptr;
        return overlay && overlay->activeInHierarchy();
    }
    bool compbool() const {
        GameController* c = gc();
        const bool* b = c ? typedField<bool>(*c, "compbool") : nullptr;
        return b && *b;
    }
    // The player's health as the vehicle or the first-person character holds it; INT_MIN when
    // there is none.
    int playerHealth() const {
        GameController* c = gc();
        if (!c || c->PlayerSelected < 0 || static_cast<std::size_t>(c->PlayerSelected) >= c->Players.size())
            return INT_MIN;
        GameObject* p = c->Players[static_cast<std::size_t>(c->PlayerSelected)].get();
        if (!p) return INT_MIN;
        if (const Tank* t = p->getComponent<Tank>()) return t->HP;
        if (const FirstPersonPlayer* f = p->getComponent<FirstPersonPlayer>()) return f->health();
        return INT_MIN;
    }
    GameObject* playerObject() const {
        GameController* c = gc();
        if (!c || c->PlayerSelected < 0 || static_cast<std::size_t>(c->PlayerSelected) >= c->Players.size())
            return nullptr;
        return c->Players[static_cast<std::size_t>(c->PlayerSelected)].get();
    }
    int stored(const char* key) { return w_.store().getInt(key, 0); }

    // ---- set-up: a store, a mode, the network's answers, then the battle

    void setUp() {
        w_.random().setSeed(seed_);
        ControlsCard::shownThisRun = true;  // the card has tests of its own
        SettingsStore& s = w_.store();
        s.setInt(keys::privacypolicy, 1);
        s.setInt(keys::Coins, roll(0, 1000));
        s.setInt(keys::TotalKills, roll(0, 100));
        s.setInt(keys::Level, roll(0, 3));
        s.setInt(keys::weapon, roll(0, 3));
        chooseMode();
        AdSdk& sdk = w_.service<AdSdk>();
        sdk.script("rewarded", pick(rewardedOutcomes()));
        sdk.script("interstitial", chance(0.8) ? "fill" : "nofill");
        sdk.script("video-length", chance(0.5) ? "0.5" : "1.5");
        model_ = {stored(keys::Coins), stored(keys::TotalKills), stored(keys::Level)};
        note("set-up: coins " + std::to_string(model_.coins) + ", kills " + std::to_string(model_.kills) + ", level " +
             std::to_string(model_.level) + ", vehicle " + std::to_string(stored(keys::weapon)) + ", " + modeName());
        w_.load(kBattle);
        afterLoad();
    }
    static const std::vector<std::string>& rewardedOutcomes() {
        static const std::vector<std::string> v{"fill", "nofill", "playfail", "never"};
        return v;
    }
    void chooseMode() {
        SettingsStore& s = w_.store();
        for (const char* k : {keys::normal, keys::arc, keys::timelap}) s.setInt(k, 0);
        int m = roll(0, 9);
        if (m < 5) s.setInt(keys::normal, 1);
        else if (m < 8) s.setInt(keys::timelap, 1);
        else if (m < 9) s.setInt(keys::arc, 1);
        // m == 9: no mode at all, as the menu can leave it
    }
    std::string modeName() {
        if (stored(keys::normal) == 1) return "normal";
        if (stored(keys::timelap) == 1) return "time";
        if (stored(keys::arc) == 1) return "free";
        return "no mode";
    }
    void afterLoad() {
        logMark_ = 0;
        scanLog();  // the set-up's lines
    }

    // ---- the actions

    struct Action {
        const char* name;
        int weight;
        std::function<void()> run;
    };

    void note(std::string what) {
        trail_.push_back("f" + std::to_string(w_.time().frameCount) + " " + std::move(what));
        if (trail_.size() > (traceLog_ ? 400u : 40u)) trail_.pop_front();
    }

    // A button as a player presses it, when it is on screen; now and then its operation is
    // called wherever the flow is, as another control or a script could.
    void press(const char* path, const char* op, double callChance = 0.15) {
        if (Button* b = buttonAt(path); b && chance(0.9)) {
            note(std::string("press ") + path);
            w_.service<UiService>().click(*b);
        } else if (GameController* c = gc(); c && chance(callChance) && !leftOut("calls")) {
            note(std::string("call GameController.") + op);
            w_.callOperation(*c, op);
        }
    }

    void tapPause(const std::string& which) {
        note("input " + which);
        ++stats.pauses;
        ScriptedInput& in = *w_.input;
        // As the window binds them: the keyboard's Escape is the key and the "Pause" button,
        // P and the gamepad's Start the button; the gamepad's Back holds the Escape key.
        if (which == "Escape") {
            in.tapKey(Key::Escape);
            in.tapButton("Pause");
        } else if (which == "P" || which == "Start") {
            in.tapButton("Pause");
        } else if (which == "Back") {
            in.tapKey(Key::Escape);
        } else if (which == "PauseButton") {
            if (Button* b = buttonAt("Canvas/HUD/PauseButton")) w_.service<UiService>().click(*b);
        } else if (which == "GameManager.Pause") {
            if (GameManager* m = TankGame::TankGameManager.get()) w_.callOperation(*m, "Pause");
        }
    }

    // Whether the battle moves now: kills, bites and shells need game time, and none come
    // while an advert holds the game.
    bool live() { return w_.time().timeScale != 0 && !advertUp(); }

    void killOne() {
        GameController* c = gc();
        if (!c) return;
        // The way the first-person weapon kills: hits on a live enemy's health.
        for (GameObject* e : w_.findAllWithTag("Enemy")) {
            Ai_Damaged* h = e->getComponent<Ai_Damaged>();
            if (!h || !(h->My_Health > 0) || e->destroyed()) continue;
            note("kill " + e->name);
            for (int i = 0; i < 100 && h->My_Health > 0; ++i) w_.callOperation(*h, "Get_Damage");
            return;
        }
        // No enemy on the field yet: the way a destroyed enemy vehicle is counted.
        note("kill (a vehicle)");
        w_.guarded(c, "fuzz kill", [&] { c->creditKill(); });
    }

    std::vector<Action> battleActions() {
        return {
            {"kill", 5,
             [this] {
                 if (live()) killOne();
             }},
            {"goal", 2,
             [this] {
                 GameController* c = gc();
                 if (!c || !live()) return;
                 note("goal");
                 for (int i = 0; i < 8 && c->Enemieskilled < c->killTarget(); ++i) killOne();
             }},
            {"bite", 6,
             [this] {
                 if (!live()) return;
                 note("bite");
                 EnemyNavMeshMovement::ApplyDamageToPlayer = true;
             }},
            {"shell", 4,
             [this] {
                 GameObject* p = playerObject();
                 GameObject* enemyTank = w_.findByPath("EnemyTank0");
                 if (!p || !live()) return;
                 DamagePack pack;
                 pack.Damage = roll(20, 300);
                 pack.Owner = enemyTank;
                 note("shell " + std::to_string(pack.Damage));
                 w_.sendMessage(*p, "ApplyDamage", pack);
             }},
            {"health", 5,
             [this] {
                 GameController* c = gc();
                 if (!c) return;
                 float h = chance(0.5) ? 0.05f : 0.6f;
                 note("health " + std::to_string(h));
                 w_.guarded(c, "fuzz health", [&] { c->UpdateHealth(h); });
             }},
            {"defeat and goal", 2,
             [this] {
                 // The last bite and the last kill at one moment: the health report now, the
                 // goal a frame or two later.
                 GameController* c = gc();
                 if (!c || !live()) return;
                 note("defeat, then the goal");
                 w_.guarded(c, "fuzz health", [&] { c->UpdateHealth(0.05f); });
                 later(roll(1, 3), [this] {
                     GameController* g = gc();
                     if (!g || !live()) return;
                     note("goal");
                     for (int i = 0; i < 8 && g->Enemieskilled < g->killTarget(); ++i) killOne();
                 });
             }},
            {"pause input", 8,
             [this] {
                 static const std::vector<std::string> inputs{"Escape", "P",           "Start",
                                                              "Back",   "PauseButton", "GameManager.Pause"};
                 tapPause(pick(inputs));
             }},
            {"start", 10, [this] { press("Canvas/StartPanel/Startbtn", "StartGame"); }},
            {"resume", 6, [this] { press("Canvas/PausePanel/Resume", "Resume"); }},
            {"watch video", 6, [this] { press("Canvas/RevivePanel/WatchVideo", "WatchVideo"); }},
            {"skip video", 4, [this] { press("Canvas/RevivePanel/SkipVideo", "SkipVideo"); }},
            {"save life", 1,
             [this] {
                 if (GameController* c = gc(); c && !leftOut("calls")) {
                     note("call GameController.SaveLife");
                     w_.callOperation(*c, "SaveLife");
                 }
             }},
            {"rewarded outcome", 3,
             [this] {
                 const std::string& o = pick(rewardedOutcomes());
                 note("ads rewarded " + o);
                 w_.service<AdSdk>().script("rewarded", o);
             }},
            {"time out", 2,
             [this] {
                 GameController* c = gc();
                 if (!c || stored(keys::timelap) != 1 || c->timevalue <= 0) return;
                 note("time out");
                 c->timevalue = 0.2f;
             }},
            // The ways out are called where no button shows them more rarely, so that battles
            // last to their outcomes.
            {"restart", 2,
             [this] {
                 press(shownAt("Canvas/FailPanel") ? "Canvas/FailPanel/Retry" : "Canvas/CompletePanel/Next", "Restart",
                       0.03);
             }},
            {"next", 2, [this] { press("Canvas/CompletePanel/Next", "Next", 0.03); }},
            {"main menu", 2,
             [this] {
                 press(shownAt("Canvas/PausePanel")  ? "Canvas/PausePanel/MainMenu"
                       : shownAt("Canvas/FailPanel") ? "Canvas/FailPanel/MainMenu"
                                                     : "Canvas/CompletePanel/MainMenu",
                       "MainMenu", 0.03);
             }},
            {"reload", 1,
             [this] {
                 // As the game loads a scene: time running first.
                 if (!chance(0.3)) return;
                 note("load Battlefield");
                 w_.time().timeScale = 1;
                 w_.load(kBattle);
                 afterLoad();
             }},
        };
    }

    // An action a few frames from now, in the same battle.
    void later(int frames, std::function<void()> f) {
        later_.push_back({w_.time().frameCount + frames, gc(), std::move(f)});
    }

    void act() {
        actions();
        preFrameKills_ = gc() ? gc()->Enemieskilled : 0;
    }

    void actions() {
        for (std::size_t i = 0; i < later_.size();) {
            if (later_[i].frame > w_.time().frameCount) {
                ++i;
                continue;
            }
            Later l = std::move(later_[i]);
            later_.erase(later_.begin() + static_cast<std::ptrdiff_t>(i));
            if (l.battle && l.battle.get() == gc()) l.run();
        }
        if (w_.sceneIndex() == kMenu) {
            // The menu: a while later the player picks a mode and a level, and the battle loads.
            if (++menuFrames_ > 30 && chance(0.1)) {
                chooseMode();
                note("from the menu: " + modeName());
                w_.load(kBattle);
                afterLoad();
                menuFrames_ = 0;
            }
            return;
        }
        if (!inBattle() || !chance(0.12)) return;
        // Under a full-screen advert nothing reaches the game; only the network runs on.
        if (advertUp()) {
            if (chance(0.1)) {
                const std::string& o = pick(rewardedOutcomes());
                note("ads rewarded " + o);
                w_.service<AdSdk>().script("rewarded", o);
            }
            return;
        }
        if (actions_.empty()) {
            actions_ = battleActions();
            std::erase_if(actions_, [](const Action& a) { return leftOut(a.name); });
        }
        int total = 0;
        for (const Action& a : actions_) total += a.weight;
        int r = roll(0, total - 1);
        for (const Action& a : actions_) {
            if (r < a.weight) {
                a.run();
                return;
            }
            r -= a.weight;
        }
    }

    // ---- the checks

    static bool leftOut(const std::string& name) {
        static const std::string without = [] {
            const char* v = std::getenv("TS_FLOW_WITHOUT");
            return v ? "," + std::string(v) + "," : std::string();
        }();
        return !without.empty() && without.find("," + name + ",") != std::string::npos;
    }

    void find(const std::string& rule, const std::string& detail) {
        if (!findings.empty() || leftOut(rule)) return;
        FlowFinding f;
        f.seed = seed_;
        f.frame = w_.time().frameCount;
        f.rule = rule;
        f.detail = detail + " [" + describeState() + "]";
        std::ostringstream t;
        for (const std::string& s : trail_) t << "\n    " << s;
        f.trail = t.str();
        findings.push_back(std::move(f));
    }

    std::string describeState() {
        std::ostringstream s;
        s << "scene " << w_.sceneName() << ", time scale " << w_.time().timeScale << ", game time " << w_.time().time;
        if (GameController* c = gc()) {
            static const char* names[] = {"start",  "hud",     "pause", "failure", "completion",
                                          "revive", "loading", "play",  "blood",   "vehicle2"};
            s << ", panels:";
            for (int i = 0; i < 10; ++i)
                if (shown(i)) s << " " << names[i];
            s << ", start button " << (c->Startbtn && c->Startbtn->activeInHierarchy() ? "shown" : "hidden");
            s << ", kills " << c->Enemieskilled << "/" << c->killTarget();
        }
        if (advertUp()) s << ", advert up";
        if (adBreakUp()) s << ", ad break";
        return s.str();
    }

    void scanLog() {
        const auto lines = w_.log().since(logMark_);
        logMark_ = w_.log().size();
        for (const std::string& l : lines) {
            if (traceLog_) note("  log " + l);
            if (l.rfind("Engine error:", 0) == 0) find("error", l);
            if (l.rfind("showing rewarded video", 0) == 0) ++stats.adverts;
        }
    }

    static int saturated(long long v) { return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v); }

    void check() {
        // The trail keeps the game's own moves beside the flow's.
        if (w_.sceneIndex() != lastScene_) note("  scene " + w_.sceneName());
        if (w_.time().timeScale != lastScale_)
            note("  time scale " + std::to_string(static_cast<int>(w_.time().timeScale)));
        lastScene_ = w_.sceneIndex();
        lastScale_ = w_.time().timeScale;
        scanLog();
        if (w_.sceneIndex() != kMenu) inMenu_ = false;
        const bool battle = inBattle();
        creditedNow_ = false;
        if (w_.sceneIndex() == kMenu) checkMenu();
        if (battle) checkBattle();
        else endedWithTheFrame();
        checkFrozen(battle);
        checkStore();
    }

    // The battle's scene went at the end of this frame (a way out, a revive's reload, a load):
    // its kill count is gone with it, so the kills made just before the frame are taken from
    // the count read then; an outcome credited in that frame shows only in the store.
    void endedWithTheFrame() {
        if (!battle_.seen) return;
        if (preFrameKills_ > battle_.lastKills) uncredited_ += preFrameKills_ - battle_.lastKills;
        const bool storeMoved = stored(keys::Coins) != model_.coins || stored(keys::TotalKills) != model_.kills ||
                                stored(keys::Level) != model_.level;
        if (!battle_.credited && storeMoved) enterOutcome(stored(keys::Level) != model_.level);
        battle_ = {};
    }

    // What the model remembers of the battle on screen; reset at every new battle.
    struct BattleModel {
        Ref<GameController> controller;
        bool seen = false;
        int lastKills = 0;
        bool credited = false;
        bool outcomeShown = false;
        bool reviveShown = false;
        bool goal = false;
        double goalAt = 0;
        int healthAtGoal = INT_MIN;
        double declinedAt = -1;
        double timedOutAt = -1;
    };

    void checkBattle() {
        GameController& c = *gc();
        if (battle_.controller.get() != &c) {
            // A new battle: it starts with the kills carried to it, and only those.
            battle_ = {};
            battle_.controller = &c;
            battle_.seen = true;
            ++stats.battles;
            if (c.Enemieskilled != carried_)
                find("credit", "a battle started with " + std::to_string(c.Enemieskilled) + " kills, " +
                                   std::to_string(carried_) + " carried to it uncredited");
            uncredited_ = c.Enemieskilled;
            carried_ = 0;
            battle_.lastKills = c.Enemieskilled;
        }
        const double now = w_.time().time;

        // Kills: counted once each, never taken back, none after the outcome.
        int delta = c.Enemieskilled - battle_.lastKills;
        if (delta < 0) find("credit", "the kill count fell from " + std::to_string(battle_.lastKills));
        if (delta > 0 && battle_.credited) find("credit", "a kill counted after the outcome was credited");
        if (delta > 0) uncredited_ += delta;
        battle_.lastKills = c.Enemieskilled;

        // The outcome panels and the revive panel as they come and go.
        const bool completion = shown(BattlePanels::Completion), failure = shown(BattlePanels::Failure);
        const bool outcome = completion || failure;
        const bool revive = shown(BattlePanels::Revive);
        if (outcome && !battle_.outcomeShown) {
            if (battle_.credited) find("credit", "a second outcome");
            else enterOutcome(completion);
        }
        battle_.outcomeShown = outcome;
        if (revive && !battle_.reviveShown) ++stats.offers;
        // The panel gone with no outcome, no revive and no goal (which ends an offer): declined.
        if (!revive && battle_.reviveShown && !outcome && stored(keys::Enemykilled) == 0 && !compbool() &&
            battle_.declinedAt < 0)
            battle_.declinedAt = now;
        battle_.reviveShown = revive;

        // The won rule: from the goal on the player loses nothing.
        if (!battle_.goal && compbool()) {
            battle_.goal = true;
            battle_.goalAt = now;
            battle_.healthAtGoal = playerHealth();
        }
        if (battle_.goal && revive) find("won", "a revive offer is up after the goal was met");
        if (battle_.goal && !outcome) {
            int h = playerHealth();
            if (battle_.healthAtGoal != INT_MIN && h != INT_MIN && h < battle_.healthAtGoal)
                find("won", "the player lost health after the goal: " + std::to_string(battle_.healthAtGoal) + " -> " +
                                std::to_string(h));
        }

        // Liveness, in game time (which stands still while the battle does).
        if (stored(keys::timelap) == 1 && c.timevalue == 0 && !battle_.goal && battle_.timedOutAt < 0)
            battle_.timedOutAt = now;
        auto overdue = [&](double since, double delay) { return since >= 0 && now - since > delay + 0.5; };
        if (!outcome && !battle_.credited && stored(keys::Enemykilled) == 0) {
            if (battle_.goal && overdue(battle_.goalAt, 3) && !revive)
                find("liveness", "the goal was met but the completion never came");
            if (overdue(battle_.declinedAt, 3) && !revive)
                find("liveness", "the revive was declined but the failure never came");
            if (overdue(battle_.timedOutAt, 1) && !revive)
                find("liveness", "the time ran out but the failure never came");
        }

        // What is shown is what is stored.
        if (completion) expectSummary(c, 0);
        if (failure) expectSummary(c, 1);
        if (c.Enemytextfield && shown(BattlePanels::Hud) && c.enemycounter && c.enemycounter->activeInHierarchy()) {
            const std::string& t = c.Enemytextfield->text;
            std::string target = std::to_string(c.killTarget());
            if (t != " 0 / " + target && t != std::to_string(c.Enemieskilled) + " / " + target)
                find("shown", "the kill counter reads \"" + t + "\" for " + std::to_string(c.Enemieskilled) + " kills");
        }
    }

    void enterOutcome(bool completion) {
        completion ? ++stats.completions : ++stats.failures;
        const long long u = uncredited_;
        Expected e = model_;
        e.coins = saturated(static_cast<long long>(model_.coins) + std::min<long long>(u * 50, INT_MAX));
        e.kills = saturated(static_cast<long long>(model_.kills) + u);
        if (completion) e.level = saturated(static_cast<long long>(model_.level) + 1);
        if (stored(keys::Coins) != e.coins || stored(keys::TotalKills) != e.kills || stored(keys::Level) != e.level)
            find("credit", std::string(completion ? "the completion" : "the failure") + " of " + std::to_string(u) +
                               " uncredited kills stored coins " + std::to_string(stored(keys::Coins)) + ", kills " +
                               std::to_string(stored(keys::TotalKills)) + ", level " +
                               std::to_string(stored(keys::Level)) + "; the rules give " + std::to_string(e.coins) +
                               ", " + std::to_string(e.kills) + ", " + std::to_string(e.level));
        model_ = {stored(keys::Coins), stored(keys::TotalKills), stored(keys::Level)};
        uncredited_ = 0;
        battle_.credited = true;
        creditedNow_ = true;
    }

    void expectSummary(GameController& c, int which) {
        if (c.GameOverText.size() <= static_cast<std::size_t>(which) ||
            !c.GameOverText[static_cast<std::size_t>(which)])
            return;
        const std::string& t = c.GameOverText[static_cast<std::size_t>(which)]->text;
        std::string kills = "Total Enemies Killed : " + std::to_string(stored(keys::TotalKills));
        std::string coins = "Total Coins : " + std::to_string(stored(keys::Coins));
        if (t.find(kills) == std::string::npos || t.size() < coins.size() ||
            t.compare(t.size() - coins.size(), coins.size(), coins) != 0)
            find("shown", "the summary reads \"" + t + "\"");
    }

    void checkMenu() {
        if (!inMenu_) {
            inMenu_ = true;
            ++stats.menus;
        }
        // The menu writes its labels when it starts, which an advert over its first frames
        // puts off.
        MenuManager* m = w_.findObjectOfType<MenuManager>();
        if (!m || !m->started()) return;
        if (m->Coinstext && m->Coinstext->text != std::to_string(stored(keys::Coins)))
            find("shown",
                 "the menu shows " + m->Coinstext->text + " coins, " + std::to_string(stored(keys::Coins)) + " stored");
        if (m->Killstext && m->Killstext->text != std::to_string(stored(keys::TotalKills)))
            find("shown", "the menu shows " + m->Killstext->text + " kills, " +
                              std::to_string(stored(keys::TotalKills)) + " stored");
    }

    void checkFrozen(bool battle) {
        if (w_.time().timeScale != 0) return;
        if (advertUp() || adBreakUp()) return;
        if (battle) {
            GameController& c = *gc();
            bool startOffered = shown(BattlePanels::Start) && c.Startbtn && c.Startbtn->activeInHierarchy();
            if (startOffered || shown(BattlePanels::Pause) || shown(BattlePanels::Revive) ||
                shown(BattlePanels::Failure) || shown(BattlePanels::Completion))
                return;
        }
        find("frozen", "the time scale is 0 and nothing on screen offers a way on");
    }

    // The store moves only at an outcome (checked there); between outcomes it stays put, and a
    // revive carries exactly the kills nothing has credited.
    void checkStore() {
        if (stored(keys::Coins) != model_.coins || stored(keys::TotalKills) != model_.kills ||
            stored(keys::Level) != model_.level) {
            find("credit", "the store changed without an outcome: coins " + std::to_string(model_.coins) + " -> " +
                               std::to_string(stored(keys::Coins)) + ", kills " + std::to_string(model_.kills) +
                               " -> " + std::to_string(stored(keys::TotalKills)) + ", level " +
                               std::to_string(model_.level) + " -> " + std::to_string(stored(keys::Level)));
            model_ = {stored(keys::Coins), stored(keys::TotalKills), stored(keys::Level)};
        }
        // A revive carries the kills nothing has credited: those counted so far, and any the
        // game made in that frame before the battle's step wrote the carry.
        int carry = stored(keys::Enemykilled);
        if (carry != 0 && carry != lastCarry_) {
            ++stats.revives;
            if (creditedNow_)
                find("credit",
                     "a revive carries " + std::to_string(carry) + " kills that an outcome credited in the same frame");
            else if (carry < uncredited_ || carry > uncredited_ + kFrameKills)
                find("credit", "a revive carries " + std::to_string(carry) + " kills where " +
                                   std::to_string(uncredited_) + " are uncredited");
            carried_ = carry;
            uncredited_ = 0;
        }
        lastCarry_ = carry;
    }

    struct Expected {
        int coins = 0, kills = 0, level = 0;
    };

    std::uint64_t seed_;
    int frames_;
    std::mt19937_64 rng_;
    GameWorld w_;
    std::deque<std::string> trail_;
    std::size_t logMark_ = 0;
    Expected model_;
    BattleModel battle_;
    int uncredited_ = 0;
    int carried_ = 0;
    int lastCarry_ = 0;
    int preFrameKills_ = 0;
    bool creditedNow_ = false;
    static constexpr int kFrameKills = 4;  // at most this many kills of the game's own in one frame
    int menuFrames_ = 0;
    bool inMenu_ = false;
    int lastScene_ = -1;
    float lastScale_ = 1;
    std::vector<Action> actions_;
    struct Later {
        std::int64_t frame;
        Ref<GameController> battle;
        std::function<void()> run;
    };
    std::vector<Later> later_;
    const bool traceLog_ = std::getenv("TS_FLOW_LOG") != nullptr;  // the log lines in the trail too
};

// Runs flows `first` .. `first + count - 1`, each of at most `frames` frames.
struct FlowRun {
    std::vector<FlowFinding> findings;
    FlowStats stats;
};
inline FlowRun runFlows(std::uint64_t first, int count, int frames) {
    FlowRun r;
    for (int i = 0; i < count; ++i) {
        BattleFlowFuzzer f(first + static_cast<std::uint64_t>(i), frames);
        f.run();
        r.stats.add(f.stats);
        r.findings.insert(r.findings.end(), f.findings.begin(), f.findings.end());
    }
    return r;
}

inline std::string describe(const FlowFinding& f) {
    return "seed " + std::to_string(f.seed) + ", frame " + std::to_string(f.frame) + ": " + f.rule + ": " + f.detail +
           "\n  last actions:" + f.trail;
}

}  // namespace ts::test
