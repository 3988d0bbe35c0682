#pragma once

namespace game {
/// Registers every gameplay component type with the scene loader.
void RegisterGameTypes();

// Each group of gameplay types registers itself; RegisterGameTypes calls them all.
void RegisterCrawlingTypes();  // game/abilities/CrawlingTypes.cpp
void RegisterSwingTypes();  // game/abilities/SwingTypes.cpp
void RegisterWeaponTypes();  // game/weapons/WeaponTypes.cpp
void RegisterNpcTypes();  // game/npc/NpcTypes.cpp
void RegisterWantedTypes();  // game/npc/WantedTypes.cpp
void RegisterEntryTypes();  // game/vehicles/EntryTypes.cpp
void RegisterHeliTypes();  // game/vehicles/HeliTypes.cpp
void RegisterAdTypes();  // game/ads/AdTypes.cpp
void RegisterPopulationTypes();  // game/traffic/PopulationTypes.cpp
void RegisterPursuitTypes();  // game/npc/PursuitTypes.cpp
void RegisterPickupTypes();  // game/weapons/PickupTypes.cpp
void RegisterEffectTypes();  // game/player/EffectTypes.cpp
void RegisterBikeTypes();  // game/vehicles/BikeTypes.cpp
void RegisterVehicleHudTypes();  // game/vehicles/VehicleHudTypes.cpp
void RegisterMissionTypes();  // game/missions/MissionTypes.cpp
}  // namespace game
