// ShowReward: "Loaded" at start, "Sdk Initialized" once, then one notice per stored outcome.
#include "ads/ShowReward.h"

#include "common/StoredKeys.h"
#include "platform/core/World.h"

TS_REGISTER(ShowReward, ts::Component) { ops("ClearText", &ShowReward::ClearText); }

void ShowReward::describe(ts::Fields& f) {
    f("Result", Result);
    f.state("sdkinitialize", sdkinitialize);
}

void ShowReward::start() { Result->text = "Loaded"; }

void ShowReward::update() {
    ts::SettingsStore& store = world().store();
    // The stored 1 is still there on later frames, so sdkinitialize limits this notice to once.
    // Without it the text would be rewritten each frame, covering any reward notice.
    if (storedValue(store, keys::MopubInitialized) == 1 && !sdkinitialize) {
        sdkinitialize = true;
        Result->text = "Sdk Initialized";
    }
    int reward = storedValue(store, keys::reward);
    if (reward == 1) Result->text = "Congratulation you got your reward";
    else if (reward == 2) Result->text = "Sorry! Video failed to load";
    else return;
    // Zeroing the outcome consumes it. Left in place, it would match again next frame and schedule
    // another ClearText every frame.
    store.setInt(keys::reward, 0);
    invoke("ClearText", 10);
}

void ShowReward::ClearText() {}
