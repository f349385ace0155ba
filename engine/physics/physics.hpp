#pragma once
// Everything game code needs of physics: colliders, rigid bodies, the world.
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
