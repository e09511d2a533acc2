// UiService: the click queue, its delivery in the user-interface phase, and hit testing
// by walking the scene in drawing order.
#include "platform/ui/UiService.h"

#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiRect.h"

#include <climits>
#include <cmath>

namespace ts {

UiService::UiService(World& world) : world_(world) {}

bool UiService::click(Button& button) {
    // Under a full-screen advert the game's widgets are out of reach.
    if (!button.clickable() || world_.suspendRequested()) return false;
    pending_.push_back({Ref<Button>(&button), false, {0, 0}});
    return true;
}

bool UiService::clickAt(Vec2 screenPoint) {
    if (world_.suspendRequested()) return false;
    pending_.push_back({{}, true, screenPoint});
    return buttonAt(screenPoint) != nullptr;
}

bool UiService::setScreenSize(Vec2 size) {
    if (!std::isfinite(size.x) || !std::isfinite(size.y) || size.x <= 0 || size.y <= 0) return false;
    screen_ = size;
    return true;
}

namespace {
struct HitSearch {
    Vec2 point;
    Vec2 screen;
    Button* best = nullptr;
    int bestOrder = INT_MIN;

    struct CanvasContext {
        float scale;
        int sortOrder;
    };

    void walk(const GameObject& obj, const Rect& parentRect, const CanvasContext* ctx) {
        if (!obj.activeSelf()) return;
        CanvasContext own{};
        Rect rect = parentRect;
        if (const Canvas* canvas = obj.getComponent<Canvas>()) {
            own = {canvas->scaleFactor(screen), canvas->sortOrder};
            ctx = &own;
            rect = canvas->rootRect(screen);
        } else if (ctx) {
            rect = layoutRect(parentRect, obj.getComponent<UiRect>(), ctx->scale);
        }
        if (ctx && rect.contains(point)) {
            for (auto& c : obj.components()) {
                auto* b = dynamic_cast<Button*>(c.get());
                // Later in scene order is drawn later, so on top: >= lets it win a tie.
                if (b && b->clickable() && ctx->sortOrder >= bestOrder) {
                    best = b;
                    bestOrder = ctx->sortOrder;
                }
            }
        }
        for (auto& ch : obj.children()) walk(*ch, rect, ctx);
    }
};
}  // namespace

Button* UiService::buttonAt(Vec2 screenPoint) const {
    HitSearch search{screenPoint, screen_};
    for (auto& root : world_.roots()) search.walk(*root, Rect{{0, 0}, screen_}, nullptr);
    return search.best;
}

void UiService::deliver(const QueuedClick& c) {
    Button* b = c.atPoint ? buttonAt(c.point) : c.button.get();
    if (b) b->runClick();
}

void UiService::phase(Phase p) {
    if (p == Phase::Input) {
        if (world_.suspended()) taken_.clear();  // what was on its way when the advert came up
        else taken_.insert(taken_.end(), pending_.begin(), pending_.end());
        pending_.clear();
    } else if (p == Phase::UI) {
        std::vector<QueuedClick> now;
        now.swap(taken_);
        for (auto& c : now) deliver(c);
        if (const Input* input = world_.findService<Input>()) {
            // Copied: a click's calls may add input sources or change the pointer.
            std::vector<PointerClick> clicks = input->clicks();
            for (auto& pc : clicks) {
                if (!pc.onTarget) {
                    deliver({{}, true, pc.position});
                    continue;
                }
                EngineObject* t = pc.target.base();
                Button* b = dynamic_cast<Button*>(t);
                if (!b) {
                    if (auto* obj = dynamic_cast<GameObject*>(t)) b = obj->getComponent<Button>();
                    else if (auto* comp = dynamic_cast<Component*>(t)) b = comp->getComponent<Button>();
                }
                if (b) b->runClick();
            }
        }
    }
}

void UiService::shutdown() {
    pending_.clear();
    taken_.clear();
}

}  // namespace ts
