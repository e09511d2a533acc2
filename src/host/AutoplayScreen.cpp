// AutoplayScreen: clicks through the UI service, reads through the store and the ad SDK.
#include "host/AutoplayScreen.h"

#include "common/StoredKeys.h"
#include "host/PilotControls.h"

#include "platform/adsdk/AdSdk.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiService.h"

using namespace ts;

// Resolves scene paths on every call, so no object pointer outlives a scene change here. A click
// that cannot land yet returns false and may be tried again, while a missing object or button
// throws DriveError.
AutoplayScreen::AutoplayScreen(World& world) : world_(world), input_(world.service<Input>().scripted()) {}

bool AutoplayScreen::shown(const char* path) const {
    GameObject* o = object(path);
    return o && o->activeInHierarchy();
}

bool AutoplayScreen::click(const char* path) {
    // Checked before the lookup, so a wrong path throws only once the cooldown has run out.
    if (cooldown > 0) return false;
    GameObject* o = object(path);
    if (!o) throw DriveError("no object at " + std::string(path) + " in the " + scene + " scene");
    auto* button = o->getComponent<Button>();
    if (!button) throw DriveError(std::string(path) + " in the " + scene + " scene has no button");
    if (!o->activeInHierarchy() || !button->interactable) return false;
    // A refused click leaves cooldown at 0, so the next call can try again at once.
    if (!world_.service<UiService>().click(*button)) return false;
    cooldown = 1;
    return true;
}

bool AutoplayScreen::owned(int vehicle) const { return stored(ownershipKey(vehicle)) == 1; }

int AutoplayScreen::savedOwnedCount(int vehicles) const {
    int n = 0;
    for (int i = 0; i < vehicles; ++i) n += saved(ownershipKey(i)) == 1 ? 1 : 0;
    return n;
}

bool AutoplayScreen::advertOnScreen() const {
    // The ad service is optional: without one, no advert is showing.
    auto* ads = world_.findService<AdSdk>();
    return ads && ads->presentation().fullScreen.has_value();
}

void AutoplayScreen::neutral() { releaseControls(input_); }
