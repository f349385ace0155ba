#pragma once
// Marks a scene sets on the objects a front end has to find, so that the
// window needs none of the game's names for them.

#include "engine/core/component.hpp"

namespace engine {

// The vehicle the player drives: its speed drives the engine sound, and the
// on-screen driving controls show while it is in the scene.
class PlayerVehicleMark : public Component {};

// The layer of dialogs: while any child of it shows, the on-screen driving
// controls stand aside.
class DialogLayerMark : public Component {};

// The ground a fixed overview map shows: the object's position is the
// centre and its scale the extent (x by z).
class MapBoundsMark : public Component {};

}  // namespace engine
