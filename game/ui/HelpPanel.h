#pragma once
// The controls help: a panel listing each action with the keys that do it. The keys are not
// written into the scene: each row names buttons and axes of the input bindings, and the panel
// asks the input module for their current keys every time it opens, so a rebinding (the player's
// bindings file) shows up in the help as well.
//
// A row's `keys` is a list of tokens separated by spaces, in groups separated by "|":
//   Name      every key of the named button, joined by " / "
//   +Axis     the positive key of the axis     -Axis   its negative key
//   ++Axis    its alternative positive key     --Axis  its alternative negative key
//   =text     the text itself ('_' reads as a space), for inputs that are no bindings (the mouse)
// Tokens of a group are joined by spaces, groups by " or "; unbound keys and empty groups drop out.
//
// In play the panel can also open and close on a key (`toggleKey`) and hold the game still while
// it shows (`pauseWhileOpen`, through the game manager's pause); a game paused by something else
// before the help opened stays paused when it closes. Releasing Escape closes it too.

#include <string>
#include <vector>

#include "engine/core/Reflect.h"
#include "engine/input/KeyCode.h"
#include "engine/ui/Text.h"
#include "game/ui/HelpEntry.h"

namespace game {

class HelpPanel : public engine::Component {
 public:
  engine::Ref<engine::Entity> panel;                 // the panel shown by Open, hidden by Close
  std::vector<HelpEntry> entries;                    // the rows, in order
  std::vector<engine::Ref<engine::Text>> labelTexts;  // one text per column: the actions
  std::vector<engine::Ref<engine::Text>> keyTexts;    // one text per column: their keys, row by row
  std::string toggleKey;                              // key name that opens and closes it ("f1"); "" = none
  bool pauseWhileOpen = false;                        // pause the game while the panel shows

  void Open();
  void Close();
  void Toggle();
  /// Rewrites the column texts from the entries and the current bindings.
  void Refresh();

  /// The keys of a binding description (see above), e.g. "W A S D or Up Left Down Right".
  static std::string DescribeKeys(const std::string& keys);
  /// A key as the player reads it: "W", "Space", "Left Shift", "Left mouse".
  static std::string KeyLabel(engine::KeyCode key);

  static void Reflect(engine::TypeBuilder<HelpPanel>& t);

 protected:
  void Start() override;
  void Update() override;
  void OnDisable() override;

 private:
  void Resume();
  bool pausedByHelp = false;  // this panel paused the game and resumes it on closing
};

}  // namespace game
