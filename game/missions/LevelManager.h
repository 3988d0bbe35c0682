#pragma once
// The city's missions: the stored current level is live, every other level is disabled; scene
// events advance the level and set the objective text.

#include <string>
#include <vector>

#include "engine/core/Reflect.h"
#include "engine/ui/Text.h"

namespace game {

class LevelManager : public engine::Component {
 public:
  int currentLevelIndex = 0;                        // index into levels of the live level
  std::vector<engine::Ref<engine::Entity>> levels;  // level entities in play order
  engine::Ref<engine::Text> objectiveUIText;        // HUD label for the objective text; may be unset

  /// With true advances to the next level and stores it; then starts the live level and disables
  /// all others.
  void UpdateLevel(bool _update);
  void SetObjectiveText(const std::string& _text);

  static void Reflect(engine::TypeBuilder<LevelManager>& t);

 protected:
  void Start() override;
};

}  // namespace game
