#pragma once
// The first scene: keeps the screen awake, waits for a network connection, then loads "MainMenu".
// Without a connection its alert panel stays up; the panel's button quits.

#include <memory>
#include <string>

#include "engine/core/Reflect.h"
#include "engine/core/SceneManager.h"

namespace game {

class Splash : public engine::Component {
 public:
  engine::Ref<engine::Entity> Alert;  // the no-connection alert panel

  /// Load routine: hides the alert, waits 2 s of game time, then loads `scene` asynchronously.
  engine::Routine LoadingScene(std::string scene);
  /// Closes the application (bound to the alert's button).
  void Quit();

  static void Reflect(engine::TypeBuilder<Splash>& t);

 protected:
  void Start() override;
  void Update() override;
  void OnApplicationPause(bool paused) override;

 private:
  bool load = false;  // the menu load has been started
  std::shared_ptr<engine::AsyncOperation> operation;
};

/// Any reachability state other than unreachable counts as connected; no server is asked.
bool IsConnected();

}  // namespace game
