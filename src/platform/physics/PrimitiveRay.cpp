// The exact entry of a ray into the primitive shapes, solved in the shape's own frame.
#include "platform/physics/PrimitiveRay.h"

#include <algorithm>
#include <cmath>

namespace ts {

namespace {

// Entry distance s of a ray o + s u into a round surface, from a s^2 + 2 b s + c = 0 (the
// smaller root), solved with a unit u so that a very long ray stays well conditioned.
bool entryRoot(float a, float b, float c, float& s) {
    // Near zero when the ray runs along a capsule's axis: it never crosses the round side, and the
    // division below would blow up. The end spheres decide such a ray.
    if (a <= 1e-12f) return false;
    float disc = b * b - a * c;
    if (disc < 0) return false;
    // This may be negative, for a surface behind the start, so callers check the range themselves.
    s = (-b - std::sqrt(disc)) / a;
    return true;
}

}  // namespace

bool primitiveEntry(const btCollisionShape& shape, const btVector3& o, const btVector3& d, float& t, btVector3& n,
                    bool& handled) {
    // Set before the switch so that false with `handled` still true means a real miss. `t` and `n`
    // are written only on a hit.
    handled = true;
    switch (shape.getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            btVector3 h = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
            // The ray is inside the box from its latest entry to its earliest exit over the three
            // axes. With h.x = 1, o = (-3, 0, 0) and d = (4, 0, 0), x gives 0.5 and 1, so t = 0.5
            // with normal -x.
            float tin = -INFINITY, tout = INFINITY;
            int axis = -1;
            float sign = 0;
            for (int i = 0; i < 3; ++i) {
                // Parallel to this pair of faces: a start between them puts no limit on t, and
                // skipping avoids 0/0.
                if (std::abs(d[i]) < 1e-30f) {
                    if (std::abs(o[i]) > h[i]) return false;
                    continue;
                }
                float t1 = (-h[i] - o[i]) / d[i], t2 = (h[i] - o[i]) / d[i];
                float enter = std::min(t1, t2), exit = std::max(t1, t2);
                if (enter > tin) {
                    tin = enter;
                    axis = i;
                    sign = d[i] > 0 ? -1.f : 1.f;
                }
                tout = std::min(tout, exit);
            }
            // No axis is set when d is zero; a negative tin means the start is inside or the box
            // lies behind.
            if (axis < 0 || tin > tout || tin < 0 || tin > 1) return false;
            t = tin;
            n.setValue(0, 0, 0);
            n[axis] = sign;
            return true;
        }
        case SPHERE_SHAPE_PROXYTYPE: {
            float r = static_cast<const btSphereShape&>(shape).getRadius();
            float len = d.length();
            if (len <= 0) return false;
            btVector3 u = d / len;
            // With r = 1, o = (0, 0, -3) and d = (0, 0, 4): c = 8, b = -3, so s = 2 and t = 0.5.
            float c = o.length2() - r * r, s;
            if (c <= 0 || !entryRoot(1, o.dot(u), c, s) || s < 0 || s > len) return false;
            t = s / len;
            n = (o + u * s).normalized();
            return true;
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto& cap = static_cast<const btCapsuleShape&>(shape);
            float r = cap.getRadius(), hh = cap.getHalfHeight();
            // The closest point on the core segment; a start within r of it is inside or touching,
            // hence no hit.
            btVector3 nearest(0, std::max(-hh, std::min(hh, o.y())), 0);
            if ((o - nearest).length2() <= r * r) return false;
            float len = d.length();
            if (len <= 0) return false;
            btVector3 u = d / len;
            float best = INFINITY;
            btVector3 bestN;
            float sc;
            // The side is solved in x and z only, yet sc is still a distance along the whole ray
            // because u is unit in 3D.
            if (entryRoot(u.x() * u.x() + u.z() * u.z(), o.x() * u.x() + o.z() * u.z(),
                          o.x() * o.x() + o.z() * o.z() - r * r, sc) &&
                sc >= 0 && std::abs(o.y() + u.y() * sc) <= hh) {
                best = sc;
                btVector3 p = o + u * sc;
                bestN = btVector3(p.x(), 0, p.z()).normalized();
            }
            for (float cy : {hh, -hh}) {
                btVector3 oc = o - btVector3(0, cy, 0);
                float ss;
                if (!entryRoot(1, oc.dot(u), oc.length2() - r * r, ss) || ss < 0 || ss >= best) continue;
                btVector3 p = oc + u * ss;
                // With hh = 0 neither test applies, so the full sphere counts.
                if ((cy > 0 && p.y() < 0) || (cy < 0 && p.y() > 0)) continue;  // inside the cylinder part
                best = ss;
                bestN = p.normalized();
            }
            // Still INFINITY when neither side nor ends were met.
            if (!(best <= len)) return false;
            t = best / len;
            n = bestN;
            return true;
        }
        default: handled = false; return false;
    }
}

}  // namespace ts
