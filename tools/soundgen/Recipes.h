#pragma once
// The synthesis recipes, grouped by who plays them. Each group appends its sounds to the
// catalogue; SoundCatalogue puts the groups together.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/soundgen/Dsp.h"

namespace soundgen {

/// One sound the game plays: a file stem, whether it loops, and how to make it.
struct SoundRecipe {
  std::string name;              // file stem: content/generated/sounds/<name>.wav
  bool loop = false;             // true: plays as a seamless loop
  float peak = 0.85f;            // level the result is scaled to, 0..0.95 of full scale
  std::function<Buffer()> make;  // the raw synthesis, deterministic
};

/// Footsteps, punches, air swooshes, death cries and the gliding wind.
void AddCharacterSounds(std::vector<SoundRecipe>& out);
/// Shots, dry fire and reloads per gun, the rocket explosion, the laser and the grapple.
void AddWeaponSounds(std::vector<SoundRecipe>& out);
/// Car, bike, siren, tyres per ground, helicopter rotor, vehicle destruction.
void AddVehicleSounds(std::vector<SoundRecipe>& out);
/// Button click, pickups, the mission jingle and the death sting.
void AddInterfaceSounds(std::vector<SoundRecipe>& out);

/// An explosion: crack, sweeping broadband roar, low boom, crackling debris, rumbling tail.
/// `size` 1 = a rocket warhead; larger is deeper and longer.
Buffer MakeExplosion(uint32_t seed, double size);

}  // namespace soundgen
