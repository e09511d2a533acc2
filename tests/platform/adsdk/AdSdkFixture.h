// Shared fixture of the ad network tests: a test world at the game's 1/60 s step, the SDK,
// and a recorder that writes every event as one line ("adLoaded banner1 280") with the
// frame it arrived in.
#pragma once

#include "platform/adsdk/AdSdk.h"
#include "platform/core/Math.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ts::test {

struct AdEventLog {
    struct Entry {
        std::int64_t frame;
        std::string text;
    };
    std::vector<Entry> entries;

    void attach(World& w, AdSdk& sdk) {
        auto note = [this, &w](std::string s) { entries.push_back({w.time().frameCount, std::move(s)}); };
        auto id1 = [note](const char* n) {
            return [note, n](const std::string& id) { note(std::string(n) + " " + id); };
        };
        auto id2 = [note](const char* n) {
            return
                [note, n](const std::string& id, const std::string& e) { note(std::string(n) + " " + id + " " + e); };
        };
        sdk.sdkInitialized.add(id1("sdkInitialized"));
        sdk.adLoaded.add([note](const std::string& id, float h) { note("adLoaded " + id + " " + formatFloat(h)); });
        sdk.adFailed.add(id2("adFailed"));
        sdk.interstitialLoaded.add(id1("interstitialLoaded"));
        sdk.interstitialFailed.add(id2("interstitialFailed"));
        sdk.interstitialShown.add(id1("interstitialShown"));
        sdk.interstitialDismissed.add(id1("interstitialDismissed"));
        sdk.rewardedVideoLoaded.add(id1("rewardedVideoLoaded"));
        sdk.rewardedVideoFailed.add(id2("rewardedVideoFailed"));
        sdk.rewardedVideoFailedToPlay.add(id2("rewardedVideoFailedToPlay"));
        sdk.rewardedVideoShown.add(id1("rewardedVideoShown"));
        sdk.rewardedVideoReceivedReward.add([note](const std::string& id, const std::string& label, float amount) {
            note("rewardedVideoReceivedReward " + id + " " + label + " " + formatFloat(amount));
        });
        sdk.rewardedVideoClosed.add(id1("rewardedVideoClosed"));
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (auto& e : entries) out.push_back(e.text);
        return out;
    }
    // Frame the first event with this text arrived in; -1 when none did.
    std::int64_t frameOf(const std::string& text) const {
        for (auto& e : entries)
            if (e.text == text) return e.frame;
        return -1;
    }
    void clear() { entries.clear(); }
};

class AdSdkTest : public ::testing::Test {
protected:
    TestWorld w;
    AdSdk& sdk = w.service<AdSdk>();
    AdEventLog events;

    void SetUp() override { events.attach(w, sdk); }

    // Starts, waits for the initialised event and registers one unit of each format (two
    // banner-format ones: a banner and a native), then forgets the start-up event.
    void ready() {
        ASSERT_TRUE(sdk.start("app"));
        w.runSeconds(0.5f);
        ASSERT_TRUE(sdk.initialised());
        ASSERT_TRUE(sdk.registerUnits({"banner1", "native1"}, AdFormat::Banner));
        ASSERT_TRUE(sdk.registerUnits({"inter1"}, AdFormat::Interstitial));
        ASSERT_TRUE(sdk.registerUnits({"video1"}, AdFormat::RewardedVideo));
        events.clear();
    }
    void script(const std::string& key, const std::string& value) { ASSERT_EQ(sdk.script(key, value), ""); }
    bool requestVideo(const std::string& id) {
        return sdk.requestRewardedVideo(id, {}, "rewarded, video", "", 37.7833, 122.4167, "customer");
    }
    std::vector<std::string> logSince(std::size_t mark) { return w.log().since(mark); }
};

}  // namespace ts::test
