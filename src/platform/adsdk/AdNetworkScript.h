// How the simulated ad network behaves: delays, fill, how long full-screen adverts last, how
// far apart it lets interstitials come and how long a new user plays before the first, how
// shown videos end, GDPR and the scripted consent status. Set key by key from scenarios (`ads
// KEY VALUE`), the command line (`--ads KEY=VALUE`) and the TREADSTORM_ADS environment variable
// ("key=value,key=value").
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ts {

enum class RewardedMode {
    Fill,      // loads, and a show plays: shown, received reward, closed
    NoFill,    // the load fails
    PlayFail,  // loads, but a show fails to play
    Never,     // loads, but a show starts nothing and no event ever comes
};

struct AdNetworkScript {
    double initDelay = 0.5;  // real seconds from start to the initialised event
    double latency = 0.2;    // real seconds from a request to its loaded or failed event
    bool bannerFill = true;
    bool interstitialFill = true;
    RewardedMode rewarded = RewardedMode::Fill;
    double videoLength = 1;  // real seconds a shown rewarded video lasts
    // Real seconds a shown interstitial stays up at most: it closes itself then, unless the
    // user closed it before (once its close control shows).
    double interstitialLength = 1;
    // Real seconds an interstitial's close control takes to appear; a rewarded video has
    // none until it has played to its end.
    double interstitialCloseAfter = 5;
    // Real seconds after an interstitial closed in which the network fills no interstitial
    // (nor while one is on screen); 0: no pacing.
    double interstitialInterval = 0;
    // Seconds of engaged time (as the app reports it, counted on the device's store) before
    // the network fills a new user's first interstitial; 0: none.
    double interstitialGrace = 0;
    std::optional<bool> gdpr;    // empty: not yet known
    std::optional<int> consent;  // the last scripted consent status, 0 to 4
    // What a video played to its end rewards, as a network's dashboard sets it for the unit:
    // the received-reward event's label and amount.
    std::string rewardLabel = "reward";
    float rewardAmount = 1;

    // "" when the key and value are good (and applied); otherwise a message naming both,
    // and nothing changes. "video-length" sets the length of both kinds of full-screen advert,
    // "interstitial-length" that of interstitials only.
    std::string set(const std::string& key, const std::string& value);

    static const std::vector<std::string>& keys();

    // How a phone's network serves interstitials: up to 30 s on screen, closable after 5 s,
    // at most one in 120 s, and none before a new user's first 120 s of play.
    void paceInterstitialsAsAPhone();
    // A phone's network as the window starts from it: its interstitials, and rewarded videos
    // of 15 s.
    static AdNetworkScript phone();
};

}  // namespace ts
