// ConsentButtons: the privacy prompt's link to the ad network's consent. The accept and
// decline buttons call Grant and Revoke beside the menu's own operations; both go to the
// shared ad manager, because the manager object of a reloaded menu is a duplicate on its way
// out and the first scene's manager is the one that lives on.
#pragma once

#include "platform/core/Component.h"

class ConsentButtons : public ts::Component {
    TS_COMPONENT(ConsentButtons)

    void Grant();
    void Revoke();
};
