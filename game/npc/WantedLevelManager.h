#pragma once
// The police wanted level of the city. Deaths of pedestrians, cops and vehicles are reported as
// kills (UpdateWantedLevel); enough kills raise the level by one star, and every raise starts a
// generation routine that keeps bringing cop pedestrians (20 m behind the player as the camera
// sees it, 5 m up, attacking at once) and cop cars until the level's numbers are met. A quiet
// period of the level's cool-down lowers it by one star. Every change shows on the HUD's stars
// and fires the row's event.
//
// One per city scene, on the traffic population's entity; others find it with Find(). The
// traffic population reads `currentWantedLevel` (IsWanted) to stop creating civilian traffic.
//
// Kill reports: callers adjust the counters first (a dead cop decrements
// `currentNumberOfCopNpcsInScene`, a destroyed cop car `currentNumberOfCopVehiclesInScene`), then
// call UpdateWantedLevel() once per death.

#include <vector>

#include "engine/core/Reflect.h"
#include "engine/core/Template.h"
#include "game/npc/WantedLevelData.h"

namespace game {

class GameplayUIHandler;

class WantedLevelManager : public engine::Component {
 public:
  static constexpr float kPassWait = 10;       // s between two generation passes
  static constexpr float kCopBehind = 20;      // m behind the player along the camera's forward
  static constexpr float kCopAbove = 5;        // m above the player

  std::vector<WantedLevelData> wantedLevelData;  // one row per level; set per entity
  int maxWantedLevel = 0;                        // highest level; set per entity
  int maxCopVehiclesInScene = 0;                 // cap on cop cars, tested at the start of a pass
  int maxCopNpcsInScene = 0;                     // cap on cop pedestrians, tested at the start of a pass
  float copGenerationWaitTime = 0;               // s between two spawns of one routine
  std::vector<engine::TemplateRef> copVehicles;  // cop car templates
  std::vector<engine::TemplateRef> copNpc;       // cop pedestrian templates
  int currentNumberOfCopVehiclesInScene = 0;     // cop cars alive (others decrement)
  int currentNumberOfCopNpcsInScene = 0;         // cop pedestrians alive (others decrement)
  int currentWantedLevel = 0;                    // 0 = not wanted

  /// The scene's manager, or null.
  static WantedLevelManager* Find();
  /// True while the player is wanted (level above 0) in the current scene.
  static bool IsWanted();

  /// The kill report.
  void UpdateWantedLevel();
  /// Spawns one cop car from `copVehicles` (false when the list is empty).
  bool GenerateVehicle();
  /// Spawns one cop pedestrian from `copNpc` behind the player (false when the list is empty).
  bool GenerateNPC();
  /// One generation pass; ends by starting the next pass 10 s later, or when the level is 0.
  engine::Routine Generate();
  /// A cop pedestrian / cop car that was counted in left the scene (death or despawn): its
  /// count − 1, never below 0. No kill is reported here.
  void ReleaseCopNpc();
  void ReleaseCopVehicle();

  /// The level the table really supports: min(maxWantedLevel, rows).
  int topLevel() const;
  int killCount() const { return currentKillCount; }
  float coolDownLength() const { return coolDownTimer; }
  float coolDownElapsed() const { return counter; }
  /// Generation routines running now.
  int activeRoutines() const { return routines_; }

  static void Reflect(engine::TypeBuilder<WantedLevelManager>& t);

 protected:
  void Start() override;
  void Update() override;

 private:
  const WantedLevelData* CurrentRow() const;
  void ShowStars(int level);

  int currentKillCount = 0;  // kills counted towards the next level
  float coolDownTimer = 0;   // s, length of the running cool-down
  float counter = 0;         // s accumulated in the running cool-down
  engine::Ref<engine::Transform> playerTransform;
  engine::Ref<engine::Transform> cameraTransform;
  engine::Ref<GameplayUIHandler> ui;
  int routines_ = 0;
  bool rowsWarned_ = false;
};

}  // namespace game
