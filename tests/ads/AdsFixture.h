// Shared fixture of the ad manager tests: a test world with the simulated ad network, a
// manager object built in code with its two children (a banner holder and the ad-break
// overlay, inactive), and helpers to read private state through reflection and to look at
// the log lines written since a mark.
#pragma once

#include "ads/AdManager.h"
#include "common/StoredKeys.h"
#include "platform/adsdk/AdSdk.h"
#include "platform/core/Fields.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace ads_test {

using Lines = std::vector<std::string>;

// The ad unit ids the manager starts with, one per placement.
inline const std::string kBannerUnit = AdManager::kBannerAndroid;
inline const std::string kNativeUnit = AdManager::kNativeAndroid;
inline const std::string kInterstitialUnit = AdManager::kInterstitialAndroid;
inline const std::string kRewardedUnit = AdManager::kRewardedVideoAndroid;

// A field of a component by its reflected name, private state included, read as the T it is.
template <class T> T& fieldOf(ts::Component& c, const char* name) {
    T* field = ts::typedField<T>(c, name);
    if (!field) throw std::runtime_error(std::string("no field ") + name + " of that type");
    return *field;
}

class AdsTest : public ::testing::Test {
protected:
    ts::test::TestWorld w;
    ts::AdSdk& sdk = w.service<ts::AdSdk>();

    AdManager* makeManager(const std::string& name = "AdManager") {
        ts::GameObject* o = w.createObject(name);
        w.createObject("Banner", o);
        w.createObject("AdBreak", o)->setActive(false);
        return o->addComponent<AdManager>();
    }
    static ts::GameObject& overlay(AdManager& m) { return m.gameObject().child(1); }

    // Runs frames until the SDK has reported ready (the manager's start-up starts it).
    void runUntilReady() {
        for (int i = 0; i < 120 && !sdk.initialised(); ++i) w.frame();
        ASSERT_TRUE(sdk.initialised());
    }
    // Ready, and past the first requests 3 seconds later and their answers.
    void runUntilSettled() {
        runUntilReady();
        w.runSeconds(3.5f);
    }
    void script(const std::string& key, const std::string& value) { ASSERT_EQ(sdk.script(key, value), ""); }

    std::size_t mark() { return w.log().size(); }
    Lines since(std::size_t m) { return w.log().since(m); }
    // Lines since the mark that start with `prefix`.
    Lines starting(std::size_t m, const std::string& prefix) {
        Lines out;
        for (auto& l : since(m))
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }
    int reward() { return w.store().getInt(keys::reward, 0); }
};

}  // namespace ads_test
