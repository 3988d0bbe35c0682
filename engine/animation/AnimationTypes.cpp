/*
 * Gathers the animation module's component registrations and its controller loader set-up into one
 * function, made by a single call.
 */
#include "engine/animation/AnimationTypes.h"

#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/animation/HumanBone.h"
#include "engine/core/Reflect.h"

namespace engine {

void RegisterAnimationTypes() {
  RegisterType<Animator>();
  RegisterType<HumanBone>();
  AnimatorController::InstallLoader();
}

}  // namespace engine
