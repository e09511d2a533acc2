// MopubNativeBannerEnableDisable: ShowNative on enable, HideNative on disable. Without a
// manager the call is an engine error in the log and nothing else happens.
#include "ads/MopubNativeBannerEnableDisable.h"

#include "ads/AdManager.h"

TS_REGISTER(MopubNativeBannerEnableDisable, ts::Component) {}

void MopubNativeBannerEnableDisable::onEnable() { AdManager::_Instance->ShowNative(); }

void MopubNativeBannerEnableDisable::onDisable() { AdManager::_Instance->HideNative(); }
