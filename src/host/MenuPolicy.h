// MenuPolicy: how the automated player goes through the menu to its next battle - the
// privacy prompt, the exit and settings panels closed; in the shop, the next vehicle bought
// when the coins reach it, the best owned selected, and a coin video asked for when they do
// not (once a visit); the modes in turn (or the one asked for); in normal mode, every other
// battle a level video first; then the click that launches the battle.
#pragma once

#include <string>

class AutoplayRecord;
class AutoplayScreen;
class MenuManager;
struct AutoplayOptions;

class MenuPolicy {
public:
    MenuPolicy(AutoplayScreen& screen, AutoplayRecord& record, const AutoplayOptions& options)
        : screen_(screen), record_(record), opt_(options) {}

    // A new visit: the menu scene has loaded.
    void enter();
    // One decision between two frames; a DriveError when the menu leads nowhere.
    void decide();
    // The store's reward value seen after the ad events: a menu video's outcome.
    void rewardSeen(int reward);

private:
    int nextToBuy() const;
    int bestOwned() const;
    bool canBuyNext(const MenuManager& mm) const;
    bool coinOfferDue(const MenuManager& mm) const;
    bool shopWorthVisiting(const MenuManager& mm) const;
    bool waitingForAVideo(const MenuManager& mm);
    void confirmPurchase();
    void shop(const MenuManager& mm);
    void armOffer(int kind);
    const char* nextMode() const;
    void modes();
    void levels();
    void launch(const char* button);

    AutoplayScreen& screen_;
    AutoplayRecord& record_;
    const AutoplayOptions& opt_;
    int normalBattles_ = 0;  // over the run: every other one starts with a level video

    // This visit.
    double since_ = 0;
    bool shopDone_ = false;
    bool offerTried_ = false;
    int pendingOffer_ = -1;  // reward kind of the menu video awaited (0 coins, 1 a level), or -1
    double offerAt_ = 0;
    bool offerArmedSeen_ = false;
    int buyIndex_ = -1;  // the vehicle whose purchase is to be confirmed, or -1
    int buyPrice_ = 0;
};
