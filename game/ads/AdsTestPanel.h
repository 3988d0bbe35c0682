#pragma once
// A developer panel of immediate-mode buttons that calls each ad request directly. Part of the
// build, not of the game's UI: it draws only while `showPanel` is set (off in every scene).

#include "engine/core/Reflect.h"

namespace game {

class AdsTestPanel : public engine::Component {
 public:
  bool showPanel = false;  // default false: the buttons are drawn

  static void Reflect(engine::TypeBuilder<AdsTestPanel>& t);

 protected:
  void OnGUI() override;
};

}  // namespace game
