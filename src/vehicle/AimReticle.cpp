// AimReticle: the line of fire and the reticle on screen.
#include "vehicle/AimReticle.h"

#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiService.h"
#include "vehicle/LineOfFire.h"
#include "vehicle/TankController.h"

#include <cmath>
#include <string>

using namespace ts;

// Each late update traces the current weapon's shot, projects its end point onto the screen and
// places and colours the reticle there. The controller is looked up once and kept while its Ref
// holds; a missing launcher or a point that cannot be projected ends the frame in hide().
TS_REGISTER(AimReticle, ts::Component) {}

void AimReticle::describe(Fields& f) {
    f("Reticle", Reticle);
    f("Mark", Mark);
    f("RangeText", RangeText);
    f("OnTargetMark", OnTargetMark);
    f("RangeBacking", RangeBacking);
    f("Clear", Clear);
    f("OnEnemy", OnEnemy);
}

// Only onEnemy_ is reset; range_ and aimPoint_ keep their last traced values.
void AimReticle::hide() {
    onEnemy_ = false;
    if (UiRect* r = Reticle.get(); r && r->gameObject().activeSelf()) r->gameObject().setActive(false);
}

void AimReticle::lateUpdate() {
    World& w = world();
    if (!controller_) controller_ = w.firstEnabled<::TankController>();
    Tank* tank = controller_ ? controller_->TargetTank.get() : nullptr;
    WeaponController* weapon = tank ? tank->weapon.get() : nullptr;
    WeaponLauncher* launcher = weapon ? weapon->currentWeapon() : nullptr;
    UiRect* rect = Reticle.get();
    if (!launcher || !rect) return hide();

    const LineOfFire fire = LineOfFire::trace(*launcher);
    aimPoint_ = fire.point;
    range_ = fire.range;
    onEnemy_ = fire.damaging;
    const bool struck = fire.struck != nullptr;

    // The screen the widgets are laid out on (the window's drawable size).
    const Vec2 size = w.service<UiService>().screenSize();
    const View view = Camera::activeView(w, size.y > 0 ? size.x / size.y : 1.f);
    const Vec3 p = view.worldToScreen(aimPoint_, size);
    // Written as a negated test so that a NaN depth is refused along with zero and negative ones.
    if (!(p.z > 0) || !std::isfinite(p.x) || !std::isfinite(p.y)) return hide();

    // anchoredPosition is in canvas units, so pixels are divided by the scale: x = 960 at scale
    // 1.5 gives 640. The walk goes on to the root, so the outermost Canvas decides.
    float scale = 1;
    for (const GameObject* o = &rect->gameObject(); o; o = o->parent())
        if (const auto* canvas = o->getComponent<Canvas>()) scale = canvas->scaleFactor(size);
    rect->anchoredPosition = {p.x / scale, p.y / scale};
    if (!rect->gameObject().activeSelf()) rect->gameObject().setActive(true);
    if (Image* m = Mark.get()) m->color = onEnemy_ ? OnEnemy : Clear;
    if (GameObject* lock = OnTargetMark.get(); lock && lock->activeSelf() != onEnemy_) lock->setActive(onEnemy_);
    if (Text* t = RangeText.get()) {
        // Rounded to the nearest whole number, so 41.6 reads "42 m"; empty when the shot meets
        // nothing.
        t->text = struck ? std::to_string(static_cast<int>(std::lround(range_))) + " m" : "";
        t->color = onEnemy_ ? OnEnemy : Clear;
    }
    if (GameObject* backing = RangeBacking.get(); backing && backing->activeSelf() != struck)
        backing->setActive(struck);
}
