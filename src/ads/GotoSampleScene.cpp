// GotoSampleScene: a resumable wait of 3 seconds, then the battle scene.
#include "ads/GotoSampleScene.h"
#include "common/Scenes.h"

TS_REGISTER(GotoSampleScene, ts::Component) {}

void GotoSampleScene::start() { world().startRoutine(*this, loadAfterWait()); }

ts::Routine GotoSampleScene::loadAfterWait() {
    co_await ts::waitSeconds(3);
    world().loadScene(Scenes::Battlefield.index);
}
