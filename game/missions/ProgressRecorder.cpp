/*
 * Polls the game's state in LateUpdate and appends to a timeline when a watched fact changes. Note
 * compares a value with the fact's last entry and hands changes to Add, which stamps and stores
 * them. The "scene" entries from SceneLoaded also act as separators: searches limited to the
 * current scene walk backwards and stop there. References to scene objects are cached and dropped
 * at each load.
 */
#include "game/missions/ProgressRecorder.h"

#include <algorithm>

#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/ui/Text.h"
#include "game/core/PlayerPrefsManager.h"
#include "game/missions/LevelManager.h"
#include "game/npc/WantedLevelManager.h"
#include "game/player/PlayerHealthManager.h"
#include "game/ui/GameplayUIHandler.h"
#include "game/vehicles/DriveVehicle.h"

namespace game {

using namespace engine;

void ProgressRecorder::Entry::Reflect(TypeBuilder<Entry>& t) {
  t.field("t", &Entry::t).field("fact", &Entry::fact).field("value", &Entry::value);
}

void ProgressRecorder::Reflect(TypeBuilder<ProgressRecorder>& t) {
  t.field("maxEntries", &ProgressRecorder::maxEntries)
      .field("entries", &ProgressRecorder::entries)
      .field("highestWantedLevel", &ProgressRecorder::highestWantedLevel);
}

void ProgressRecorder::Awake() {
  World& world = World::Current();
  // A recorder already in the persistent scene wins and the newcomer destroys its own entity; if
  // there is none, this one moves there.
  for (ProgressRecorder* other : world.FindObjectsOfType<ProgressRecorder>(true))
    if (other != this && other->entity().scene() == &world.persistentScene()) {
      world.Destroy(&entity());
      return;
    }
  world.DontDestroyOnLoad(entity());
}

std::string ProgressRecorder::Last(const std::string& fact, bool sinceScene) const {
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    // Tested before the separator check, so asking for "scene" itself with sinceScene still
    // returns the newest scene name.
    if (it->fact == fact) return it->value;
    if (sinceScene && it->fact == "scene") break;
  }
  return "";
}

void ProgressRecorder::Note(const std::string& fact, const std::string& value, bool ofScene) {
  bool seen = false;
  for (auto it = entries.rbegin(); it != entries.rend() && !seen; ++it) {
    if (ofScene && it->fact == "scene") break;
    seen = it->fact == fact;
  }
  // A seen fact is skipped when unchanged, an unseen one when empty. If "wanted" was 0 before a
  // load and is 0 after it, the search above stops at the scene entry with seen still false, so
  // "0" is recorded again.
  if (seen ? Last(fact) == value : value.empty()) return;
  Add(fact, value);
}

void ProgressRecorder::Add(const std::string& fact, const std::string& value) {
  // The earliest entries are the ones kept. highestWantedLevel lives outside the list, so it can
  // still rise once the list is full.
  if (static_cast<int>(entries.size()) >= maxEntries) return;
  entries.push_back({static_cast<float>(Time::unscaledTime()), fact, value});
}

void ProgressRecorder::SceneLoaded() {
  Scene& scene = World::Current().activeScene();
  sceneMark_ = scene.roots().empty() ? nullptr : scene.roots().front();
  player_ = nullptr;
  drive_ = nullptr;
  health_ = nullptr;
  wanted_ = nullptr;
  levels_ = nullptr;
  Add("scene", scene.name());
}

void ProgressRecorder::LateUpdate() {
  World& world = World::Current();
  // Must run before the notes below, so the new scene's facts land after its separator. Following
  // a root entity instead of the scene's name is what makes a reload of the same scene count.
  if (!sceneMark_ || sceneMark_->scene() != &world.activeScene()) SceneLoaded();
  Note("CurrentLevel", std::to_string(ReadPref("CurrentLevel")), false);
  Note("Coins", std::to_string(ReadPref("Coins")), false);

  // What the scene holds is looked up until found (the lookups walk every entity, so not every frame).
  if (!player_) {
    player_ = world.FindWithTag("Player");
    drive_ = player_ ? player_->GetComponent<DriveVehicle>() : nullptr;
    health_ = player_ ? player_->GetComponent<PlayerHealthManager>() : nullptr;
  }
  if (!wanted_) wanted_ = WantedLevelManager::Find();
  if (!levels_) levels_ = world.FindObjectOfType<LevelManager>();

  if (const LevelManager* levels = levels_.get())
    if (const Text* label = levels->objectiveUIText.get()) Note("objective", label->text, true);
  if (player_) {
    const Entity* vehicle = drive_ && drive_->seated() ? drive_->vehicle() : nullptr;
    Note("vehicle", vehicle ? vehicle->name : "", true);
    if (health_) Note("alive", health_->isAlive ? "true" : "false", true);
  }
  if (const WantedLevelManager* wanted = wanted_.get()) {
    highestWantedLevel = std::max(highestWantedLevel, wanted->currentWantedLevel);
    Note("wanted", std::to_string(wanted->currentWantedLevel), true);
    Note("copsOnFoot", std::to_string(wanted->currentNumberOfCopNpcsInScene), true);
    Note("copCars", std::to_string(wanted->currentNumberOfCopVehiclesInScene), true);
  }
  // The HUD's centre message while it is shown.
  if (GameplayUIHandler* hud = GameplayUIHandler::Instance()) {
    const Text* label = hud->missionCompleteText.get();
    // A hidden label counts as an empty message, so a text that is shown, hidden and shown again
    // is recorded twice.
    Note("message", label && label->entity().activeInHierarchy() ? label->text : "", true);
  }
}

}  // namespace game
