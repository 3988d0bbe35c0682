/*
 * Holds the first scene until the network is reachable, then loads the menu. Start and Update can
 * both launch the LoadingScene routine, whose first step sets the load flag that Update checks
 * before launching it. Pausing the application quits it.
 */
#include "game/core/Splash.h"

#include "engine/core/World.h"
#include "engine/platform/Application.h"
#include "engine/platform/Screen.h"

namespace game {

using namespace engine;

bool IsConnected() { return Application::internetReachability() != NetworkReachability::NotReachable; }

void Splash::Reflect(TypeBuilder<Splash>& t) {
  t.field("Alert", &Splash::Alert).method("Quit", &Splash::Quit);
}

void Splash::Start() {
  Screen::SetSleepTimeout(SleepTimeout::NeverSleep);
  if (IsConnected()) {
    StartRoutine(LoadingScene("MainMenu"));
  } else if (Alert) {
    Alert->SetActive(true);
  }
}

void Splash::Update() {
  // Checked even after the load has begun, so a connection lost during the 2 s wait brings the
  // alert back while the routine carries on.
  if (!IsConnected()) {
    if (Alert) Alert->SetActive(true);
  } else if (!load) {
    StartRoutine(LoadingScene("MainMenu"));
  }
}

Routine Splash::LoadingScene(std::string scene) {
  load = true;
  if (Alert) Alert->SetActive(false);
  co_await WaitForSeconds{2.0f};
  operation = World::Current().scenes().LoadSceneAsync(scene);
  while (operation && !operation->isDone()) co_await NextFrame{};
}

void Splash::Quit() { Application::Quit(); }

void Splash::OnApplicationPause(bool paused) {
  if (paused) Application::Quit();
}

}  // namespace game
