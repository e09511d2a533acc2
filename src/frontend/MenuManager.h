// MenuManager: the one controller of the menu scene. It opens the menu with the stored
// balance, kill total, sound and music states and level labels, shows the privacy prompt
// until it is accepted, follows the back key, runs settings, store links and the exit
// prompt, and leads into a battle: the vehicle shop, the mode and level choice, the loading
// panel, and the rewarded videos that pay coins or a level.
#pragma once

#include "frontend/LinkNotice.h"
#include "frontend/StoreLinks.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

#include <string>
#include <vector>

class MenuManager : public ts::Component {
    TS_COMPONENT(MenuManager)

    // A rewarded video of reward kind 0 pays this many coins; kind 1 raises "Level" by 1.
    static constexpr int kRewardCoins = 500;
    static constexpr float kLoadDelay = 1;

    // Fields in declaration order.
    std::vector<ts::Ref<ts::GameObject>> Panels;
    std::vector<ts::Ref<ts::GameObject>> Guns;
    std::vector<ts::Ref<ts::GameObject>> Levels;
    ts::Ref<ts::GameObject> Weapons;
    std::vector<ts::Ref<ts::Slider>> Weaponsspecs;
    ts::Ref<ts::GameObject> Buybtn;
    ts::Ref<ts::GameObject> Selectbtn;
    ts::Ref<ts::GameObject> Soundbtn;
    ts::Ref<ts::GameObject> Soundobj;
    ts::Ref<ts::GameObject> Musicbtn;
    ts::Ref<ts::GameObject> Musicobj;
    ts::Ref<ts::GameObject> videoerror;
    std::vector<int> Gunprice;
    std::vector<std::string> SoundsImage;
    int Gunindex = 0;
    ts::Ref<ts::Text> Coinstext;
    ts::Ref<ts::Text> Killstext;
    ts::Ref<ts::Text> Gunpricetext;
    bool Video = false;
    int Rewrd = 0;
    ts::Ref<ts::Button> freebutton;
    ts::Ref<ts::Button> timebutton;
    ts::Ref<ts::GameObject> modespanel;
    ts::Ref<ts::GameObject> levelspanel;
    // The store addresses RateUs and More open (see StoreLinks for the defaults), and where
    // the menu says what became of one.
    StoreLinks Links;
    ts::Ref<::LinkNotice> LinkNotice;

    void describe(ts::Fields& f) override;
    // Both sound pictures must be sprites that exist.
    std::optional<ts::FieldProblem> checkFields() const override;

    void start() override;
    void update() override;

    // Main menu, settings, store links, privacy prompt, exit prompt.
    void Back();
    void Setting();
    void Settingback();
    void Sound();
    void Music();
    void RateUs();
    void More();
    void ShowPrivacypolicy();
    void AgreePrivacypolicy();
    void DisAgreePrivacypolicy();
    void Exit();
    void Exityes();
    void ExitNo();

    // Shop, modes, levels, rewards.
    void Play();
    void Gunstatus();
    void Nextveh();
    void Previousveh();
    void Buyweapon();
    void Selectweapon();
    void Playweapon();
    void normalmodes();
    void freelevel();
    void timemode();
    void SelectLevel(int Levelno);
    void PlayLevel();
    void Loadscene();
    void Rewards(int rew);

private:
    ts::GameObject& panel(int index) const;
    bool panelShown(int index) const;
    // The click: the audio source on Soundobj, silent while sound is off.
    void click();
    void setSoundPicture(int index);
    void refreshLevelLabels();
    void showVehicle(bool on);
    void pollReward();
    // Hands a web address to the browser and says so on screen; refuses any other address.
    void openLink(const std::string& address);
};
