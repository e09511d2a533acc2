// Camera: a view into the scene from its object's transform (looking along forward, +z).
// The renderer draws with the enabled camera of the highest depth; with none it uses a
// default view over the origin.
#pragma once

#include "platform/core/Component.h"

#include <glm/mat4x4.hpp>

namespace ts {

class World;

// What one frame is seen through: matrices in OpenGL's conventions (the eye looks down -z,
// depth -1..1), plus the eye itself.
struct View {
    glm::mat4 view{1};
    glm::mat4 projection{1};
    Vec3 eye{0, 0, 0};
    Vec3 forward{0, 0, 1};
    float fieldOfView = 60;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000;
    bool fromCamera = false;  // false: the default view

    glm::mat4 viewProjection() const { return projection * view; }
    // A world point in screen pixels (origin top-left, y down) for a screen of that size;
    // z is the distance in front of the eye (negative: behind it).
    Vec3 worldToScreen(const Vec3& world, Vec2 screen) const;
};

class Camera : public Component {
    TS_COMPONENT(Camera)
    float fieldOfView = 60;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000;
    float depth = 0;
    // 0: off. On a screen narrower than this aspect (width / height) the vertical field of
    // view widens so that the view keeps the width it has at this aspect: what is framed
    // for a wide screen stays in sight on a phone held upright.
    float minAspect = 0;
    void describe(Fields& f) override {
        f("fieldOfView", fieldOfView);
        f("nearClip", nearClip);
        f("farClip", farClip);
        f("depth", depth);
        f("minAspect", minAspect);
    }
    // The vertical field of view used on a screen of that aspect, degrees.
    float fieldOfViewFor(float aspect) const;

    // This camera's view for a screen of that aspect ratio (width / height).
    View view(float aspect) const;
    Vec3 worldToScreenPoint(const Vec3& world, Vec2 screen) const {
        return view(screen.y > 0 ? screen.x / screen.y : 1.f).worldToScreen(world, screen);
    }

    // The enabled camera on an active object with the highest depth (the first such one in
    // scene order on a tie), or null.
    static Camera* active(const World& world);
    // The active camera's view, or the default one.
    static View activeView(const World& world, float aspect);
    static View defaultView(float aspect);
};

}  // namespace ts
