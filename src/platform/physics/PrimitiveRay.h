// Where a ray enters a box, sphere or capsule, exactly: the physics service's ray casts
// refine the library's hits with it. Private to physics/.
#pragma once

#include <btBulletCollisionCommon.h>

namespace ts {

// Where the segment o + t d (t in [0, 1], in the shape's own frame) enters a primitive, with
// the outward normal there. Bullet's ray test for primitives is iterative and off by up to a
// few hundredths on large shapes; this is exact. A start inside the shape is not a hit.
// Returns false for a miss; `handled` false for shapes other than box, sphere and capsule.
bool primitiveEntry(const btCollisionShape& shape, const btVector3& o, const btVector3& d, float& t, btVector3& n,
                    bool& handled);

}  // namespace ts
