/*
 * Turns engine callbacks into bound events for one mission objective. Enabling the component fires
 * the assigned event. Trigger callbacks test the other collider's tag against the rules in array
 * order, and several rules can fire for the same collider. Completion is reported at once by
 * ObjectiveCompleted, or later through the FireAfter routine.
 */
#include "game/missions/ObjectiveManager.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/physics/Collider.h"

namespace game {

using namespace engine;

bool ObjectiveTrigger::Passes(const std::string& tag) const {
  // Without checkTags the list is ignored and any tag passes; with checkTags and an empty list no
  // tag passes.
  if (!checkTags) return true;
  return std::find(tagsInvolved.begin(), tagsInvolved.end(), tag) != tagsInvolved.end();
}

void ObjectiveTrigger::Reflect(TypeBuilder<ObjectiveTrigger>& t) {
  t.field("destroyThisOnTrigger", &ObjectiveTrigger::destroyThisOnTrigger)
      .field("checkTags", &ObjectiveTrigger::checkTags)
      .field("tagsInvolved", &ObjectiveTrigger::tagsInvolved)
      .field("OnTriggerEnter", &ObjectiveTrigger::OnTriggerEnter)
      .field("OnTriggerStay", &ObjectiveTrigger::OnTriggerStay)
      .field("OnTriggerExit", &ObjectiveTrigger::OnTriggerExit);
}

void ObjectiveManager::Reflect(TypeBuilder<ObjectiveManager>& t) {
  t.field("OnObjectiveAssigned", &ObjectiveManager::OnObjectiveAssigned)
      .field("OnObjectiveComplete", &ObjectiveManager::OnObjectiveComplete)
      .field("OnObjectiveCompleteWithDelay", &ObjectiveManager::OnObjectiveCompleteWithDelay)
      .field("objectiveTriggerEvents", &ObjectiveManager::objectiveTriggerEvents)
      .method("StartObjective", &ObjectiveManager::StartObjective)
      .method("ObjectiveCompleted", &ObjectiveManager::ObjectiveCompleted)
      .method("InvokeWithDelay", &ObjectiveManager::InvokeWithDelay);
}

void ObjectiveManager::OnEnable() { OnObjectiveAssigned.Invoke(); }

// Fires the same event as OnEnable, so calling this on an objective that was just activated
// reports the assignment a second time.
void ObjectiveManager::StartObjective() { OnObjectiveAssigned.Invoke(); }

void ObjectiveManager::ObjectiveCompleted() {
  // Level::LevelCompleted calls this on its whole objective list before deactivating it, so this
  // check limits the event to objectives that are still active.
  if (entity().activeInHierarchy()) OnObjectiveComplete.Invoke();
}

void ObjectiveManager::InvokeWithDelay(float _delayTime) {
  // A request made while the entity is inactive or the component disabled is dropped, not
  // postponed.
  if (entity().activeInHierarchy() && enabled()) StartRoutine(FireAfter(_delayTime));
}

Routine ObjectiveManager::FireAfter(float seconds) {
  co_await WaitForSeconds{seconds};
  OnObjectiveCompleteWithDelay.Invoke();
}

void ObjectiveManager::OnTriggerEnter(Collider& other) {
  const std::string tag = other.entity().tag;
  // Copy: an event may edit the rules (or destroy this entity at the end of the frame).
  for (size_t i = 0; i < objectiveTriggerEvents.size(); ++i) {
    ObjectiveTrigger& rule = objectiveTriggerEvents[i];
    // A filtered rule requests destruction before its event, an unfiltered one after it. Either
    // way the entity lasts until the end of the frame, so the rules after this one are still
    // tested.
    if (rule.checkTags) {
      if (!rule.Passes(tag)) continue;
      if (rule.destroyThisOnTrigger) World::Current().Destroy(&entity());
      rule.OnTriggerEnter.Invoke();
    } else {
      rule.OnTriggerEnter.Invoke();
      if (rule.destroyThisOnTrigger) World::Current().Destroy(&entity());
    }
  }
}

void ObjectiveManager::OnTriggerStay(Collider& other) {
  const std::string tag = other.entity().tag;
  // destroyThisOnTrigger is not read here or on exit; only entry can destroy the entity.
  for (ObjectiveTrigger& rule : objectiveTriggerEvents)
    if (rule.Passes(tag)) rule.OnTriggerStay.Invoke();
}

void ObjectiveManager::OnTriggerExit(Collider& other) {
  const std::string tag = other.entity().tag;
  for (ObjectiveTrigger& rule : objectiveTriggerEvents)
    if (rule.Passes(tag)) rule.OnTriggerExit.Invoke();
}

}  // namespace game
