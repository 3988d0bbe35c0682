/*
 * Sets the alert panel's active state from IsConnected on each update, so the panel hides again by
 * itself once the connection returns.
 */
#include "game/core/internetChecker.h"

#include "engine/platform/Application.h"
#include "game/core/Splash.h"

namespace game {

using namespace engine;

void internetChecker::Reflect(TypeBuilder<internetChecker>& t) {
  t.field("AlertCanvas", &internetChecker::AlertCanvas).method("Quit", &internetChecker::Quit);
}

void internetChecker::Update() {
  if (AlertCanvas) AlertCanvas->SetActive(!IsConnected());
}

void internetChecker::Quit() { Application::Quit(); }

}  // namespace game
