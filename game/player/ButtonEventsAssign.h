#pragma once
// Turns an ordinary UI button into a one-shot action button: AssignEvents shows the button and
// makes Events its only click listener; a click fires OnButtonClick once, then unhooks and hides
// the button until the next AssignEvents.

#include "engine/core/Reflect.h"
#include "engine/ui/Button.h"

namespace game {

class ButtonEventsAssign : public engine::Component {
 public:
  engine::Ref<engine::Button> Button;  // the button driven (setting)
  engine::Event OnButtonClick;         // fired once per assignment

  void AssignEvents();
  void RemoveEvents();
  void Events();

  static void Reflect(engine::TypeBuilder<ButtonEventsAssign>& t);
};

}  // namespace game
