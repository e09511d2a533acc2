// GameController: battle set-up, modes, countdown, health, and the battle's outcomes, each
// step and operation a move of the world's BattleFlow.
#include "battle/GameController.h"

#include "ads/AdManager.h"
#include "battle/BattlePanels.h"
#include "common/StoredKeys.h"
#include "common/Wallet.h"
#include "platform/core/Fields.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"

#include <cmath>
#include <cstdio>

using namespace ts;

Ref<GameController> GameController::_instance;

TS_STATIC_RESET(GameController) { GameController::_instance = nullptr; }

// invoke names its target by these strings, so loadingwait, timezero, Spawnenemy, SaveLife, Fail
// and Complete must be spelled the same here and in the calls below.
TS_REGISTER(GameController, Component) {
    ops("loadingwait", &GameController::loadingwait);
    ops("timezero", &GameController::timezero);
    ops("StartGame", &GameController::StartGame);
    ops("Spawnenemy", &GameController::Spawnenemy);
    ops("DisplayTime", &GameController::DisplayTime);
    ops("UpdateHealth", &GameController::UpdateHealth);
    ops("Pause", &GameController::Pause);
    ops("pausedelay", &GameController::pausedelay);
    ops("Resume", &GameController::Resume);
    ops("Restart", &GameController::Restart);
    ops("Next", &GameController::Next);
    ops("MainMenu", &GameController::MainMenu);
    ops("WatchVideo", &GameController::WatchVideo);
    ops("SkipVideo", &GameController::SkipVideo);
    ops("SaveLife", &GameController::SaveLife);
    ops("Fail", &GameController::Fail);
    ops("Complete", &GameController::Complete);
}

void GameController::describe(Fields& f) {
    f("Timer", Timer);
    f("timevalue", timevalue);
    f("timerText", timerText);
    f("Panels", Panels);
    f("playerpos", playerpos);
    f("Players", Players);
    f("PlayerHealths", PlayerHealths);
    f("Map", Map);
    f("ThisPlayerHealth", ThisPlayerHealth);
    f("Environments", Environments);
    f("EnvironmentEffect", EnvironmentEffect);
    f("EnvironmentSkybox", EnvironmentSkybox);
    f("EnvironmentFog", EnvironmentFog);
    f("Enemyspawner", Enemyspawner);
    f("videoerror", videoerror);
    f("Startbtn", Startbtn);
    f("PlayerHealth", PlayerHealth);
    f("Reloadslider", Reloadslider);
    f("HitSound", HitSound);
    f("Enemytextfield", Enemytextfield);
    f("ObjectiveText", ObjectiveText);
    f("GameOverText", GameOverText);
    f("Enemieskilled", Enemieskilled);
    f("PlayerSelected", PlayerSelected);
    f("levelselected", levelselected);
    f("levelcontroller", levelcontroller);
    f.state("compbool", compbool);
    f("archade", archade);
    f("timermode", timermode);
    f("normalmode", normalmode);
    f("enemycounter", enemycounter);
    f.state("failaut", failaut);
    f("failbool", failbool);
    f.state("EnvironmentNo", EnvironmentNo);
    f.state("randomno", randomno);
    f.state("videobool", videobool);
    f.state("battlePhase", battlePhase);
}

BattleFlow& GameController::flow() {
    if (!flow_) flow_ = &BattleFlow::of(world());
    return *flow_;
}

void GameController::mirrorFlow() {
    const BattleFlow& f = flow();
    compbool = f.goalMet();
    failaut = f.offerScheduled();
    videobool = f.videoAwaited();
    if (battlePhase != phaseName(f.phase())) battlePhase = phaseName(f.phase());
}

// Levels count from 0, so t is the level counted from 1. Up to t = 4 the limit is 1, after that 2
// for every full five: level 8 gives t = 9 and 2 * (9 / 5) = 2, level 9 gives t = 10 and 4.
int spawnerLimitForLevel(int level) {
    int t = addSaturating(level, 1);
    return t <= 4 ? 1 : 2 * (t / 5);
}

// The goal grows by one kill per level: level 0 needs 1, level 9 needs 10.
int GameController::killTarget() const { return addSaturating(levelselected, 1); }

std::string GameController::counterText() const {
    return std::to_string(Enemieskilled) + " / " + std::to_string(killTarget());
}

GameObject& GameController::panel(int index) const { return *at(Panels, index); }

// ---- set-up, loading, ready, start

void GameController::start() {
    World& w = world();
    SettingsStore& store = w.store();
    _instance = this;
    // A new battle: bites and shells cost nothing until it runs, so a bite left over from the
    // last battle never hurts this one.
    flow().begin();

    randomno = w.random().range(0, static_cast<int>(playerpos.size()));

    int previous = storedValue(store, keys::PreviousEnvironment);
    int count = static_cast<int>(Environments.size());
    EnvironmentNo = w.random().range(0, count);
    // With a single environment there is nothing else to draw: use it.
    while (EnvironmentNo == previous && count > 1) EnvironmentNo = w.random().range(0, count);

    at(Environments, EnvironmentNo)->setActive(true);
    at(EnvironmentEffect, EnvironmentNo)->setActive(true);
    RenderSettings& look = w.service<RenderSettings>();
    look.skybox = at(EnvironmentSkybox, EnvironmentNo);
    look.fogColor = at(EnvironmentFog, EnvironmentNo);

    store.setInt(keys::PreviousEnvironment, EnvironmentNo);

    archade = storedValue(store, keys::arc);
    normalmode = storedValue(store, keys::normal);
    timermode = storedValue(store, keys::timelap);
    levelselected = storedLevel(store, w.log());

    writeSpawnerLimits();

    PlayerSelected = storedVehicle(store, static_cast<int>(Players.size()), w.log());
    panel(BattlePanels::VehicleTwo).setActive(PlayerSelected == 2);

    ThisPlayerHealth = at(PlayerHealths, PlayerSelected);
    at(Players, PlayerSelected)->setActive(true);
    // Where the start will put it, from the first frame, when a mode will place it: the start
    // panel shows the vehicle on its own ground, and the start does not make it jump. With no
    // mode the start places nothing, and the vehicle keeps its place in the scene.
    if (storedValue(store, keys::normal) == 1 || storedValue(store, keys::arc) == 1 ||
        storedValue(store, keys::timelap) == 1)
        placeVehicle();

    invoke("loadingwait", 0);

    Enemieskilled = storedCarriedKills(store, killTarget(), w.log());
    store.setInt(keys::Enemykilled, 0);
    mirrorFlow();
}

// The spawners are the enemies' (a folder above this one): their limit goes in through the
// engine's reflection, by type and field name. Every child of every group that carries a
// spawner gets it.
void GameController::writeSpawnerLimits() {
    const TypeInfo* spawner = Registry::instance().find("Spawner");
    if (!spawner) return;
    const int limit = spawnerLimitForLevel(levelselected);
    for (auto& group : Enemyspawner) {
        if (!group) continue;
        for (auto& child : group->children())
            if (Component* s = child->getComponent(*spawner))
                if (int* max = typedField<int>(*s, "MaxSpwawn")) *max = limit;
    }
}

void GameController::loadingwait() {
    if (flow().phase() != BattlePhase::Loading) return;
    panel(BattlePanels::Play).setActive(false);
    panel(BattlePanels::Start).setActive(true);
    panel(BattlePanels::Loading).setActive(false);
    invoke("timezero", 2);
}

void GameController::timezero() {
    if (!flow().ready()) return;
    mirrorFlow();
    world().time().timeScale = 0;
    Startbtn->setActive(true);
}

void GameController::StartGame() {
    // Once, from the ready step: the start button shows nowhere else.
    if (!flow().start()) return;
    mirrorFlow();
    World& w = world();
    SettingsStore& store = w.store();
    w.time().timeScale = 1;
    panel(BattlePanels::Start).setActive(false);
    panel(BattlePanels::Hud).setActive(true);
    panel(BattlePanels::Play).setActive(true);
    Map->setEnabled(true);

    w.log().write(std::to_string(levelselected) + "select levelllllllllllllll");
    if (storedValue(store, keys::normal) == 1) {
        w.log().write("Normal modeeeeeeeeeeee");
        Timer->setActive(false);
        enemycounter->setActive(true);
        Enemytextfield->text = " 0 / " + std::to_string(killTarget());
        placement();
    }
    if (storedValue(store, keys::arc) == 1) {
        w.log().write("Free modeeeeeeeeeeee");
        Timer->setActive(false);
        enemycounter->setActive(false);
        placement();
    }
    if (storedValue(store, keys::timelap) == 1) {
        w.log().write("Time modeeeeeeeeeeee");
        enemycounter->setActive(true);
        Timer->setActive(true);
        Enemytextfield->text = " 0 / " + std::to_string(killTarget());
        placement();
    }
}

void GameController::placement() {
    invoke("Spawnenemy", 5);
    placeVehicle();
}

void GameController::placeVehicle() {
    GameObject& vehicle = *at(Players, PlayerSelected);
    GameObject& spot = *at(playerpos, randomno);
    vehicle.transform().setPosition(spot.transform().position());
    vehicle.transform().setRotation(spot.transform().rotation());
}

void GameController::Spawnenemy() { at(Enemyspawner, randomno)->setActive(true); }

// ---- every frame

void GameController::update() {
    World& w = world();
    SettingsStore& store = w.store();
    BattleFlow& f = flow();

    // The "Pause" button, and a pause asked for by another control (GameManager.Pause on the
    // Escape key) in an earlier frame: both by the pause button's rule.
    const bool pauseAsked = f.takePauseRequest(w.time().frameCount);
    if (w.service<Input>().getButtonUp("Pause") || pauseAsked) Pause();

    // The goal is met once the kills reach the target, also when they jump past it.
    if (storedValue(store, keys::normal) == 1 && Enemieskilled >= killTarget() && !compbool)
        meetGoal("Normal modeeeeeeeeeeee1");

    if (storedValue(store, keys::arc) == 1) w.log().write("Free modeeeeeeeeeeee1");

    if (storedValue(store, keys::timelap) == 1) {
        if (timevalue > 0) {
            if (Enemieskilled >= killTarget() && !compbool) meetGoal("Time modeeeeeeeeeeee1");
        } else if (timevalue == 0 && !compbool) {
            // A completion already on its way is not overtaken by the time-out.
            Timer->setActive(false);
            panel(BattlePanels::Hud).setActive(false);
            if (f.timeUp()) invoke("Fail", 1);
        }
    }

    if (failbool && !failaut) {
        // From the goal on no offer comes: the battle is won.
        if (f.scheduleOffer()) invoke("SaveLife", 3);
        failbool = false;
    }

    if (videobool) {
        int reward = storedValue(store, keys::reward);
        if (reward == 1) {
            // The revive comes first, before an outcome due in this frame; after an outcome
            // (the offer is over) the reward is taken without a reload, which would carry
            // credited kills into a battle that credits them again.
            if (f.revive()) {
                w.time().timeScale = 1;
                w.loadScene(w.sceneIndex());
                store.setInt(keys::Enemykilled, Enemieskilled);
            }
            f.videoAnswered();
            store.setInt(keys::reward, 0);
        } else if (reward == 2) {
            if (f.videoFailed()) videoerror->setActive(true);
            f.videoAnswered();
            store.setInt(keys::reward, 0);
        }
    }
    mirrorFlow();

    if (timevalue > 0) {
        timevalue -= w.time().deltaTime;
    } else {
        w.log().write("else parttttt");
        timevalue = 0;
    }
    DisplayTime(timevalue);
}

void GameController::meetGoal(const char* line) {
    BattleFlow& f = flow();
    const bool offerUp = f.phase() == BattlePhase::ReviveOffered || f.phase() == BattlePhase::VideoShowing;
    if (!f.meetGoal()) return;
    world().log().write(line);
    invoke("Complete", 3);
    mirrorFlow();
    if (offerUp) {
        // Won behind the offer: it ends, and the battle runs on with its HUD to the completion;
        // a video still awaited is taken by the polling without a reload.
        endOffer();
        panel(BattlePanels::Hud).setActive(true);
        panel(BattlePanels::Play).setActive(true);
        world().time().timeScale = 1;
    }
    AdManager::_Instance->ShowInterstitial();
}

void GameController::DisplayTime(float timeToDisplay) {
    // A last step below zero would otherwise be floored to -1 in both fields.
    if (timeToDisplay < 0) timeToDisplay = 0;
    double minutes = std::floor(timeToDisplay / 60.0f);
    // Floored first because the format would round: 125.7 seconds show as 02:05, not 02:06.
    double seconds = std::floor(std::fmod(timeToDisplay, 60.0f));
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02.0f:%02.0f", minutes, seconds);
    timerText->text = buf;
}

void GameController::UpdateHealth(float Healthvalue) {
    world().log().write("value " + formatFloat(Healthvalue));
    PlayerHealth->setValue(Healthvalue);
    // Reads the control's value back after setting it, and anything under 0.1 counts as dead. The
    // flag only asks; update takes it up and schedules SaveLife.
    if (PlayerHealth->value() < 0.1f) failbool = true;
}

// ---- outcomes

void GameController::Pause() {
    // Only a running battle pauses (won included): not before the start, nor over the revive,
    // failure or completion panels, where a resume would let queued outcomes run again.
    if (!flow().pause()) return;
    world().log().write("Done");
    world().time().timeScale = 0;
    Map->setEnabled(false);
    panel(BattlePanels::Pause).setActive(true);
    panel(BattlePanels::Hud).setActive(false);
}

void GameController::pausedelay() { panel(BattlePanels::Hud).setActive(false); }

void GameController::Resume() {
    // Only a paused battle resumes; an ended one stands still until the player leaves it.
    if (!flow().resume()) return;
    panel(BattlePanels::Pause).setActive(false);
    panel(BattlePanels::Hud).setActive(true);
    world().time().timeScale = 1;
    Map->setEnabled(true);
}

void GameController::leaveBattle(bool toLevels) {
    // The first way out wins; nothing the scene still had on its way happens after it.
    if (!flow().leave()) return;
    mirrorFlow();
    World& w = world();
    if (toLevels) w.store().setInt(keys::Gotolevels, 1);
    w.time().timeScale = 1;
    w.loadScene(w.sceneIndex() - 1);
}

void GameController::Restart() { leaveBattle(true); }
void GameController::Next() { leaveBattle(true); }
void GameController::MainMenu() { leaveBattle(false); }

void GameController::SaveLife() {
    // No offer once the battle is won or over (a revive would carry credited kills into a new
    // battle that credits them again), nor before it runs or while it is paused.
    if (!flow().offer()) return;
    mirrorFlow();
    world().time().timeScale = 0;
    panel(BattlePanels::Hud).setActive(false);
    panel(BattlePanels::Revive).setActive(true);
    panel(BattlePanels::Play).setActive(false);
}

void GameController::WatchVideo() {
    if (!flow().watchVideo()) return;
    mirrorFlow();
    world().time().timeScale = 1;
    AdManager::_Instance->showRewardedVideo();
}

void GameController::SkipVideo() {
    // Only over the offer: declining after the outcome would start an ended battle's time again.
    if (!flow().decline()) return;
    mirrorFlow();
    world().time().timeScale = 1;
    panel(BattlePanels::Revive).setActive(false);
    AdManager::_Instance->ShowInterstitial();
    invoke("Fail", 3);
}

// An outcome, or the goal, ends a revive offer that is still up: its panel and notice go; a
// video still awaited is taken by the polling without a reload.
void GameController::endOffer() {
    panel(BattlePanels::Revive).setActive(false);
    videoerror->setActive(false);
}

void GameController::Fail() {
    // A battle credits its outcome once, and none after a revive or a way out was asked for.
    if (!flow().fail()) return;
    mirrorFlow();
    world().time().timeScale = 0;
    endOffer();
    panel(BattlePanels::Failure).setActive(true);
    Map->setEnabled(false);
    int earned = creditKills();
    at(GameOverText, 1)->text = outcomeSummary(earned, " ");
}

void GameController::Complete() {
    if (!flow().complete()) return;
    mirrorFlow();
    World& w = world();
    SettingsStore& store = w.store();
    w.time().timeScale = 0;
    endOffer();
    panel(BattlePanels::Hud).setActive(false);
    panel(BattlePanels::Play).setActive(false);
    panel(BattlePanels::Completion).setActive(true);
    Map->setEnabled(false);
    store.setInt(keys::Level, nextLevel(store, w.log()));
    int earned = creditKills();
    at(GameOverText, 0)->text = outcomeSummary(earned, "");
}

int GameController::creditKills() {
    SettingsStore& store = world().store();
    int earned = mulSaturating(Enemieskilled, kCoinsPerKill);
    Wallet(store, world().log()).add(earned);
    store.setInt(keys::TotalKills, addSaturating(storedValue(store, keys::TotalKills), Enemieskilled));
    return earned;
}

std::string GameController::outcomeSummary(int earned, const char* lineEnd) const {
    const SettingsStore& store = world().store();
    return "Enemies Killed : " + std::to_string(Enemieskilled) + lineEnd + "\nTotal Coins : " + std::to_string(earned) +
           " \nTotal Enemies Killed : " + std::to_string(storedValue(store, keys::TotalKills)) + lineEnd +
           "\nTotal Coins : " + std::to_string(storedValue(store, keys::Coins));
}

void GameController::creditKill() {
    if (!flow().killsCount()) return;
    Enemieskilled = addSaturating(Enemieskilled, 1);
    Enemytextfield->text = counterText();
}
