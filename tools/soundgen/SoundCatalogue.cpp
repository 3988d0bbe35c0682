/*
 * Joins the recipe groups into one list, finds entries by exact name, and turns a recipe into a
 * finished, level-scaled buffer.
 */
#include "tools/soundgen/SoundCatalogue.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace soundgen {

const std::vector<SoundRecipe>& SoundCatalogue::All() {
  // Built on the first call and kept, so pointers from Find stay valid.
  static const std::vector<SoundRecipe> all = [] {
    std::vector<SoundRecipe> v;
    AddInterfaceSounds(v);
    AddCharacterSounds(v);
    AddWeaponSounds(v);
    AddVehicleSounds(v);
    return v;
  }();
  return all;
}

const SoundRecipe* SoundCatalogue::Find(std::string_view name) {
  const auto& all = All();
  const auto it = std::find_if(all.begin(), all.end(), [&](const SoundRecipe& r) { return r.name == name; });
  return it == all.end() ? nullptr : &*it;
}

Buffer SoundCatalogue::Render(const SoundRecipe& recipe) {
  Buffer b = recipe.make();
  if (b.empty()) throw std::runtime_error("sound '" + recipe.name + "' came out empty");
  // Checked before finishing, since one NaN would spread through the filter or the mean.
  for (float x : b)
    if (!std::isfinite(x)) throw std::runtime_error("sound '" + recipe.name + "' has a non-finite sample");
  if (recipe.loop) {
    RemoveMean(b);
  } else {
    Filter(b, Biquad(Biquad::Kind::HighPass, 25.0, 0.707));
    FadeEdges(b, 0.0005, 0.012);
  }
  // Last, because removing the mean or filtering changes the peak.
  Normalize(b, std::clamp(recipe.peak, 0.05f, 0.95f));
  return b;
}

}  // namespace soundgen
