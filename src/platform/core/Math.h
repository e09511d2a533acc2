// Math for the engine and the game: vectors, quaternions and the engine's angle conventions.
// Built on glm. Euler angles are degrees, applied about z, then x, then y (so yaw is y);
// read-back gives each angle in [0, 360). Forward is +z, up +y, right +x.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <string>

namespace ts {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    bool operator==(const Color&) const = default;
};

constexpr float kDeg2Rad = 0.017453292519943295f;
constexpr float kRad2Deg = 57.29578f;

namespace math {

inline const Vec3 kForward{0, 0, 1};
inline const Vec3 kUp{0, 1, 0};
inline const Vec3 kRight{1, 0, 0};

inline Quat identity() { return Quat(1, 0, 0, 0); }

// Rotation from Euler angles in degrees: about z, then x, then y.
Quat euler(const Vec3& degrees);
inline Quat euler(float x, float y, float z) { return euler(Vec3(x, y, z)); }
// Euler angles in degrees of a rotation, each in [0, 360).
Vec3 eulerAngles(const Quat& q);
// Rotation whose forward is `forward` and whose up is as close to `up` as possible.
Quat lookRotation(const Vec3& forward, const Vec3& up = kUp);
// Normalized linear interpolation; t is clamped to [0, 1].
Quat lerp(const Quat& a, const Quat& b, float t);
// Spherical interpolation; t is clamped to [0, 1].
Quat slerp(const Quat& a, const Quat& b, float t);
// Angle in degrees between two rotations.
float angle(const Quat& a, const Quat& b);
// Moves `current` towards `target` by at most `maxDelta`, never past it.
Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDelta);
// Rotation by `degrees` about `axis`.
Quat angleAxis(float degrees, const Vec3& axis);

// The heading of a direction in degrees about +y, 0 along forward (+z), 90 along right
// (+x), in (-180, 180]; and its elevation above the ground plane in degrees, in [-90, 90].
inline float yawOf(const Vec3& v) { return std::atan2(v.x, v.z) * kRad2Deg; }
inline float elevationOf(const Vec3& v) { return std::atan2(v.y, std::sqrt(v.x * v.x + v.z * v.z)) * kRad2Deg; }

// An angle in degrees brought into (-180, 180]: the shortest turn by which one heading
// reaches another is wrap180(to - from). Exact: no rounding is added.
inline float wrap180(float degrees) {
    degrees = std::fmod(degrees, 360.f);
    if (degrees > 180) degrees -= 360;
    if (degrees <= -180) degrees += 360;
    return degrees;
}

// The distance between two points over the ground: x and z, whatever their heights.
inline float flatDistance(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

inline float clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float clamp01(float v) { return clamp(v, 0.f, 1.f); }
inline float distance(const Vec3& a, const Vec3& b) { return glm::length(a - b); }
inline float sqrDistance(const Vec3& a, const Vec3& b) {
    Vec3 d = a - b;
    return glm::dot(d, d);
}

}  // namespace math

// Shortest decimal form that reads back as the same float (0.8, not 0.800000011920929).
std::string formatFloat(float v);
std::string formatVec3(const Vec3& v);

}  // namespace ts
