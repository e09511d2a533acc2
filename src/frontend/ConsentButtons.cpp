// ConsentButtons: accept and decline pass the choice on to the shared ad manager.
#include "frontend/ConsentButtons.h"

#include "ads/AdManager.h"

TS_REGISTER(ConsentButtons, ts::Component) {
    ops("Grant", &ConsentButtons::Grant);
    ops("Revoke", &ConsentButtons::Revoke);
}

void ConsentButtons::Grant() { AdManager::_Instance->GrantConsent(); }

void ConsentButtons::Revoke() { AdManager::_Instance->RevokeConsent(); }
