// OrientationChecker: child 0 for portrait (either way up), child 1 for landscape (either
// side); any other orientation leaves both alone.
#include "ads/OrientationChecker.h"

#include "platform/core/Screen.h"

TS_REGISTER(OrientationChecker, ts::Component) {}

void OrientationChecker::onEnable() { setVariant(true); }

void OrientationChecker::onDisable() { setVariant(false); }

void OrientationChecker::setVariant(bool active) {
    switch (world().service<ts::Screen>().orientation()) {
        case ts::ScreenOrientation::Portrait:
        case ts::ScreenOrientation::PortraitUpsideDown: gameObject().child(0).setActive(active); break;
        case ts::ScreenOrientation::LandscapeLeft:
        case ts::ScreenOrientation::LandscapeRight: gameObject().child(1).setActive(active); break;
        case ts::ScreenOrientation::Unknown: break;
    }
}
