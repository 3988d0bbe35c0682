#pragma once
// One row of the help panel: what the player does and which inputs do it, written as a binding
// description (HelpPanel::DescribeKeys) so the row follows the current key bindings.

#include <string>

#include "engine/core/Reflect.h"

namespace game {

struct HelpEntry {
  std::string label;  // the action as the player reads it ("jump")
  std::string keys;   // binding description, e.g. "Jump", "+UpDown =/ -UpDown", "=mouse_wheel"
  int column = 0;     // which column of the panel the row is in (0 = first)

  static void Reflect(engine::TypeBuilder<HelpEntry>& t) {
    t.field("label", &HelpEntry::label).field("keys", &HelpEntry::keys).field("column", &HelpEntry::column);
  }
};

}  // namespace game
