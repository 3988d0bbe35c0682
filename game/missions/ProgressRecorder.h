#pragma once
// Play-progress diagnostics for scripted runs and their dumps: a timeline with one entry each
// time one of the facts a player's progress is made of changes: the scene (every load, a reload
// of the same scene included), the stored "CurrentLevel" and "Coins", the objective text, the
// vehicle the player sits in, the wanted level with the cops in the scene (on foot and in cars),
// whether the player is alive, and the HUD's centre message ("Mission Passed!", "Wasted!"). It
// keeps itself across scene loads (the restart after a death included), so a whole run's story is
// in the last dump; a second recorder that arrives with a reloaded scene removes itself.

#include <string>
#include <vector>

#include "engine/core/Reflect.h"

namespace game {

class DriveVehicle;
class LevelManager;
class PlayerHealthManager;
class WantedLevelManager;

class ProgressRecorder : public engine::Component {
 public:
  struct Entry {
    float t = 0;        // s of unscaled game time since the run started
    std::string fact;   // scene, CurrentLevel, Coins, objective, vehicle, wanted, copsOnFoot, copCars, alive, message
    std::string value;  // the new value ("" for no vehicle or no message)

    static void Reflect(engine::TypeBuilder<Entry>& t);
  };

  int maxEntries = 256;        // entries kept at most (later ones are dropped); default 256
  std::vector<Entry> entries;  // state: the timeline so far
  int highestWantedLevel = 0;  // state: the highest wanted level seen

  /// The last recorded value of `fact` ("" when it never was recorded); with `sinceScene`, only
  /// among the entries since the last scene load.
  std::string Last(const std::string& fact, bool sinceScene = false) const;

  static void Reflect(engine::TypeBuilder<ProgressRecorder>& t);

 protected:
  void Awake() override;
  void LateUpdate() override;

 private:
  /// Appends (fact, value) unless it is the fact's last value or, for a fact never recorded,
  /// empty. Facts the scene holds (`ofScene`) count as never recorded again after a load, so a
  /// reloaded scene shows its own values.
  void Note(const std::string& fact, const std::string& value, bool ofScene);
  void Add(const std::string& fact, const std::string& value);
  /// After a scene load: forgets what the old scene held.
  void SceneLoaded();

  engine::Ref<engine::Entity> sceneMark_;  // a root of the active scene: gone once it is replaced
  engine::Ref<engine::Entity> player_;
  engine::Ref<DriveVehicle> drive_;
  engine::Ref<PlayerHealthManager> health_;
  engine::Ref<WantedLevelManager> wanted_;
  engine::Ref<LevelManager> levels_;
};

}  // namespace game
