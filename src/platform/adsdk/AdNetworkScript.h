// How the simulated ad network behaves: delays, fill, how long full-screen adverts last,
// how far apart it lets interstitials come, how shown videos end, GDPR and the scripted
// consent status. Set key by key from scenarios (`ads KEY VALUE`), the command line
// (`--ads KEY=VALUE`) and the TREADSTORM_ADS environment variable ("key=value,key=value").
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

// How far apart a phone's network lets interstitials come: the window and the automated
// player start from it.
inline constexpr double kPhoneInterstitialInterval = 120;

struct AdNetworkScript {

    double initDelay = 0.5;    // real seconds from start to the initialised event
    double latency = 0.2;      // real seconds from a request to its loaded or failed event
    bool bannerFill = true;
    bool interstitialFill = true;
    RewardedMode rewarded = RewardedMode::Fill;
    double videoLength = 1;         // real seconds a shown rewarded video lasts
    double interstitialLength = 1;  // real seconds a shown interstitial lasts
    // Real seconds an interstitial's close control takes to appear; a rewarded video has
    // none until it has played to its end.
    double interstitialCloseAfter = 5;
    // Real seconds after an interstitial closed in which the network fills no interstitial
    // (nor while one is on screen); 0: no pacing.
    double interstitialInterval = 0;
    std::optional<bool> gdpr;  // empty: not yet known
    std::optional<int> consent;  // the last scripted consent status, 0 to 4

    // "" when the key and value are good (and applied); otherwise a message naming both,
    // and nothing changes. "video-length" sets the length of both kinds of full-screen advert,
    // "interstitial-length" that of interstitials only.
    std::string set(const std::string& key, const std::string& value);

    static const std::vector<std::string>& keys();
};

}  // namespace ts
