// MenuManager: start-up, the per-frame step (back key, reward polling, return to the level
// choice), the main menu's buttons, and the shop, mode, level and reward operations.
#include "frontend/MenuManager.h"

#include "ads/AdManager.h"
#include "common/Scenes.h"
#include "common/StoredKeys.h"
#include "common/Wallet.h"
#include "frontend/MenuPanels.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Screen.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/ui/Image.h"
#include "platform/ui/Sprites.h"

using namespace ts;

// Runs the menu as a set of panels switched on and off by button operations, with progress,
// choices and settings kept in the world's store. start brings the labels, sound and music in line
// with the store; update then handles the back key, a pending reward and the request to open the
// level choice. Gunindex is the vehicle on show, shared by the shop's operations, and Gunstatus
// must follow each change to it or to ownership. The mode operations write flags to the store and
// schedule Loadscene, so the battle scene learns the choice from there.
TS_REGISTER(MenuManager, Component) {
    ops("Back", &MenuManager::Back);
    ops("Setting", &MenuManager::Setting);
    ops("Settingback", &MenuManager::Settingback);
    ops("Sound", &MenuManager::Sound);
    ops("Music", &MenuManager::Music);
    ops("RateUs", &MenuManager::RateUs);
    ops("More", &MenuManager::More);
    ops("ShowPrivacypolicy", &MenuManager::ShowPrivacypolicy);
    ops("AgreePrivacypolicy", &MenuManager::AgreePrivacypolicy);
    ops("DisAgreePrivacypolicy", &MenuManager::DisAgreePrivacypolicy);
    ops("Exit", &MenuManager::Exit);
    ops("Exityes", &MenuManager::Exityes);
    ops("ExitNo", &MenuManager::ExitNo);
    ops("Play", &MenuManager::Play);
    ops("Gunstatus", &MenuManager::Gunstatus);
    ops("Nextveh", &MenuManager::Nextveh);
    ops("Previousveh", &MenuManager::Previousveh);
    ops("Buyweapon", &MenuManager::Buyweapon);
    ops("Selectweapon", &MenuManager::Selectweapon);
    ops("Playweapon", &MenuManager::Playweapon);
    ops("normalmodes", &MenuManager::normalmodes);
    ops("freelevel", &MenuManager::freelevel);
    ops("timemode", &MenuManager::timemode);
    ops("SelectLevel", &MenuManager::SelectLevel);
    ops("PlayLevel", &MenuManager::PlayLevel);
    ops("Loadscene", &MenuManager::Loadscene);
    ops("Rewards", &MenuManager::Rewards);
}

void MenuManager::describe(Fields& f) {
    f("Panels", Panels);
    f("Guns", Guns);
    f("Levels", Levels);
    f("Weapons", Weapons);
    f("Weaponsspecs", Weaponsspecs);
    f("Buybtn", Buybtn);
    f("Selectbtn", Selectbtn);
    f("Soundbtn", Soundbtn);
    f("Soundobj", Soundobj);
    f("Musicbtn", Musicbtn);
    f("Musicobj", Musicobj);
    f("videoerror", videoerror);
    f("Gunprice", Gunprice);
    f("SoundsImage", SoundsImage);
    f("Gunindex", Gunindex);
    f("Coinstext", Coinstext);
    f("Killstext", Killstext);
    f("Gunpricetext", Gunpricetext);
    f("Video", Video);
    f("Rewrd", Rewrd);
    f("freebutton", freebutton);
    f("timebutton", timebutton);
    f("modespanel", modespanel);
    f("levelspanel", levelspanel);
    f("Links", Links);
    f("LinkNotice", LinkNotice);
}

// Reports the first picture that sprites::problem rejects, naming it by position, such as
// "SoundsImage[1]"; an empty result means that no entry was rejected.
std::optional<FieldProblem> MenuManager::checkFields() const {
    for (std::size_t i = 0; i < SoundsImage.size(); ++i)
        if (std::string bad = sprites::problem(SoundsImage[i]); !bad.empty())
            return FieldProblem{"SoundsImage[" + std::to_string(i) + "]", bad};
    return std::nullopt;
}

namespace {

// The first component of that type on the object; a missing one ends the step like a
// missing reference does.
template <class T> T& componentOn(const GameObject& obj) {
    T* c = obj.getComponent<T>();
    if (!c) throwEngineError(obj.path() + " has no " + T::staticType().name);
    return *c;
}

}  // namespace

// The index is a MenuPanels constant, so the order of Panels in the scene data has to match those
// constants.
GameObject& MenuManager::panel(int index) const { return *at(Panels, index); }

bool MenuManager::panelShown(int index) const { return panel(index).activeInHierarchy(); }

// The click's source sits on Soundobj, the same object the sound setting switches off, which is
// how that setting also mutes the clicks.
void MenuManager::click() {
    AudioSource& source = componentOn<AudioSource>(*Soundobj);
    // An inactive source stays silent; starting it anyway would let the click sound later,
    // the moment sound is switched back on.
    if (source.isActiveAndEnabled()) source.Play();
}

// Picture 0 stands for sound on and picture 1 for sound off.
void MenuManager::setSoundPicture(int index) { componentOn<Image>(*Soundbtn).sprite = at(SoundsImage, index); }

void MenuManager::refreshLevelLabels() {
    int level = storedLevel(world().store(), world().log());
    componentOn<Text>(at(Levels, 0)->child(0)).text = std::to_string(addSaturating(level, 1));
    componentOn<Text>(at(Levels, 1)->child(0)).text = std::to_string(addSaturating(level, 2));
}

// ---- start and every frame

void MenuManager::start() {
    SettingsStore& store = world().store();

    if (storedValue(store, keys::privacypolicy) == 0) panel(MenuPanels::Privacy).setActive(true);

    Coinstext->text = std::to_string(Wallet(store, world().log()).balance());
    Killstext->text = std::to_string(storedValue(store, keys::TotalKills));

    Gunindex = storedVehicle(store, static_cast<int>(Guns.size()), world().log());
    if (Gunindex == 0) store.setInt(ownershipKey(0), 1);

    int sound = storedValue(store, keys::Sound);
    if (sound == 1) {
        setSoundPicture(0);
        Soundobj->setActive(true);
    } else if (sound == 0) {
        setSoundPicture(1);
        Soundobj->setActive(false);
    }

    int music = storedValue(store, keys::Music);
    if (music == 1) Musicobj->setActive(true);
    else if (music == 0) Musicobj->setActive(false);

    refreshLevelLabels();
}

void MenuManager::update() {
    if (world().service<Input>().getKeyDown(Key::Escape)) Back();

    // Video is true only between asking for a rewarded advert and its outcome, so a stored outcome
    // is ignored at other times.
    if (Video) pollReward();

    SettingsStore& store = world().store();
    // A one-time request left in the store: it is cleared as it is served, otherwise each frame
    // would force the level choice open again. The shop is skipped on this route, which Back has
    // to allow for.
    if (storedValue(store, keys::Gotolevels) == 1) {
        store.setInt(keys::Gotolevels, 0);
        panel(MenuPanels::Main).setActive(false);
        panel(MenuPanels::ModeLevel).setActive(true);
    }
}

void MenuManager::pollReward() {
    SettingsStore& store = world().store();
    int outcome = storedValue(store, keys::reward);
    if (outcome == 1) {
        if (Rewrd == 1) {
            store.setInt(keys::Level, nextLevel(store, world().log()));
            refreshLevelLabels();
        } else if (Rewrd == 0) {
            Coinstext->text = std::to_string(Wallet(store, world().log()).add(kRewardCoins));
        }
        store.setInt(keys::reward, 0);
        Video = false;
    } else if (outcome == 2) {
        videoerror->setActive(true);
        store.setInt(keys::reward, 0);
        Video = false;
    }
}

// ---- main menu, settings, links, prompts

void MenuManager::Back() {
    // The first panel found showing decides, so a press goes back one step: from level choice to
    // shop, from shop to main menu, and from there to the exit prompt.
    if (panelShown(MenuPanels::Main)) {
        Exit();
    } else if (panelShown(MenuPanels::Shop)) {
        panel(MenuPanels::Shop).setActive(false);
        panel(MenuPanels::Main).setActive(true);
        Weapons->setActive(false);
    } else if (panelShown(MenuPanels::ModeLevel)) {
        panel(MenuPanels::ModeLevel).setActive(false);
        panel(MenuPanels::Shop).setActive(true);
        Weapons->setActive(true);
        // The shop may never have been opened in this visit (the battle sent the player
        // straight to the level choice): show the vehicle on show with its own buy or select
        // button, so an owned vehicle is never offered for sale again.
        showVehicle(true);
        Gunstatus();
    } else if (panelShown(MenuPanels::Exit)) {
        ExitNo();
    }
}

void MenuManager::Setting() {
    // The vehicle display is separate from the shop panel, so it has to be hidden by hand while
    // the settings are open. The shop panel itself stays active, which lets Settingback make the
    // same test and bring the display back.
    if (panelShown(MenuPanels::Shop)) Weapons->setActive(false);
    click();
    panel(MenuPanels::Settings).setActive(true);
}

void MenuManager::Settingback() {
    click();
    panel(MenuPanels::Settings).setActive(false);
    if (panelShown(MenuPanels::Shop)) Weapons->setActive(true);
}

void MenuManager::Sound() {
    // The click comes before the switch, so turning sound off is still heard, while turning it on
    // is silent because the source is inactive at that moment.
    click();
    SettingsStore& store = world().store();
    int sound = storedValue(store, keys::Sound);
    if (sound == 0) {
        store.setInt(keys::Sound, 1);
        setSoundPicture(0);
        Soundobj->setActive(true);
    } else if (sound == 1) {
        store.setInt(keys::Sound, 0);
        setSoundPicture(1);
        Soundobj->setActive(false);
    }
}

void MenuManager::Music() {
    click();
    SettingsStore& store = world().store();
    // The stored value and the music object change together, so the next start finds the same
    // state.
    int music = storedValue(store, keys::Music);
    if (music == 0) {
        store.setInt(keys::Music, 1);
        Musicobj->setActive(true);
    } else if (music == 1) {
        store.setInt(keys::Music, 0);
        Musicobj->setActive(false);
    }
}

void MenuManager::RateUs() {
    click();
    openLink(Links.details);
}

void MenuManager::More() {
    click();
    openLink(Links.developer);
}

// The links are settings a scene may change: only a web address reaches the browser, never a
// file, a script or another program's scheme.
void MenuManager::openLink(const std::string& address) {
    if (!StoreLinks::isWebAddress(address)) {
        world().log().write("Links: not opened, only http and https addresses are: " + StoreLinks::printable(address));
        if (LinkNotice) LinkNotice->refused();
        return;
    }
    std::shared_ptr<const UrlLaunch> launch = world().service<Screen>().openURL(address);
    if (LinkNotice) LinkNotice->opening(address, std::move(launch));
}

void MenuManager::ShowPrivacypolicy() { panel(MenuPanels::Privacy).setActive(true); }

void MenuManager::AgreePrivacypolicy() {
    world().store().setInt(keys::privacypolicy, 1);
    panel(MenuPanels::Privacy).setActive(false);
}

// Nothing is stored, so the prompt comes back at the next start of the menu.
void MenuManager::DisAgreePrivacypolicy() { panel(MenuPanels::Privacy).setActive(false); }

void MenuManager::Exit() { panel(MenuPanels::Exit).setActive(true); }

void MenuManager::Exityes() { world().quit(); }

void MenuManager::ExitNo() { panel(MenuPanels::Exit).setActive(false); }

// ---- shop

void MenuManager::Play() {
    click();
    panel(MenuPanels::Main).setActive(false);
    panel(MenuPanels::Shop).setActive(true);
    Weapons->setActive(true);
    world().log().write("hello");
    showVehicle(true);
    Gunstatus();
}

void MenuManager::Gunstatus() {
    int n = static_cast<int>(Guns.size());
    // The bars show the place in the list, not figures of the vehicle's own: with 5 vehicles,
    // index 1 gives 2 / 5 = 0.4 and the last gives 1. The casts avoid an integer division, which
    // would give 0 for all but the last.
    float v = static_cast<float>(Gunindex + 1) / static_cast<float>(n);
    world().log().write("index : " + std::to_string(Gunindex) + " guns " + std::to_string(n) + " valu " +
                        formatFloat(v));
    for (auto& bar : Weaponsspecs) bar->setValue(v);
    // Exactly one of the two buttons is shown, and Buyweapon and Selectweapon rely on this instead
    // of checking ownership themselves.
    bool owned = storedValue(world().store(), ownershipKey(Gunindex)) == 1;
    Buybtn->setActive(!owned);
    Selectbtn->setActive(owned);
    Gunpricetext->text = std::to_string(at(Gunprice, Gunindex));
}

// Acts on the current Gunindex, so callers hide the old vehicle before changing the index and show
// the new one after it; otherwise the old one would stay visible.
void MenuManager::showVehicle(bool on) { at(Guns, Gunindex)->setActive(on); }

void MenuManager::Nextveh() {
    click();
    showVehicle(false);
    int n = static_cast<int>(Guns.size());
    // Wraps round at the end: with 4 vehicles, index 3 is followed by 0.
    Gunindex = Gunindex < n - 1 ? Gunindex + 1 : 0;
    showVehicle(true);
    Gunstatus();
}

void MenuManager::Previousveh() {
    click();
    showVehicle(false);
    int n = static_cast<int>(Guns.size());
    // Wraps the other way: with 4 vehicles, index 0 goes to 3.
    Gunindex = Gunindex > 0 ? Gunindex - 1 : n - 1;
    showVehicle(true);
    Gunstatus();
}

// Buying does not select the vehicle; ownership is not tested here, the buy button is
// shown only for vehicles not owned.
void MenuManager::Buyweapon() {
    click();
    SettingsStore& store = world().store();
    Wallet wallet(store, world().log());
    std::optional<int> balance = wallet.pay(at(Gunprice, Gunindex));
    if (!balance) return;
    store.setInt(ownershipKey(Gunindex), 1);
    Coinstext->text = std::to_string(*balance);
    Gunstatus();
}

void MenuManager::Selectweapon() {
    click();
    // This is where the choice is recorded; browsing with Nextveh and Previousveh changes only
    // what is on show.
    world().store().setInt(keys::weapon, Gunindex);
}

// Moves on without storing Gunindex, so a vehicle that is merely on show does not become the
// chosen one.
void MenuManager::Playweapon() {
    click();
    panel(MenuPanels::Shop).setActive(false);
    panel(MenuPanels::ModeLevel).setActive(true);
    Weapons->setActive(false);
}

// ---- modes and levels. The battle reads the three flags; the menu never leaves more than
// one of them at 1.

void MenuManager::normalmodes() {
    modespanel->setActive(false);
    levelspanel->setActive(true);
    SettingsStore& store = world().store();
    store.setInt(keys::arc, 0);
    store.setInt(keys::timelap, 0);
    store.setInt(keys::normal, 1);
}

void MenuManager::freelevel() {
    SettingsStore& store = world().store();
    if (freebutton) {
        store.setInt(keys::arc, 1);
        store.setInt(keys::timelap, 0);
        store.setInt(keys::normal, 0);
        // The string has to stay equal to the operation name registered for Loadscene.
        invoke("Loadscene", kLoadDelay);
        panel(MenuPanels::Loading).setActive(true);
        panel(MenuPanels::ModeLevel).setActive(false);
    } else {
        // With no free button set, nothing is loaded and the other two flags keep their values.
        store.setInt(keys::arc, 0);
    }
}

void MenuManager::timemode() {
    // Without a time button the stored mode stays untouched, unlike in freelevel, which still
    // clears its own flag.
    if (!timebutton) return;
    SettingsStore& store = world().store();
    store.setInt(keys::arc, 0);
    store.setInt(keys::timelap, 1);
    store.setInt(keys::normal, 0);
    invoke("Loadscene", kLoadDelay);
    panel(MenuPanels::Loading).setActive(true);
    panel(MenuPanels::ModeLevel).setActive(false);
}

// The battle always plays the stored "Level"; the button's number is not used.
void MenuManager::SelectLevel(int /*Levelno*/) {
    click();
    AdManager::_Instance->ShowInterstitial();
    SettingsStore& store = world().store();
    store.setInt(keys::arc, 0);
    store.setInt(keys::timelap, 0);
}

// "normal" keeps its stored value: normal mode needs normalmodes first. The load is
// scheduled before the advert is asked for, so the menu never waits for it.
void MenuManager::PlayLevel() {
    click();
    panel(MenuPanels::Loading).setActive(true);
    panel(MenuPanels::ModeLevel).setActive(false);
    invoke("Loadscene", kLoadDelay);
    AdManager::_Instance->ShowInterstitial();
    SettingsStore& store = world().store();
    store.setInt(keys::arc, 0);
    store.setInt(keys::timelap, 0);
}

// Takes no argument and reads no flag, so the mode must already be in the store when the delayed
// call arrives.
void MenuManager::Loadscene() { world().loadScene(Scenes::Battlefield.index); }

void MenuManager::Rewards(int rew) {
    AdManager::_Instance->showRewardedVideo();
    // The kind is kept until the outcome arrives, 0 for coins and 1 for a level. A second request
    // before then replaces it, and the later kind is the one paid.
    Rewrd = rew;
    Video = true;
}
