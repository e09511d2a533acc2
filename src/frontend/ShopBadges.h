// ShopBadges: what the garage says about the vehicle on show, beside the shop's own display
// (MenuManager.Gunstatus, whose price text shows for every vehicle): its name and one-line
// role, the OWNED and SELECTED badges, and the price in its out-of-reach colour while the
// vehicle is for sale and the balance is below its price - told at all times, never as an
// answer to a press. It reads the menu and the stored keys and changes neither.
#pragma once

#include "frontend/MenuManager.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Text.h"

#include <string>
#include <vector>

class ShopBadges : public ts::Component {
    TS_COMPONENT(ShopBadges)

    ts::Ref<MenuManager> Menu;
    std::vector<std::string> Names;  // by shop index
    std::vector<std::string> Roles;  // by shop index
    ts::Ref<ts::Text> NameText;
    ts::Ref<ts::Text> RoleText;
    ts::Ref<ts::GameObject> OwnedBadge;
    ts::Ref<ts::GameObject> SelectedBadge;
    // The price's colour while the vehicle on show is for sale and costs more than the balance.
    ts::Color OutOfReachColor{1, 0.36f, 0.3f, 1};

    void describe(ts::Fields& f) override;
    void onEnable() override { refresh(); }
    void lateUpdate() override { refresh(); }

    // The name, role, badges and price colour for the vehicle on show now; bound after the
    // shop's own operations on its buttons, so the frame of the click already shows them.
    void refresh();
    void Refresh() { refresh(); }

private:
    bool owned(int index) const;

    bool priceColourSaved_ = false;
    ts::Color priceColour_{1, 1, 1, 1};  // the price text's own colour, from the scene
};
