// What the ad network has on screen at this moment, for the window to draw: the visible
// banner and native strips, the full-screen advert being shown, each with its creative (the
// advertiser's title, a line, a call to action and a picture), and the consent dialog.
// Headless runs never draw it; tests and scenarios read it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ts {

// Pixel size of a maximum-size code (0..11); width 0 stands for the full screen width.
struct AdSize {
    int width = 0;
    int height = 0;
};

// What an advert shows: the network's mock advertisers, never the app's own words.
struct AdCreative {
    std::string title;   // the advertiser's product
    std::string line;    // what it offers
    std::string action;  // the call to action
    int picture = 0;     // which of the network's pictures (0 a lighthouse, 1 a skyline, 2 a planet, 3 mountains)
};

// The network's creatives, in the order it serves them.
const std::vector<AdCreative>& adCreatives();

struct BannerView {
    std::string id;
    int position = 0;  // 0 top-left .. 6 bottom-right
    int sizeCode = 0;
    AdSize size;
    AdCreative creative;
};

enum class FullScreenKind { Interstitial, RewardedVideo };

struct FullScreenAdvert {
    FullScreenKind kind = FullScreenKind::Interstitial;
    std::string id;
    float length = 0;       // seconds the advert lasts
    float secondsLeft = 0;  // of real time, until it closes by itself
    bool closable = false;  // its close control shows (an interstitial after a few seconds)
    float closeIn = 0;      // seconds until the close control shows, while it does not
    AdCreative creative;
};

struct Presentation {
    std::vector<BannerView> banners;  // in the order the ad units were first requested
    std::optional<FullScreenAdvert> fullScreen;
    bool consentDialog = false;
};

}  // namespace ts
