// GameController: the one controller of the battle scene. Sets the battle up (environment,
// start position, vehicle, spawner limits), runs the loading and ready steps and the three
// modes with the kill counter and countdown, and owns the outcomes: pause and resume, the
// revive offer, failure, completion and the ways back to the menu. Its phase is the world's
// BattleFlow: every step and operation moves it, and does nothing where the phase allows
// nothing; compbool, failaut and videobool mirror it.
#pragma once

#include "battle/BattleFlow.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/kits/RadarDisplay.h"
#include "platform/render/RenderSettings.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

#include <string>
#include <vector>

class GameController : public ts::Component {
    TS_COMPONENT(GameController)

    // Fields in declaration order.
    ts::Ref<ts::GameObject> Timer;
    float timevalue = 90;
    ts::Ref<ts::Text> timerText;
    std::vector<ts::Ref<ts::GameObject>> Panels;
    std::vector<ts::Ref<ts::GameObject>> playerpos;
    std::vector<ts::Ref<ts::GameObject>> Players;
    std::vector<int> PlayerHealths;
    ts::Ref<ts::RadarDisplay> Map;
    int ThisPlayerHealth = 0;
    std::vector<ts::Ref<ts::GameObject>> Environments;
    std::vector<ts::Ref<ts::GameObject>> EnvironmentEffect;
    std::vector<ts::SkyMaterial> EnvironmentSkybox;
    std::vector<ts::Color> EnvironmentFog;
    std::vector<ts::Ref<ts::GameObject>> Enemyspawner;
    ts::Ref<ts::GameObject> videoerror;
    ts::Ref<ts::GameObject> Startbtn;
    ts::Ref<ts::Slider> PlayerHealth;
    ts::Ref<ts::Image> Reloadslider;
    ts::Ref<ts::AudioSource> HitSound;
    ts::Ref<ts::Text> Enemytextfield;
    ts::Ref<ts::Text> ObjectiveText;
    std::vector<ts::Ref<ts::Text>> GameOverText;
    int Enemieskilled = 0;
    int PlayerSelected = 0;
    int levelselected = 0;
    int levelcontroller = 0;
    int archade = 0;
    int timermode = 0;
    int normalmode = 0;
    ts::Ref<ts::GameObject> enemycounter;
    bool failbool = false;

    static ts::Ref<GameController> _instance;

    void describe(ts::Fields& f) override;

    void start() override;
    void update() override;

    // Set-up, loading, ready and start.
    void loadingwait();
    void timezero();
    void StartGame();
    void Spawnenemy();
    void DisplayTime(float timeToDisplay);
    void UpdateHealth(float Healthvalue);

    // Outcomes and the ways out.
    void Pause();
    void pausedelay();
    void Resume();
    void Restart();
    void Next();
    void MainMenu();
    void WatchVideo();
    void SkipVideo();
    void SaveLife();
    void Fail();
    void Complete();

    // One kill for the battle: the counter (saturating) and its text; none once the outcome is
    // credited or the scene is on its way out.
    void creditKill();
    // What an outcome pays for each kill.
    static constexpr int kCoinsPerKill = 50;

    int killTarget() const;
    // The kill counter's form: kills, " / ", target.
    std::string counterText() const;

private:
    void placement();
    // The selected vehicle onto the chosen start position, with its rotation.
    void placeVehicle();
    void writeSpawnerLimits();
    // The goal test's outcome: the completion on its way, its line and the interstitial.
    void meetGoal(const char* line);
    ts::GameObject& panel(int index) const;
    void leaveBattle(bool toLevels);
    void endOffer();
    // Pays the battle's kills into Coins and TotalKills; the coins earned.
    int creditKills();
    // The outcome panel's lines; Fail's first and third end in a space, Complete's do not.
    std::string outcomeSummary(int earned, const char* lineEnd) const;

    // The battle's phase, and what this component mirrors of it.
    BattleFlow& flow();
    void mirrorFlow();

    bool compbool = false;
    bool failaut = false;
    int EnvironmentNo = 0;
    int randomno = 0;
    bool videobool = false;
    std::string battlePhase;  // the flow's phase by name, for scenarios and tools
    BattleFlow* flow_ = nullptr;
};

// The spawner limit for a stored level: 1 up to a target of 4, then 2 per five of the target.
int spawnerLimitForLevel(int level);
