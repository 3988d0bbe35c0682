#pragma once
// Every sound the game plays, in a fixed order, and the finishing every sound gets.

#include <string_view>
#include <vector>

#include "tools/soundgen/Recipes.h"

namespace soundgen {

class SoundCatalogue {
 public:
  /// All recipes; names are unique.
  static const std::vector<SoundRecipe>& All();
  /// The recipe called `name`, or nullptr.
  static const SoundRecipe* Find(std::string_view name);
  /// Synthesises one sound and finishes it: loops lose their DC offset (keeping them periodic),
  /// one-shots are high-passed and get short fades so they start and end without a click; then
  /// the level is scaled to the recipe's peak. Throws std::runtime_error if the recipe made
  /// nothing or a non-finite sample.
  static Buffer Render(const SoundRecipe& recipe);
};

}  // namespace soundgen
