// What the ad network has on screen at this moment, for the window to draw: the visible
// banner and native strips, the full-screen advert being shown, and the consent dialog.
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

struct BannerView {
    std::string id;
    int position = 0;  // 0 top-left .. 6 bottom-right
    int sizeCode = 0;
    AdSize size;
};

enum class FullScreenKind { Interstitial, RewardedVideo };

struct FullScreenAdvert {
    FullScreenKind kind = FullScreenKind::Interstitial;
    std::string id;
    float length = 0;       // seconds the advert lasts
    float secondsLeft = 0;  // of real time, until it closes by itself
    bool closable = false;  // its close control shows (an interstitial after a few seconds)
    float closeIn = 0;      // seconds until the close control shows, while it does not
};

struct Presentation {
    std::vector<BannerView> banners;  // in the order the ad units were first requested
    std::optional<FullScreenAdvert> fullScreen;
    bool consentDialog = false;
};

}  // namespace ts
