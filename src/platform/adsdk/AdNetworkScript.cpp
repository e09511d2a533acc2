// Parsing of the ad network's script keys. Values are read strictly: a number must be the
// whole text, finite and not negative; names are lower case exactly as listed.
#include "platform/adsdk/AdNetworkScript.h"

#include <charconv>
#include <cmath>

namespace ts {

namespace {

// Writes `out` only on success, so a caller's value survives a refused text. from_chars skips no
// leading space and accepts no plus sign.
bool parseSeconds(const std::string& text, double& out) {
    double v = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, v);
    // Each test catches its own case: "1.5s" stops at the s, so ptr falls short of end; "1e999"
    // sets ec; "inf" and "nan" parse without error and need isfinite.
    if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(v) || v < 0) return false;
    out = v;
    return true;
}

std::string badValue(const std::string& key, const std::string& value, const char* expected) {
    return "ad network: bad value \"" + value + "\" for " + key + " (expected " + expected + ")";
}

}  // namespace

// clang-format off
const std::vector<std::string>& AdNetworkScript::keys() {
    // These names feed the unknown-key message in set(), which matches keys by its own
    // comparisons, so a new key has to be added in both places.
    static const std::vector<std::string> k = {"init-delay", "latency", "banner", "interstitial",
                                               "rewarded", "video-length", "interstitial-length",
                                               "interstitial-interval", "interstitial-grace", "gdpr", "consent"};
    return k;
}
// clang-format on

std::string AdNetworkScript::set(const std::string& key, const std::string& value) {
    if (key == "init-delay" || key == "latency" || key == "video-length" || key == "interstitial-length" ||
        key == "interstitial-interval" || key == "interstitial-grace") {
        double v = 0;
        if (!parseSeconds(value, v)) return badValue(key, value, "seconds, a number of 0 or more");
        // The last branch takes whatever the others leave, here video-length, and overwrites the
        // interstitial length too. Order therefore counts: interstitial-length 5 and then
        // video-length 20 leaves both at 20, while the reverse order keeps 5 and 20.
        if (key == "init-delay") initDelay = v;
        else if (key == "latency") latency = v;
        else if (key == "interstitial-interval") interstitialInterval = v;
        else if (key == "interstitial-grace") interstitialGrace = v;
        else if (key == "interstitial-length") interstitialLength = v;
        else videoLength = interstitialLength = v;
        return "";
    }
    if (key == "banner" || key == "interstitial") {
        // Refused before the assignment below, which would turn any word other than fill into
        // false.
        if (value != "fill" && value != "nofill") return badValue(key, value, "fill or nofill");
        (key == "banner" ? bannerFill : interstitialFill) = value == "fill";
        return "";
    }
    if (key == "rewarded") {
        if (value == "fill") rewarded = RewardedMode::Fill;
        else if (value == "nofill") rewarded = RewardedMode::NoFill;
        else if (value == "playfail") rewarded = RewardedMode::PlayFail;
        else if (value == "never") rewarded = RewardedMode::Never;
        else return badValue(key, value, "fill, nofill, playfail or never");
        return "";
    }
    if (key == "gdpr") {
        // "unknown" empties the optional again, which is a different state from false.
        if (value == "yes") gdpr = true;
        else if (value == "no") gdpr = false;
        else if (value == "unknown") gdpr.reset();
        else return badValue(key, value, "yes, no or unknown");
        return "";
    }
    if (key == "consent") {
        int v = -1;
        const char* end = value.data() + value.size();
        auto [ptr, ec] = std::from_chars(value.data(), end, v);
        // "2.0" is refused because integer parsing stops at the dot, and "5" because it is out of
        // range.
        if (value.empty() || ec != std::errc() || ptr != end || v < 0 || v > 4)
            return badValue(key, value, "a consent status from 0 to 4");
        consent = v;
        return "";
    }
    std::string known;
    for (auto& k : keys()) known += (known.empty() ? "" : ", ") + k;
    return "ad network: unknown key \"" + key + "\" (known keys: " + known + ")";
}

void AdNetworkScript::paceInterstitialsAsAPhone() {
    interstitialLength = 30;
    interstitialCloseAfter = 5;
    interstitialInterval = 120;
    interstitialGrace = 120;
}

AdNetworkScript AdNetworkScript::phone() {
    AdNetworkScript s;
    s.paceInterstitialsAsAPhone();
    // Set directly, since set("video-length", "15") would also cut the interstitial length from 30
    // to 15.
    s.videoLength = 15;
    return s;
}

}  // namespace ts
