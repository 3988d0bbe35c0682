#pragma once
// The player's own key bindings: a JSON file in the user's config folder that overrides the
// project's default bindings (content/project.json "input"). It is read once at start, after the
// project's bindings:
//
//   { "buttons": { "Jump": ["space"], "VehicleInteraction": "f" },
//     "axes": { "UpDown": { "positive": "page up", "negative": "page down" } } }
//
// A button listed here gets exactly the keys given (they replace the project's); an axis listed
// here changes only the fields given ("positive", "negative", "altPositive", "altNegative" as key
// names, "" for none; "sensitivity", "gravity" as numbers >= 0; "snap" as true/false). Buttons and
// axes must already exist in the project, so a misspelt name is reported instead of ignored.
// A bad file is one error naming the file and the field, and nothing of it is applied.

#include <string>

#include "engine/core/Reflection.h"

namespace engine {

class InputBindings {
 public:
  /// `$XDG_CONFIG_HOME/Skyreach/bindings.json`, else `$HOME/.config/Skyreach/bindings.json`;
  /// empty when neither variable is set.
  static std::string DefaultPath();
  /// Applies the file at `path` over the current bindings. A missing file is no error (true, and
  /// nothing changes). A file that cannot be read or parsed, or any bad field, logs one error
  /// naming the file and the field and changes nothing (false).
  static bool LoadFile(const std::string& path);
  /// Checks `doc` completely, then applies it. On a bad field nothing is applied, false is
  /// returned and `*error` (when given) says "<source>: field '<path>': <why>".
  static bool Apply(const Json& doc, const std::string& source, std::string* error);
};

}  // namespace engine
