// The automated player's run: one decision between every two frames - the advert's close
// control first, then the menu's or the battle's policy - and, after each frame, the scene it
// shows noted and the battle frame traced. Its actions are button clicks through the UI
// service and held axes and buttons on a scripted input source. Everything it decides depends
// on the simulated clock only, so a seed repeats the whole run.
#include "host/AutoPlayer.h"

#include "common/Scenes.h"
#include "common/StoredKeys.h"
#include "host/AutoplayRecord.h"
#include "host/AutoplayScreen.h"
#include "host/AutoplayWatch.h"
#include "host/BattlePolicy.h"
#include "host/MenuPolicy.h"

#include "platform/adsdk/AdSdk.h"

#include <chrono>
#include <ostream>

using namespace ts;

namespace {

constexpr const char* kMenuScene = Scenes::Menu.name;
constexpr const char* kBattleScene = Scenes::Battlefield.name;
constexpr double kCloseReaction = 0.6;  // seconds from an advert's close control showing to the click on it

}  // namespace

struct AutoPlayer::Impl {
    Impl(AutoPlayer& owner, GameHost& host, AutoplayOptions options)
        : host(host),
          opt(std::move(options)),
          screen(host.world()),
          record(owner, opt),
          watch(host.world(), record.tally, opt.errors, [this](int reward) { rewardSeen(reward); }),
          menu(screen, record, opt),
          battle(screen, record, opt) {}

    GameHost& host;
    AutoplayOptions opt;
    AutoplayScreen screen;
    AutoplayRecord record;
    AutoplayWatch watch;
    MenuPolicy menu;
    BattlePolicy battle;
    std::uint64_t loadsSeen = 0;
    double closableSince = -1;  // device time the advert on screen became closable, or -1

    World& world() { return host.world(); }

    int run(std::ostream& out) {
        using Clock = std::chrono::steady_clock;
        auto wallStart = Clock::now();
        double simStart = screen.now();
        int code = play(out);
        screen.neutral();
        AutoplayTally& tally = record.tally;
        tally.simulatedSeconds = screen.now() - simStart;
        tally.wallSeconds = std::chrono::duration<double>(Clock::now() - wallStart).count();
        tally.traceHash = record.trace.value();
        return summarise(out, code);
    }

    // The battles, until the count asked for; 2 when a screen could not be driven.
    int play(std::ostream& out) {
        try {
            host.start();
            noteScene();
            while (static_cast<int>(record.reports.size()) < opt.battles) {
                decide(out);
                if (static_cast<int>(record.reports.size()) >= opt.battles) break;
                if (!host.step()) throw DriveError("the game quit before the battles were played");
                afterFrame(out);
            }
        } catch (const DriveError& e) {
            out << "autoplay: cannot go on: " << e.what() << std::endl;
            return 2;
        }
        return 0;
    }

    // The summary, the engine errors and what could not be saved; the run's exit code.
    int summarise(std::ostream& out, int code) {
        const AutoplayTally& tally = record.tally;
        SettingsStore& store = world().store();
        bool allSaved = store.saveNow();
        out << summaryLine(tally, static_cast<int>(record.reports.size()), screen.saved(keys::Coins),
                           screen.saved(keys::Level), world().random().seed())
            << std::endl;
        if (tally.engineErrors > 0) {
            out << "autoplay: " << tally.engineErrors
                << " engine errors, the first: " << tally.firstEngineErrors.front() << std::endl;
        }
        if (code == 0 && tally.cutOff > 0) code = 1;
        if (!allSaved) {
            out << "autoplay: progress not saved: " << store.saveProblem()
                << "; lost when the game ends: " << store.unsavedChanges() << std::endl;
            if (code == 0) code = kExitNotSaved;
        }
        return code;
    }

    void noteScene() {
        loadsSeen = world().loadsCompleted();
        screen.scene = world().sceneName();
        if (screen.scene == kMenuScene) menu.enter();
        else if (screen.scene == kBattleScene) battle.enter();
    }

    void afterFrame(std::ostream& out) {
        if (screen.cooldown > 0) --screen.cooldown;
        if (world().loadsCompleted() != loadsSeen) {
            if (world().sceneName() == kMenuScene) battle.backInTheMenu(out);
            noteScene();
        }
        if (screen.scene == kBattleScene) {
            battle.afterFrame();
            record.trace.frame(world(), battle.player(), battle.enemiesSeen());
        }
    }

    void decide(std::ostream& out) {
        closeAdvertOnceItMay();
        if (screen.scene == kBattleScene) battle.decide(out);
        else if (screen.scene == kMenuScene) menu.decide();
        else throw DriveError("the game is in the " + screen.scene + " scene, which the player does not know");
    }

    // A player closes an interstitial once its close control shows, after a moment to find
    // it (the device's clock, which runs on under the advert); a rewarded video has no close
    // control and plays to its end.
    void closeAdvertOnceItMay() {
        auto* ads = world().findService<AdSdk>();
        std::optional<FullScreenAdvert> advert = ads ? ads->presentation().fullScreen : std::nullopt;
        if (!advert || !advert->closable) {
            closableSince = -1;
            return;
        }
        double t = world().time().deviceTime;
        if (closableSince < 0) closableSince = t;
        if (t - closableSince >= kCloseReaction && ads->closeFullScreen()) {
            closableSince = -1;
            ++record.tally.advertsClosed;
        }
    }

    // A reward value in the store, seen before whoever asked for the video takes it.
    void rewardSeen(int reward) {
        if (screen.scene == kMenuScene) menu.rewardSeen(reward);
        else if (screen.scene == kBattleScene) battle.rewardSeen(reward);
    }
};

AutoPlayer::AutoPlayer(GameHost& host, AutoplayOptions options) : impl_(std::make_unique<Impl>(*this, host, options)) {}
AutoPlayer::~AutoPlayer() = default;
int AutoPlayer::run(std::ostream& out) { return impl_->run(out); }
const AutoplayTally& AutoPlayer::tally() const { return impl_->record.tally; }
const std::vector<BattleReport>& AutoPlayer::reports() const { return impl_->record.reports; }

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
