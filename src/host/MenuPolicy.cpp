// MenuPolicy: the menu's screens by path, one decision a frame from what they show, the
// menu manager's fields and the stored settings.
#include "host/MenuPolicy.h"

#include "common/StoredKeys.h"
#include "frontend/MenuManager.h"
#include "host/AutoplayRecord.h"
#include "host/AutoplayScreen.h"

using namespace ts;

namespace {

// The screens the player knows, by object path in the menu scene.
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

constexpr const char* kModeNames[] = {"normal", "time", "free"};
constexpr float kMenuPatience = 90;  // seconds in the menu before giving up on it

}  // namespace

void MenuPolicy::enter() {
    screen_.neutral();
    since_ = screen_.now();
    shopDone_ = false;
    offerTried_ = false;
    pendingOffer_ = -1;
    buyIndex_ = -1;
}

void MenuPolicy::decide() {
    if (screen_.now() - since_ > kMenuPatience)
        throw DriveError("the menu did not lead into battle " + std::to_string(record_.reports.size() + 1) +
                         " within " + oneDecimal(kMenuPatience) + " s");
    MenuManager* mm = screen_.find<MenuManager>();
    if (!mm) throw DriveError("the Menu scene has no MenuManager");
    record_.vehiclesInShop = static_cast<int>(mm->Guns.size());
    confirmPurchase();
    if (screen_.advertOnScreen() || screen_.cooldown > 0) return;
    if (waitingForAVideo(*mm)) return;
    if (screen_.shown(kPrivacyPanel)) screen_.click(kPrivacyAccept);
    else if (screen_.shown(kExitPanel)) screen_.click(kExitNo);
    else if (screen_.shown(kSettingsPanel)) screen_.click(kSettingsClose);
    else if (screen_.shown(kLoadingPanel)) return;  // the battle is on its way
    else if (screen_.shown(kMainPanel)) screen_.click(kPlay);
    else if (screen_.shown(kShopPanel)) shop(*mm);
    else if (screen_.shown(kLevels)) levels();
    else if (screen_.shown(kModes)) modes();
}

void MenuPolicy::rewardSeen(int reward) {
    if (pendingOffer_ < 0) return;
    if (reward == 1) (pendingOffer_ == 0 ? record_.tally.coinRewards : record_.tally.levelRewards)++;
    pendingOffer_ = -1;
}

// A menu video asked for and not over yet: its outcome reaches the store through the ad
// network (rewardSeen); the player waits for it, up to its patience.
bool MenuPolicy::waitingForAVideo(const MenuManager& mm) {
    if (pendingOffer_ < 0) return false;
    if (mm.Video) offerArmedSeen_ = true;
    bool handled = offerArmedSeen_ && !mm.Video;
    if (!handled && screen_.now() - offerAt_ < opt_.videoPatience) return true;
    pendingOffer_ = -1;
    return false;
}

// The first vehicle not owned yet, or -1.
int MenuPolicy::nextToBuy() const {
    for (int i = 0; i < record_.vehiclesInShop; ++i)
        if (!screen_.owned(i)) return i;
    return -1;
}

int MenuPolicy::bestOwned() const {
    for (int i = record_.vehiclesInShop - 1; i >= 0; --i)
        if (screen_.owned(i)) return i;
    return 0;
}

bool MenuPolicy::canBuyNext(const MenuManager& mm) const {
    int next = nextToBuy();
    if (next < 0) return false;
    const std::vector<int>& prices = mm.Gunprice;
    return next < static_cast<int>(prices.size()) &&
           screen_.stored(keys::Coins) >= prices[static_cast<std::size_t>(next)];
}

bool MenuPolicy::coinOfferDue(const MenuManager& mm) const {
    return !offerTried_ && nextToBuy() >= 0 && !canBuyNext(mm);
}

bool MenuPolicy::shopWorthVisiting(const MenuManager& mm) const {
    return canBuyNext(mm) || screen_.stored(keys::weapon) != bestOwned() || coinOfferDue(mm);
}

// A purchase clicked counts once the store shows the vehicle owned.
void MenuPolicy::confirmPurchase() {
    if (buyIndex_ < 0 || screen_.cooldown > 0) return;
    if (screen_.owned(buyIndex_)) {
        ++record_.tally.purchases;
        record_.tally.spent += buyPrice_;
    }
    buyIndex_ = -1;
}

void MenuPolicy::shop(const MenuManager& mm) {
    if (!opt_.extras) {
        if (screen_.click(kShopContinue)) shopDone_ = true;
        return;
    }
    int shownIndex = mm.Gunindex;
    int next = nextToBuy();
    if (canBuyNext(mm)) {
        if (shownIndex != next) {
            screen_.click(kShopNext);
        } else if (screen_.click(kShopBuy)) {
            buyIndex_ = next;
            buyPrice_ = mm.Gunprice[static_cast<std::size_t>(next)];
        }
        return;
    }
    int best = bestOwned();
    if (screen_.stored(keys::weapon) != best) {
        screen_.click(shownIndex != best ? kShopNext : kShopSelect);
        return;
    }
    // Short of coins for the next vehicle: a video for 500, once a visit.
    if (coinOfferDue(mm)) {
        if (screen_.click(kCoinOffer)) {
            armOffer(0);
            ++record_.tally.coinOffers;
        }
        return;
    }
    if (screen_.click(kShopContinue)) shopDone_ = true;
}

void MenuPolicy::armOffer(int kind) {
    offerTried_ = true;
    pendingOffer_ = kind;
    offerAt_ = screen_.now();
    offerArmedSeen_ = false;
}

const char* MenuPolicy::nextMode() const {
    return opt_.onlyMode.empty() ? kModeNames[record_.reports.size() % 3] : opt_.onlyMode.c_str();
}

void MenuPolicy::modes() {
    MenuManager* mm = screen_.find<MenuManager>();
    // Sent straight to the modes after a battle: through the shop first when it has
    // something for the player.
    if (opt_.extras && !shopDone_ && mm && shopWorthVisiting(*mm)) {
        screen_.click(kModeBack);
        return;
    }
    std::string mode = nextMode();
    if (mode == "normal") screen_.click(kNormal);
    else launch(mode == "time" ? kTime : kFree);
}

void MenuPolicy::levels() {
    if (std::string(nextMode()) != "normal") {
        // The level choice belongs to normal mode: back to the modes.
        screen_.click(kModeBack);
        return;
    }
    // Every other normal battle, first a video for a level.
    if (opt_.extras && !offerTried_ && normalBattles_ % 2 == 1) {
        if (screen_.click(kLevelOffer)) {
            armOffer(1);
            ++record_.tally.levelOffers;
        }
        return;
    }
    launch(kLevel1);
}

void MenuPolicy::launch(const char* button) {
    if (screen_.cooldown > 0) return;
    int number = record_.nextNumber();
    record_.announce(number);
    if (!screen_.click(button)) return;
    record_.begin(number, nextMode(), screen_.now());
    if (record_.battle.report.mode == "normal") ++normalBattles_;
}
