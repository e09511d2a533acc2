// The automated player: one decision between every two frames, from what the screen shows
// (objects by path), the game's components' fields and the stored settings (the key table);
// its actions are button clicks through the UI service and held axes and buttons on a
// scripted input source. Everything it decides depends on the simulated clock only, so a
// seed repeats the whole run.
#include "host/AutoPlayer.h"
#include "host/HumanPilot.h"

#include "battle/GameController.h"
#include "common/Scenes.h"
#include "common/StoredKeys.h"
#include "frontend/MenuManager.h"
#include "vehicle/Tank.h"

#include "platform/adsdk/AdSdk.h"
#include "platform/core/Fnv1a.h"
#include "platform/input/Input.h"
#include "platform/kits/FirstPerson.h"
#include "platform/kits/WeaponController.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiService.h"

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>
#include <stdexcept>

namespace ts {

namespace {

// The screens the player knows, by object path in the scenes.
namespace menu {
constexpr const char* kPrivacyPanel = "Canvas/PrivacyPanel";
constexpr const char* kPrivacyAccept = "Canvas/PrivacyPanel/Accept";
constexpr const char* kExitPanel = "Canvas/ExitPanel";
constexpr const char* kExitNo = "Canvas/ExitPanel/No";
constexpr const char* kSettingsPanel = "Canvas/SettingsPanel";
constexpr const char* kSettingsClose = "Canvas/SettingsPanel/Close";
constexpr const char* kLoadingPanel = "Canvas/LoadingPanel";
constexpr const char* kMainPanel = "Canvas/MainPanel";
constexpr const char* kPlay = "Canvas/MainPanel/Play";
constexpr const char* kShopPanel = "Canvas/ShopPanel";
constexpr const char* kShopNext = "Canvas/ShopPanel/Next";
constexpr const char* kShopBuy = "Canvas/ShopPanel/Buy";
constexpr const char* kShopSelect = "Canvas/ShopPanel/Select";
constexpr const char* kShopContinue = "Canvas/ShopPanel/Continue";
constexpr const char* kCoinOffer = "Canvas/ShopPanel/CoinOffer";
constexpr const char* kModes = "Canvas/ModeLevelPanel/Modes";
constexpr const char* kModeBack = "Canvas/ModeLevelPanel/Back";
constexpr const char* kNormal = "Canvas/ModeLevelPanel/Modes/Normal";
constexpr const char* kFree = "Canvas/ModeLevelPanel/Modes/Free";
constexpr const char* kTime = "Canvas/ModeLevelPanel/Modes/Time";
constexpr const char* kLevels = "Canvas/ModeLevelPanel/Levels";
constexpr const char* kLevel1 = "Canvas/ModeLevelPanel/Levels/Level1";
constexpr const char* kLevelOffer = "Canvas/ModeLevelPanel/Levels/LevelOffer";
}  // namespace menu

namespace battle {
constexpr const char* kStart = "Canvas/StartPanel/Startbtn";
constexpr const char* kPauseButton = "Canvas/HUD/PauseButton";
constexpr const char* kPausePanel = "Canvas/PausePanel";
constexpr const char* kPauseMainMenu = "Canvas/PausePanel/MainMenu";
constexpr const char* kFailPanel = "Canvas/FailPanel";
constexpr const char* kRetry = "Canvas/FailPanel/Retry";
constexpr const char* kFailMainMenu = "Canvas/FailPanel/MainMenu";
constexpr const char* kCompletePanel = "Canvas/CompletePanel";
constexpr const char* kNext = "Canvas/CompletePanel/Next";
constexpr const char* kCompleteMainMenu = "Canvas/CompletePanel/MainMenu";
constexpr const char* kRevivePanel = "Canvas/RevivePanel";
constexpr const char* kWatchVideo = "Canvas/RevivePanel/WatchVideo";
constexpr const char* kSkipVideo = "Canvas/RevivePanel/SkipVideo";
constexpr const char* kReviveError = "Canvas/RevivePanel/VideoError";
}  // namespace battle

constexpr const char* kMenuScene = Scenes::Menu.name;
constexpr const char* kBattleScene = Scenes::Battlefield.name;
constexpr const char* kModeNames[] = {"normal", "time", "free"};
constexpr const char* kEnemyTag = "Enemy";
constexpr const char* kPlayerTag = "Player";
constexpr const char* kEngineError = "Engine error: ";

// Where on an enemy the player aims, above its feet; low enough for a crawler.
constexpr float kAimHeight = 0.7f;
constexpr float kFireRange = 90;       // world units
constexpr float kCloseRange = 19;      // backs off inside this, just beyond an enemy's bite
constexpr float kFarRange = 30;        // closes in beyond this
constexpr float kMenuPatience = 90;    // seconds in the menu before giving up on it
constexpr float kCutOffGrace = 60;     // past the battle limit, before ending it from outside
constexpr double kCloseReaction = 0.6; // seconds from an advert's close control showing to the click on it

// A screen the player cannot drive: a missing object or a menu that leads nowhere.
struct DriveError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Looks at the store between the ad network's events and the game's own step, so an outcome
// is seen before whoever asked for the video takes it.
class AutoplayWatch : public Service {
public:
    explicit AutoplayWatch(World&) {}
    void phase(Phase p) override {
        if (p == Phase::Physics && afterAdEvents) afterAdEvents();
    }
    std::function<void()> afterAdEvents;
};


std::string fixed1(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

}  // namespace

std::string progressLine(const BattleReport& r, int battles) {
    return "battle " + std::to_string(r.number) + "/" + std::to_string(battles) + " " + r.mode + " " + r.outcome +
           ": kills " + std::to_string(r.kills) + ", coins " + std::to_string(r.coins) + ", level " +
           std::to_string(r.level) + " (total kills " + std::to_string(r.totalKills) + ", vehicles owned " +
           std::to_string(r.vehiclesOwned) + ")" + (r.unsaved.empty() ? "" : "; not saved: " + r.unsaved);
}

std::string summaryLine(const AutoplayTally& t, int battles, int coins, int level, std::uint64_t seed) {
    double rate = t.wallSeconds > 0 ? t.simulatedSeconds / t.wallSeconds : 0;
    return "autoplay: " + std::to_string(battles) + " battles, " + std::to_string(t.won) + " won, " +
           std::to_string(t.lost) + " lost, " + std::to_string(t.left) + " left; " + std::to_string(t.creditedKills) +
           " kills; coins " + std::to_string(coins) + "; level " + std::to_string(level) + "; " +
           fixed1(t.simulatedSeconds) + " simulated seconds in " + fixed1(t.wallSeconds) + " s of wall time (" +
           fixed1(rate) + " simulated seconds per second); seed " + std::to_string(seed);
}

struct AutoPlayer::Impl {
    Impl(AutoPlayer& owner, GameHost& host, AutoplayOptions options)
        : owner(owner), host(host), opt(options), world(host.world()) {
        input = &world.service<Input>().scripted();
        world.service<AutoplayWatch>().afterAdEvents = [this] { watchStore(); };
        world.log().setSink([this](const std::string& line) { onLog(line); });
    }
    ~Impl() {
        world.log().setSink(nullptr);
        if (auto* watch = world.findService<AutoplayWatch>()) watch->afterAdEvents = nullptr;
    }

    AutoPlayer& owner;
    GameHost& host;
    AutoplayOptions opt;
    World& world;
    ScriptedInput* input = nullptr;
    AutoplayTally tally;
    std::vector<BattleReport> reports;
    Fnv1a trace;  // of every battle frame seen and every battle's outcome

    // Scene tracking.
    std::uint64_t loadsSeen = 0;
    std::string scene;
    double sceneSince = 0;
    int cooldown = 0;  // frames before the next click: a click lands in the next frame
    double closableSince = -1;  // device time the advert on screen became closable, or -1

    // The battle under way, from the menu click that launched it to its outcome.
    bool inBattle = false;
    BattleReport current;
    double launchedAt = 0;
    int vehicleCount = 0;
    int reviveOffers = 0;  // over the run: the player alternates when a video is unlikely
    int normalBattles = 0;

    // This visit of the menu.
    bool shopDone = false;
    bool offerTried = false;
    int pendingOffer = -1;  // reward kind of the menu video awaited, or -1
    double offerAt = 0;
    bool offerArmedSeen = false;
    int buyIndex = -1;
    int buyPrice = 0;

    // This load of the battle scene (a granted revive reloads it).
    bool started = false;
    double firstStartAt = -1;  // of the battle, across revive reloads
    enum class Revive { None, Watching, Skipped } revive = Revive::None;
    double watchAt = 0;
    bool leaving = false;
    bool gaveUp = false;
    double gaveUpAt = 0;
    bool outcomeSeen = false;
    bool reviveVideoAsked = false;
    bool cuttingOff = false;
    int hookedBattle = 0;  // the battle beforeBattle was last called for

    // Driving.
    Ref<GameObject> player;
    // The enemies active after the last frame; nothing is removed before the next one ends.
    std::vector<GameObject*> enemies;
    std::unique_ptr<HumanPilot> human;  // with humanLike: this battle scene's pilot
    Vec3 lastCheckPos{0, 0, 0};
    double nextStuckCheck = 0;
    double reverseUntil = 0;
    float lastThrottle = 0;

    double now() const { return world.time().realtime; }

    // ---- the engine, as a player sees it

    GameObject* object(const char* path) const { return world.findByPath(path); }
    bool shown(const char* path) const {
        GameObject* o = object(path);
        return o && o->activeInHierarchy();
    }

    // Clicks a button the way a player would; false while it cannot be clicked yet.
    bool click(const char* path) {
        if (cooldown > 0) return false;
        GameObject* o = object(path);
        if (!o) throw DriveError("no object at " + std::string(path) + " in the " + scene + " scene");
        auto* button = o->getComponent<Button>();
        if (!button) throw DriveError(std::string(path) + " in the " + scene + " scene has no button");
        if (!o->activeInHierarchy() || !button->interactable) return false;
        if (!world.service<UiService>().click(*button)) return false;
        cooldown = 1;
        return true;
    }

    // The first component of the game's type T in the scene, as the scene walk finds it.
    template <class T>
    T* find() const {
        return static_cast<T*>(world.findObjectOfType(T::staticType()));
    }

    int stored(const std::string& key) const { return world.store().getInt(key); }
    bool owned(int vehicle) const { return stored(ownershipKey(vehicle)) == 1; }
    // What the store holds on disk: what the player would find after a restart.
    int saved(const std::string& key) const { return world.store().readBack(key).value_or(0); }
    int savedOwnedCount() const {
        int n = 0;
        for (int i = 0; i < vehicleCount; ++i) n += saved(ownershipKey(i)) == 1 ? 1 : 0;
        return n;
    }

    bool advertOnScreen() const {
        auto* ads = world.findService<AdSdk>();
        return ads && ads->presentation().fullScreen.has_value();
    }

    void neutral() {
        input->setAxis("Horizontal", 0);
        input->setAxis("Vertical", 0);
        input->setAxis("Mouse X", 0);
        input->setAxis("Mouse Y", 0);
        input->releaseButton("Fire1");
    }

    // ---- observations outside the decisions

    void onLog(const std::string& line) {
        if (line.rfind(kEngineError, 0) != 0) return;
        ++tally.engineErrors;
        if (tally.firstEngineErrors.size() < 5) tally.firstEngineErrors.push_back(line);
        if (opt.errors) *opt.errors << line << std::endl;
    }

    void watchStore() {
        int reward = stored(keys::reward);
        if (reward == 0) return;
        if (scene == kMenuScene && pendingOffer >= 0) {
            if (reward == 1) (pendingOffer == 0 ? tally.coinRewards : tally.levelRewards)++;
            pendingOffer = -1;
        } else if (scene == kBattleScene && reviveVideoAsked) {
            if (reward == 1) {
                ++tally.revivesGranted;
                ++current.revivesTaken;
            }
            reviveVideoAsked = false;
        }
    }

    // ---- the run

    int run(std::ostream& out) {
        using Clock = std::chrono::steady_clock;
        auto wallStart = Clock::now();
        double simStart = now();
        int code = 0;
        try {
            host.start();
            noteScene();
            while (static_cast<int>(reports.size()) < opt.battles) {
                decide(out);
                if (static_cast<int>(reports.size()) >= opt.battles) break;
                if (!host.step()) throw DriveError("the game quit before the battles were played");
                afterFrame(out);
            }
        } catch (const DriveError& e) {
            out << "autoplay: cannot go on: " << e.what() << std::endl;
            code = 2;
        }
        neutral();
        tally.simulatedSeconds = now() - simStart;
        tally.wallSeconds = std::chrono::duration<double>(Clock::now() - wallStart).count();
        tally.traceHash = trace.value();
        SettingsStore& store = world.store();
        bool allSaved = store.saveNow();
        out << summaryLine(tally, static_cast<int>(reports.size()), saved(keys::Coins), saved(keys::Level), world.random().seed())
            << std::endl;
        if (tally.engineErrors > 0) {
            out << "autoplay: " << tally.engineErrors << " engine errors, the first: " << tally.firstEngineErrors.front()
                << std::endl;
        }
        if (code == 0 && tally.cutOff > 0) code = 1;
        if (!allSaved) {
            out << "autoplay: progress not saved: " << store.saveProblem() << "; lost when the game ends: "
                << store.unsavedChanges() << std::endl;
            if (code == 0) code = kExitNotSaved;
        }
        return code;
    }

    void noteScene() {
        loadsSeen = world.loadsCompleted();
        scene = world.sceneName();
        sceneSince = now();
        if (scene == kMenuScene) enterMenu();
        else if (scene == kBattleScene) enterBattleScene();
    }

    void afterFrame(std::ostream& out) {
        if (cooldown > 0) --cooldown;
        if (world.loadsCompleted() != loadsSeen) {
            // Back in the menu without an outcome: the battle was left through the pause menu.
            if (world.sceneName() == kMenuScene && inBattle && !outcomeSeen)
                finishBattle(out, cuttingOff ? "cut off" : "left", 0);
            noteScene();
        }
        if (scene == kBattleScene) {
            enemies = world.findAllWithTag(kEnemyTag);
            traceFrame();
        }
    }

    void traceFrame() {
        trace.add(static_cast<std::uint64_t>(world.time().frameCount));
        if (GameObject* p = player.get()) {
            Vec3 pos = p->transform().position();
            trace.add(std::uint64_t{std::bit_cast<std::uint32_t>(pos.x)});
            trace.add(std::uint64_t{std::bit_cast<std::uint32_t>(pos.z)});
        }
        trace.add(std::uint64_t{enemies.size()});
    }

    // A player closes an interstitial once its close control shows, after a moment to find
    // it (the device's clock, which runs on under the advert); a rewarded video has no close
    // control and plays to its end.
    void closeAdvertOnceItMay() {
        auto* ads = world.findService<AdSdk>();
        std::optional<FullScreenAdvert> advert = ads ? ads->presentation().fullScreen : std::nullopt;
        if (!advert || !advert->closable) {
            closableSince = -1;
            return;
        }
        double t = world.time().deviceTime;
        if (closableSince < 0) closableSince = t;
        if (t - closableSince >= kCloseReaction && ads->closeFullScreen()) {
            closableSince = -1;
            ++tally.advertsClosed;
        }
    }

    void decide(std::ostream& out) {
        closeAdvertOnceItMay();
        if (scene == kBattleScene) decideBattle(out);
        else if (scene == kMenuScene) decideMenu();
        else throw DriveError("the game is in the " + scene + " scene, which the player does not know");
    }

    // ---- the menu

    void enterMenu() {
        neutral();
        shopDone = false;
        offerTried = false;
        pendingOffer = -1;
        buyIndex = -1;
        player = nullptr;
    }

    void decideMenu() {
        if (now() - sceneSince > kMenuPatience)
            throw DriveError("the menu did not lead into battle " + std::to_string(reports.size() + 1) + " within " +
                             fixed1(kMenuPatience) + " s");
        MenuManager* mm = find<MenuManager>();
        if (!mm) throw DriveError("the Menu scene has no MenuManager");
        vehicleCount = static_cast<int>(mm->Guns.size());
        confirmPurchase();
        if (advertOnScreen() || cooldown > 0) return;
        if (pendingOffer >= 0) {
            // The video's outcome reaches the store through the ad network (see watchStore).
            if (mm->Video) offerArmedSeen = true;
            bool handled = offerArmedSeen && !mm->Video;
            if (!handled && now() - offerAt < opt.videoPatience) return;
            pendingOffer = -1;
        }
        if (shown(menu::kPrivacyPanel)) click(menu::kPrivacyAccept);
        else if (shown(menu::kExitPanel)) click(menu::kExitNo);
        else if (shown(menu::kSettingsPanel)) click(menu::kSettingsClose);
        else if (shown(menu::kLoadingPanel)) return;  // the battle is on its way
        else if (shown(menu::kMainPanel)) click(menu::kPlay);
        else if (shown(menu::kShopPanel)) shop(*mm);
        else if (shown(menu::kLevels)) levels();
        else if (shown(menu::kModes)) modes();
    }

    // The first vehicle not owned yet, or -1.
    int nextToBuy() const {
        for (int i = 0; i < vehicleCount; ++i)
            if (!owned(i)) return i;
        return -1;
    }
    int bestOwned() const {
        for (int i = vehicleCount - 1; i >= 0; --i)
            if (owned(i)) return i;
        return 0;
    }
    bool canBuyNext(const MenuManager& mm) const {
        int next = nextToBuy();
        if (next < 0) return false;
        const std::vector<int>& prices = mm.Gunprice;
        return next < static_cast<int>(prices.size()) && stored(keys::Coins) >= prices[static_cast<std::size_t>(next)];
    }
    bool coinOfferDue(const MenuManager& mm) const { return !offerTried && nextToBuy() >= 0 && !canBuyNext(mm); }
    bool shopWorthVisiting(const MenuManager& mm) const {
        return canBuyNext(mm) || stored(keys::weapon) != bestOwned() || coinOfferDue(mm);
    }

    void confirmPurchase() {
        if (buyIndex < 0 || cooldown > 0) return;
        if (owned(buyIndex)) {
            ++tally.purchases;
            tally.spent += buyPrice;
        }
        buyIndex = -1;
    }

    void shop(const MenuManager& mm) {
        if (!opt.extras) {
            if (click(menu::kShopContinue)) shopDone = true;
            return;
        }
        int shownIndex = mm.Gunindex;
        int next = nextToBuy();
        if (canBuyNext(mm)) {
            if (shownIndex != next) {
                click(menu::kShopNext);
            } else if (click(menu::kShopBuy)) {
                buyIndex = next;
                buyPrice = mm.Gunprice[static_cast<std::size_t>(next)];
            }
            return;
        }
        int best = bestOwned();
        if (stored(keys::weapon) != best) {
            click(shownIndex != best ? menu::kShopNext : menu::kShopSelect);
            return;
        }
        // Short of coins for the next vehicle: a video for 500, once a visit.
        if (coinOfferDue(mm)) {
            if (click(menu::kCoinOffer)) {
                armOffer(0);
                ++tally.coinOffers;
            }
            return;
        }
        if (click(menu::kShopContinue)) shopDone = true;
    }

    void armOffer(int kind) {
        offerTried = true;
        pendingOffer = kind;
        offerAt = now();
        offerArmedSeen = false;
    }

    const char* nextMode() const { return opt.onlyMode.empty() ? kModeNames[reports.size() % 3] : opt.onlyMode.c_str(); }

    void modes() {
        MenuManager* mm = find<MenuManager>();
        // Sent straight to the modes after a battle: through the shop first when it has
        // something for the player.
        if (opt.extras && !shopDone && mm && shopWorthVisiting(*mm)) {
            click(menu::kModeBack);
            return;
        }
        std::string mode = nextMode();
        if (mode == "normal") click(menu::kNormal);
        else launch(mode == "time" ? menu::kTime : menu::kFree);
    }

    void levels() {
        if (std::string(nextMode()) != "normal") {
            // The level choice belongs to normal mode: back to the modes.
            click(menu::kModeBack);
            return;
        }
        // Every other normal battle, first a video for a level.
        if (opt.extras && !offerTried && normalBattles % 2 == 1) {
            if (click(menu::kLevelOffer)) {
                armOffer(1);
                ++tally.levelOffers;
            }
            return;
        }
        launch(menu::kLevel1);
    }

    void launch(const char* button) {
        if (cooldown > 0) return;
        int number = static_cast<int>(reports.size()) + 1;
        if (owner.beforeBattle && hookedBattle != number) owner.beforeBattle(number);
        hookedBattle = number;
        if (!click(button)) return;
        inBattle = true;
        gaveUp = false;
        firstStartAt = -1;
        cuttingOff = false;
        current = BattleReport{};
        current.number = number;
        current.mode = nextMode();
        if (current.mode == "normal") ++normalBattles;
        launchedAt = now();
    }

    // ---- the battle

    void enterBattleScene() {
        neutral();
        started = false;
        revive = Revive::None;
        leaving = false;
        outcomeSeen = false;
        reviveVideoAsked = false;
        player = nullptr;
        enemies.clear();
        human.reset();
        reverseUntil = 0;
        nextStuckCheck = 0;
        if (!inBattle) throw DriveError("the battle scene opened without the menu launching a battle");
    }

    void finishBattle(std::ostream& out, const std::string& outcome, int kills) {
        current.outcome = outcome;
        current.kills = kills;
        current.coins = saved(keys::Coins);
        current.level = saved(keys::Level);
        current.totalKills = saved(keys::TotalKills);
        current.vehiclesOwned = savedOwnedCount();
        current.unsaved = world.store().unsavedChanges();
        current.seconds = now() - launchedAt;
        if (outcome == "won") ++tally.won;
        else if (outcome == "lost") ++tally.lost;
        else if (outcome == "left") ++tally.left;
        else ++tally.cutOff;
        tally.creditedKills += kills;
        trace.add(static_cast<std::uint64_t>(kills) * 31 + static_cast<std::uint64_t>(current.coins));
        reports.push_back(current);
        inBattle = false;
        out << progressLine(current, opt.battles) << std::endl;
        if (owner.afterBattle) owner.afterBattle(reports.back());
    }

    void decideBattle(std::ostream& out) {
        double t = now();
        if (outcomeSeen) {
            neutral();
            leaveAfterOutcome();
            return;
        }
        bool failed = shown(battle::kFailPanel), completed = shown(battle::kCompletePanel);
        if (failed || completed) {
            neutral();
            GameController* gc = find<GameController>();
            if (!gc) throw DriveError("the Battlefield scene has no GameController");
            outcomeSeen = true;
            finishBattle(out, completed ? "won" : "lost", gc->Enemieskilled);
            return;
        }
        if (t - launchedAt > opt.battleLimit + kCutOffGrace) {
            // The game offered no way out in time: end the battle from outside.
            neutral();
            cuttingOff = true;
            world.time().timeScale = 1;
            if (!world.loadPending()) world.loadScene(kMenuScene);
            return;
        }
        if (advertOnScreen()) {
            neutral();
            return;
        }
        if (shown(battle::kPausePanel)) {
            neutral();
            click(battle::kPauseMainMenu);  // the player pauses only to leave
            return;
        }
        if (shown(battle::kRevivePanel)) {
            neutral();
            decideRevive(t);
            return;
        }
        if (!started) {
            neutral();
            if (shown(battle::kStart) && click(battle::kStart)) {
                started = true;
                if (firstStartAt < 0) firstStartAt = t;
            }
            return;
        }
        if (current.mode == "free" && !gaveUp && t - firstStartAt > opt.freeModeLimit) {
            gaveUp = true;
            gaveUpAt = t;
        }
        bool overLimit = t - launchedAt > opt.battleLimit || (gaveUp && t - gaveUpAt > opt.freeModeLimit);
        if (overLimit && !leaving && shown(battle::kPauseButton)) {
            neutral();
            if (click(battle::kPauseButton)) leaving = true;
            return;
        }
        fight(t);
    }

    void decideRevive(double t) {
        if (cooldown > 0) return;
        if (revive == Revive::None) {
            // A video is likely when the network fills; otherwise every other offer.
            auto* ads = world.findService<AdSdk>();
            bool likely = ads && ads->settings().rewarded == RewardedMode::Fill;
            bool take = opt.extras && !gaveUp && (likely || reviveOffers % 2 == 0);
            if (click(take ? battle::kWatchVideo : battle::kSkipVideo)) {
                ++reviveOffers;
                revive = take ? Revive::Watching : Revive::Skipped;
                watchAt = t;
                reviveVideoAsked = take;
            }
        } else if (revive == Revive::Watching) {
            if (shown(battle::kReviveError) || t - watchAt > opt.videoPatience)
                if (click(battle::kSkipVideo)) revive = Revive::Skipped;
        }
    }

    void leaveAfterOutcome() {
        if (advertOnScreen()) return;
        bool won = shown(battle::kCompletePanel);
        // Mostly on to the level choice; every third outcome through the main menu.
        int n = won ? tally.won : tally.lost;
        const char* button = won ? (n % 3 == 0 ? battle::kCompleteMainMenu : battle::kNext)
                                 : (n % 3 == 0 ? battle::kFailMainMenu : battle::kRetry);
        click(button);
    }

    // ---- driving, aiming and firing

    GameObject* findPlayer() {
        GameObject* p = player.get();
        if (!p || !p->activeInHierarchy()) {
            p = world.findWithTag(kPlayerTag);
            player = p;
        }
        return p;
    }

    void fight(double t) {
        GameObject* p = findPlayer();
        if (!p) {
            neutral();
            return;
        }
        float dt = world.time().deltaTime;
        if (dt <= 0) {
            neutral();
            return;
        }
        if (opt.humanLike) {
            if (!human) human = std::make_unique<HumanPilot>(world, *input, world.random().seed() * 31 + reports.size());
            if (human->fight(*p, t)) return;
        }
        // The shots leave along the weapon's forward: a launcher of the vehicle, or the
        // first-person weapon on the character's head.
        auto* hull = static_cast<Tank*>(p->getComponent(Tank::staticType()));
        auto* person = p->getComponent<FirstPersonPlayer>();
        const Transform* muzzle = nullptr;
        if (auto* launcher = p->getComponentInChildren<WeaponLauncher>()) muzzle = &launcher->transform();
        else if (auto* rifle = p->getComponentInChildren<FirstPersonWeapon>()) muzzle = &rifle->transform();
        const Transform& body = p->transform();
        Vec3 pos = body.position();

        // The nearest enemy, counting one ahead as nearer than one the vehicle must turn to.
        GameObject* target = nullptr;
        float best = std::numeric_limits<float>::infinity();
        for (GameObject* e : enemies) {
            Vec3 to = e->transform().position() - pos;
            float turn = std::fabs(math::wrap180(math::yawOf(to) - math::yawOf(body.forward())));
            float score = math::flatDistance(e->transform().position(), pos) * (1 + turn / 90);
            if (score < best) {
                best = score;
                target = e;
            }
        }
        // With nobody in sight, towards the middle of the field, where the spawners send them.
        Vec3 goal = target ? target->transform().position() + Vec3(0, kAimHeight, 0) : Vec3(0, kAimHeight, 0);
        float dist = math::flatDistance(goal, pos);

        float hullError = math::wrap180(math::yawOf(goal - pos) - math::yawOf(body.forward()));
        Vec3 from = muzzle ? muzzle->position() : pos;
        Vec3 facing = muzzle ? muzzle->forward() : body.forward();
        float aimYaw = math::wrap180(math::yawOf(goal - from) - math::yawOf(facing));
        float aimPitch = math::elevationOf(goal - from) - math::elevationOf(facing);

        // Turn rates, to close a share of the error each frame whatever the step.
        float hullRate = hull ? hull->TurnSpeed : 0;
        float aimRate = hull ? 2 * hull->TurretSpeed : person ? person->LookSpeed : 0;
        auto share = [&](float error, float rate, float limit) {
            return rate > 0 ? math::clamp(0.3f * error / (rate * dt), -limit, limit) : 0.f;
        };

        float throttle = 0;
        if (!target) throttle = dist > 15 ? 1.f : 0.f;
        else if (gaveUp) throttle = dist > 2 ? 1.f : 0.f;  // out of the fight: let them come
        else if (dist > kFarRange) throttle = 1;
        else if (dist < kCloseRange) throttle = -1;  // keep them at the end of the gun
        if (std::fabs(hullError) > 60 && throttle > 0) throttle = 0;  // turn first

        float steer = hull ? share(hullError, hullRate, 1) : 0;
        if (t < reverseUntil) {
            throttle = -1;
            steer = 1;
        } else if (t >= nextStuckCheck) {
            // Pushing against something for a second and a half: back off while turning.
            if (nextStuckCheck > 0 && std::fabs(lastThrottle) > 0.5f && math::flatDistance(pos, lastCheckPos) < 0.3f)
                reverseUntil = t + 1.0;
            lastCheckPos = pos;
            nextStuckCheck = t + 1.5;
        }
        lastThrottle = throttle;

        input->setAxis("Horizontal", person ? (t < reverseUntil ? 1.f : 0.f) : steer);
        input->setAxis("Vertical", throttle);
        input->setAxis("Mouse X", share(aimYaw, aimRate, 3));
        input->setAxis("Mouse Y", share(aimPitch, aimRate, 3));

        float tolerance = math::clamp(std::atan2(0.8f, std::max(dist, 0.1f)) * kRad2Deg, 0.8f, 6.f);
        bool onTarget = target && !gaveUp && dist < kFireRange && std::fabs(aimYaw) < tolerance &&
                        std::fabs(aimPitch) < tolerance + 1;
        if (onTarget) input->holdButton("Fire1");
        else input->releaseButton("Fire1");
    }
};

AutoPlayer::AutoPlayer(GameHost& host, AutoplayOptions options) : impl_(std::make_unique<Impl>(*this, host, options)) {}
AutoPlayer::~AutoPlayer() = default;
int AutoPlayer::run(std::ostream& out) { return impl_->run(out); }
const AutoplayTally& AutoPlayer::tally() const { return impl_->tally; }
const std::vector<BattleReport>& AutoPlayer::reports() const { return impl_->reports; }

int runAutoplay(HostConfig config, int battles, std::ostream& out) {
    // Interstitials as a phone's network serves them, closed by the player once they may be;
    // --ads may still change them.
    config.adNetwork.paceInterstitialsAsAPhone();
    GameHost host(std::move(config));
    AutoplayOptions options;
    options.battles = battles;
    AutoPlayer player(host, options);
    return player.run(out);
}

}  // namespace ts
