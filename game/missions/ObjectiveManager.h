#pragma once
// One objective of a mission: fires designer-bound events when it is assigned, completed (now or
// after a delay) and when colliders that pass its tag filters enter, stay in or leave its trigger.

#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Reflect.h"

namespace game {

/// A trigger rule of an objective, tested in array order.
struct ObjectiveTrigger {
  bool destroyThisOnTrigger = false;   // destroy the objective entity when this rule fires on entry
  bool checkTags = false;              // filter the other collider by tag
  std::vector<std::string> tagsInvolved;  // tags that pass (exact match); read only with checkTags
  engine::Event OnTriggerEnter;
  engine::Event OnTriggerStay;
  engine::Event OnTriggerExit;

  /// True when a collider with `tag` passes this rule's filter.
  bool Passes(const std::string& tag) const;
  static void Reflect(engine::TypeBuilder<ObjectiveTrigger>& t);
};

class ObjectiveManager : public engine::Component {
 public:
  engine::Event OnObjectiveAssigned;
  engine::Event OnObjectiveComplete;
  engine::Event OnObjectiveCompleteWithDelay;
  std::vector<ObjectiveTrigger> objectiveTriggerEvents;

  void StartObjective();
  /// Fires OnObjectiveComplete while the objective entity is active in the hierarchy.
  void ObjectiveCompleted();
  /// While active: fires OnObjectiveCompleteWithDelay after `_delayTime` seconds of game time,
  /// unless the entity is deactivated or destroyed first.
  void InvokeWithDelay(float _delayTime);

  static void Reflect(engine::TypeBuilder<ObjectiveManager>& t);

 protected:
  void OnEnable() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerStay(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;

 private:
  engine::Routine FireAfter(float seconds);
};

}  // namespace game
