// Camera: registration, view matrices and the choice of the active camera.
#include "platform/render/Camera.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace ts {

TS_REGISTER(Camera, Component) {
    ops("setEnabled", &Camera::setEnabled);
    ops.listEnabled();
}

namespace {

// The engine looks along +z with +x to the right; OpenGL's eye looks along -z. Flipping z
// after the inverse pose turns one into the other.
View makeView(const Vec3& eye, const Quat& rotation, float fov, float nearClip, float farClip, float aspect) {
    View v;
    v.eye = eye;
    v.forward = rotation * math::kForward;
    v.fieldOfView = fov;
    v.nearClip = nearClip;
    v.farClip = farClip;
    glm::mat4 pose = glm::translate(glm::mat4(1), eye) * glm::mat4_cast(rotation);
    v.view = glm::scale(glm::mat4(1), Vec3(1, 1, -1)) * glm::inverse(pose);
    // Only the projection gets the corrected values; the View's own fields keep what was passed
    // in.
    float safeAspect = std::isfinite(aspect) && aspect > 0 ? aspect : 1.f;
    float safeFov = std::isfinite(fov) ? std::clamp(fov, 1.f, 179.f) : 60.f;
    float n = std::isfinite(nearClip) && nearClip > 0 ? nearClip : 0.3f;
    // The far plane must lie beyond the near one: near 0.3 with far 0.1 gives 1000.3.
    float f = std::isfinite(farClip) && farClip > n ? farClip : n + 1000.f;
    v.projection = glm::perspective(safeFov * kDeg2Rad, safeAspect, n, f);
    return v;
}

}  // namespace

Vec3 View::worldToScreen(const Vec3& world, Vec2 screen) const {
    glm::vec4 clip = viewProjection() * glm::vec4(world, 1);
    float dist = glm::dot(world - eye, forward);
    // A point in the eye's own plane has no place on the screen, and dividing by w would fail.
    if (clip.w == 0) return {0, 0, dist};
    Vec3 ndc = Vec3(clip) / clip.w;
    return {(ndc.x + 1) * 0.5f * screen.x, (1 - ndc.y) * 0.5f * screen.y, dist};
}

float Camera::fieldOfViewFor(float aspect) const {
    // Written as negated comparisons so that NaN also falls back to the plain field of view.
    if (!(minAspect > 0) || !std::isfinite(minAspect) || !(aspect > 0) || aspect >= minAspect) return fieldOfView;
    float half = std::tan(std::clamp(fieldOfView, 1.f, 179.f) * 0.5f * kDeg2Rad);
    // With fieldOfView 60, minAspect 1 and aspect 0.5, half is 0.577, doubled to 1.155, which
    // gives about 98 degrees.
    return std::min(2 * std::atan(half * minAspect / aspect) / kDeg2Rad, 170.f);
}

View Camera::view(float aspect) const {
    View v =
        makeView(transform().position(), transform().rotation(), fieldOfViewFor(aspect), nearClip, farClip, aspect);
    v.fromCamera = true;
    return v;
}

Camera* Camera::active(const World& world) {
    Camera* best = nullptr;
    for (Camera* c : world.enabled<Camera>()) {
        // The list is in the order the cameras were enabled: a tie goes by scene order.
        if (!best || c->depth > best->depth ||
            (c->depth == best->depth && world.sceneOrderBefore(c->gameObject(), best->gameObject())))
            best = c;
    }
    return best;
}

View Camera::activeView(const World& world, float aspect) {
    if (const Camera* c = active(world)) return c->view(aspect);
    return defaultView(aspect);
}

View Camera::defaultView(float aspect) {
    Vec3 eye{0, 12, -18};
    Quat look = math::lookRotation(glm::normalize(-eye));
    return makeView(eye, look, 60, 0.3f, 1000, aspect);
}

}  // namespace ts
