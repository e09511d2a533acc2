// The physics service's public face: colliders, rigid bodies and the PhysicsWorld service
// (ray casts, sphere overlaps, trigger volumes, simulation). The simulation back end stays
// inside this folder.
#pragma once

#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Collider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
