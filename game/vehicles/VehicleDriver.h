#pragma once
// The NPC driver of a car or a bike, as its companion component (CarComponents, BikeComponents)
// keeps it: the driver a traffic vehicle brings along at start, and the driver who lost the
// vehicle and is thrown out.

#include "engine/core/Reflect.h"
#include "engine/core/Template.h"

namespace game {

class DriveVehicle;

/// At the vehicle's start, when it has no `driver` yet and its AI drives it: a copy of
/// `driverTemplate` at `sitPoint`, made an NPC, for the caller to seat. Null when nothing was made
/// (no template or seat, another status, or a template without a DriveVehicle, whose copy is
/// removed again: a driver must be able to get out).
DriveVehicle* CreateStartingDriver(engine::Component& vehicle, const engine::Ref<engine::Transform>& driver,
                                   const engine::TemplateRef& driverTemplate,
                                   const engine::Ref<engine::Transform>& sitPoint);

/// The driver seated now, or null; the reference to a destroyed driver is dropped.
engine::Transform* CurrentDriver(engine::Ref<engine::Transform>& driver);

/// Throws `driver` out (it gets out and turns on the player) and forgets it.
void ThrowOutDriver(engine::Ref<engine::Transform>& driver);

}  // namespace game
