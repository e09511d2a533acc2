// Navigation: the public face of the navigation folder. Scenes mark walkable ground with
// NavSurface and obstacles with NavObstacle; NavMeshService bakes the mesh from them and
// answers path queries; NavAgent components walk NavPath corners across it each frame.
// The mesh library behind it stays inside this folder.
#pragma once

#include "platform/nav/NavAgent.h"
#include "platform/nav/NavMeshService.h"
#include "platform/nav/NavObstacle.h"
#include "platform/nav/NavPath.h"
#include "platform/nav/NavSurface.h"
