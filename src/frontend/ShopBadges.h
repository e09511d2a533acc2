// ShopBadges: what the garage says about the vehicle on show, beside the shop's own display
// (MenuManager.Gunstatus): its name and one-line role, the OWNED and SELECTED badges, the
// price only while the vehicle is for sale, and a flash of the price with "Not enough coins"
// when a purchase did not happen. It reads the menu and the stored keys and changes neither.
#pragma once

#include "frontend/MenuManager.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Text.h"

#include <string>
#include <vector>

class ShopBadges : public ts::Component {
    TS_COMPONENT(ShopBadges)

    static constexpr const char* kNotEnoughCoins = "Not enough coins";

    ts::Ref<MenuManager> Menu;
    std::vector<std::string> Names;  // by shop index
    std::vector<std::string> Roles;  // by shop index
    ts::Ref<ts::Text> NameText;
    ts::Ref<ts::Text> RoleText;
    ts::Ref<ts::GameObject> OwnedBadge;
    ts::Ref<ts::GameObject> SelectedBadge;
    ts::Ref<ts::GameObject> PriceGroup;  // shown only while the vehicle on show is not owned
    ts::Ref<ts::Text> Notice;            // "Not enough coins", for FlashSeconds
    float FlashSeconds = 1.6f;           // real seconds
    ts::Color FlashColor{1, 0.3f, 0.25f, 1};
    ts::Color OutOfReachColor{1, 0.36f, 0.3f, 1};

    void describe(ts::Fields& f) override;
    void onEnable() override { refresh(); }
    void onDisable() override { endFlash(); }
    void lateUpdate() override;

    // Bound after the menu's Buyweapon on the buy button: a vehicle still not owned was not
    // bought (too few coins), and the price flashes with the notice.
    void CheckPurchase();
    // The name, role, badges and price for the vehicle on show now; bound after the shop's
    // own operations on its buttons, so the frame of the click already shows them.
    void refresh();
    void Refresh() { refresh(); }
    bool flashing() const { return flashLeft_ > 0; }

private:
    bool owned(int index) const;
    void endFlash();

    float flashLeft_ = 0;
    int flashIndex_ = -1;  // the vehicle the flash is about
    bool priceColourSaved_ = false;
    ts::Color priceColour_{1, 1, 1, 1};
};
