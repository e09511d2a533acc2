// ShopBadges: the garage's name, role, badges and price colour, refreshed after every frame's
// updates and after the shop's buttons.
#include "frontend/ShopBadges.h"

#include "common/StoredKeys.h"
#include "platform/core/World.h"

using namespace ts;

TS_REGISTER(ShopBadges, Component) { ops("Refresh", &ShopBadges::Refresh); }

void ShopBadges::describe(Fields& f) {
    f("Menu", Menu);
    f("Names", Names);
    f("Roles", Roles);
    f("NameText", NameText);
    f("RoleText", RoleText);
    f("OwnedBadge", OwnedBadge);
    f("SelectedBadge", SelectedBadge);
    f("OutOfReachColor", OutOfReachColor);
}

// Only a stored 1 counts as owned; any other value leaves the vehicle for sale.
bool ShopBadges::owned(int index) const { return storedValue(world().store(), ownershipKey(index)) == 1; }

void ShopBadges::refresh() {
    MenuManager* menu = Menu.get();
    if (!menu) return;
    int index = menu->Gunindex;
    // An index outside the list gives an empty string, so a list that is too short blanks its
    // text.
    auto pick = [index](const std::vector<std::string>& list) {
        return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(index)]
                                                                   : std::string();
    };
    if (NameText) NameText->text = pick(Names);
    if (RoleText) RoleText->text = pick(Roles);
    SettingsStore& store = world().store();
    bool own = owned(index);
    // Ownership is required too, so a stored index alone never lights the badge.
    bool selected = own && storedValue(store, keys::weapon) == index;
    if (OwnedBadge) OwnedBadge->setActive(own);
    if (SelectedBadge) SelectedBadge->setActive(selected);

    Text* price = menu->Gunpricetext.get();
    if (!price) return;
    // The scene's colour is kept once, before the first overwrite; a later capture could take
    // OutOfReachColor for the original.
    if (!priceColourSaved_) {
        priceColour_ = price->color;
        priceColourSaved_ = true;
    }
    bool outOfReach = false;
    // A balance equal to the price is enough: at price 500, 499 coins change the colour and 500 do
    // not. An index without a price keeps the scene's colour.
    if (!own && index >= 0 && index < static_cast<int>(menu->Gunprice.size()))
        outOfReach = storedValue(store, keys::Coins) < menu->Gunprice[static_cast<std::size_t>(index)];
    price->color = outOfReach ? OutOfReachColor : priceColour_;
}
