#pragma once
// Shows its alert panel whenever the network connection is lost.

#include "engine/core/Reflect.h"

namespace game {

class internetChecker : public engine::Component {
 public:
  engine::Ref<engine::Entity> AlertCanvas;  // the no-connection alert panel

  /// Closes the application (bound to the alert's button).
  void Quit();
  static void Reflect(engine::TypeBuilder<internetChecker>& t);

 protected:
  void Update() override;
};

}  // namespace game
