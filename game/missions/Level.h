#pragma once
// One mission: an ordered list of objective entities, activated one at a time, and a coin reward
// paid when the last one is done.

#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Reflect.h"

namespace game {

class Level : public engine::Component {
 public:
  int completionReward = 0;       // coins added to the stored total on completion
  int currentObjectiveIndex = 0;  // index into objectives of the active objective; never stored
  std::vector<engine::Ref<engine::Entity>> objectives;  // objective entities, in order
  engine::Event OnLevelStart;
  engine::Event OnLevelComplete;
  engine::Event OnLevelDisable;

  void StartLevel();
  void Init() { StartLevel(); }
  /// Advances to the next objective, or completes the level after the last one.
  void UpdateObjective();
  void LevelCompleted();
  void DisableLevel();
  void EnableRequiredObjective();
  void DisableAllObjectives();

  /// The level has paid its reward (a completed level does not complete again).
  bool completed() const { return completed_; }

  static void Reflect(engine::TypeBuilder<Level>& t);

 private:
  bool completed_ = false;
};

}  // namespace game
