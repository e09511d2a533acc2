// ShopBadges: the garage's name, role, badges and price flash, refreshed after every frame's
// updates on the real-time clock (the menu never stops time, and the flash is the menu's look).
#include "frontend/ShopBadges.h"

#include "common/StoredKeys.h"
#include "platform/core/World.h"

#include <cmath>

using namespace ts;

TS_REGISTER(ShopBadges, Component) {
    ops("CheckPurchase", &ShopBadges::CheckPurchase);
    ops("Refresh", &ShopBadges::Refresh);
}

void ShopBadges::describe(Fields& f) {
    f("Menu", Menu);
    f("Names", Names);
    f("Roles", Roles);
    f("NameText", NameText);
    f("RoleText", RoleText);
    f("OwnedBadge", OwnedBadge);
    f("SelectedBadge", SelectedBadge);
    f("PriceGroup", PriceGroup);
    f("Notice", Notice);
    f("FlashSeconds", FlashSeconds);
    f("FlashColor", FlashColor);
    f.state("flashLeft", flashLeft_);
}

bool ShopBadges::owned(int index) const { return world().store().getInt(ownershipKey(index)) == 1; }

void ShopBadges::refresh() {
    MenuManager* menu = Menu.get();
    if (!menu) return;
    int index = menu->Gunindex;
    auto pick = [index](const std::vector<std::string>& list) {
        return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(index)] : std::string();
    };
    if (NameText) NameText->text = pick(Names);
    if (RoleText) RoleText->text = pick(Roles);
    bool own = owned(index);
    bool selected = own && world().store().getInt(keys::weapon) == index;
    if (OwnedBadge) OwnedBadge->setActive(own);
    if (SelectedBadge) SelectedBadge->setActive(selected);
    if (PriceGroup) PriceGroup->setActive(!own);
    // Browsing on, or the vehicle bought after all, ends a flash at once.
    if (flashLeft_ > 0 && (index != flashIndex_ || own)) endFlash();
}

void ShopBadges::CheckPurchase() {
    refresh();
    MenuManager* menu = Menu.get();
    if (!menu || owned(menu->Gunindex)) return;
    if (Text* price = menu->Gunpricetext.get(); price && !priceColourSaved_) {
        priceColour_ = price->color;
        priceColourSaved_ = true;
    }
    flashLeft_ = FlashSeconds;
    flashIndex_ = menu->Gunindex;
    if (Notice) {
        Notice->text = kNotEnoughCoins;
        Notice->gameObject().setActive(true);
    }
}

void ShopBadges::endFlash() {
    flashLeft_ = 0;
    flashIndex_ = -1;
    if (MenuManager* menu = Menu.get(); menu && priceColourSaved_)
        if (Text* price = menu->Gunpricetext.get()) price->color = priceColour_;
    priceColourSaved_ = false;
    if (Notice) Notice->gameObject().setActive(false);
}

void ShopBadges::lateUpdate() {
    refresh();
    if (flashLeft_ <= 0) return;
    flashLeft_ -= world().time().unscaledDeltaTime;
    MenuManager* menu = Menu.get();
    if (flashLeft_ <= 0 || !menu) {
        endFlash();
        return;
    }
    if (Text* price = menu->Gunpricetext.get()) {
        // Three blinks a second between the flash colour and the price's own.
        bool on = std::fmod(static_cast<double>(FlashSeconds - flashLeft_) * 3.0, 1.0) < 0.5;
        price->color = on ? FlashColor : priceColour_;
    }
}
