/*
 * Loads a JSON file of key rebindings and lays it over the bindings already in Input. LoadFile
 * screens and parses the file, then hands the document to Apply, which first has Check turn all of
 * it into a Plan and only then writes to Input. Check throws a Bad at the first wrong field and
 * Apply turns that into an error text, so a rejected document leaves Input untouched. The
 * project's buttons and axes must be configured before this runs, because Check looks the names up
 * there.
 */
#include "engine/input/InputBindings.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "engine/core/Log.h"
#include "engine/input/Input.h"

namespace engine {
namespace {

constexpr std::uintmax_t kMaxFileBytes = 1 << 20;  // a bindings file is a few hundred bytes

// Thrown by KeyOf and Check for the first wrong field and caught in Apply. `field` is a path into
// the document, such as buttons.Jump[0].
struct Bad {
  std::string field;
  std::string why;
};

// Empty text means no key and passes only where allowNone is set, as it is for axis keys. For a
// button, "" goes on to KeyFromName, comes back as None and is reported as an unknown key.
KeyCode KeyOf(const Json& j, const std::string& field, bool allowNone) {
  if (!j.is_string()) throw Bad{field, "expected a key name, got " + j.dump()};
  const std::string name = j.get<std::string>();
  if (name.empty() && allowNone) return KeyCode::None;
  const KeyCode key = KeyFromName(name.c_str());
  if (key == KeyCode::None) throw Bad{field, "unknown key \"" + name + "\""};
  return key;
}

// The whole document is turned into these first, so a bad field late in the file leaves the
// bindings as they were.
struct Plan {
  std::vector<std::pair<std::string, std::vector<KeyCode>>> buttons;
  std::vector<AxisSettings> axes;
};

Plan Check(const Json& doc) {
  Plan plan;
  if (!doc.is_object()) throw Bad{"(top)", "expected an object with \"buttons\" and/or \"axes\""};
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (it.key() != "buttons" && it.key() != "axes" && it.key() != "comment")
      throw Bad{it.key(), "unknown section (expected \"buttons\" or \"axes\")"};
  if (doc.contains("buttons")) {
    const Json& buttons = doc["buttons"];
    if (!buttons.is_object()) throw Bad{"buttons", "expected an object of button names"};
    for (auto it = buttons.begin(); it != buttons.end(); ++it) {
      const std::string field = "buttons." + it.key();
      if (!VirtualInput::ButtonExists(it.key()))
        throw Bad{field, "no such button in the project's bindings"};
      std::vector<KeyCode> keys;
      // A list and a single name are both taken. An empty list passes with no keys, and Apply then
      // leaves that button without a key.
      if (it.value().is_array()) {
        for (size_t i = 0; i < it.value().size(); ++i)
          keys.push_back(KeyOf(it.value()[i], field + "[" + std::to_string(i) + "]", false));
      } else {
        keys.push_back(KeyOf(it.value(), field, false));
      }
      plan.buttons.emplace_back(it.key(), std::move(keys));
    }
  }
  if (doc.contains("axes")) {
    const Json& axes = doc["axes"];
    if (!axes.is_object()) throw Bad{"axes", "expected an object of axis names"};
    for (auto it = axes.begin(); it != axes.end(); ++it) {
      const std::string field = "axes." + it.key();
      // A copy of the current settings, so fields the document leaves out keep their values and
      // Input doesn't change until Apply. With {"UpDown": {"gravity": 5}} the keys, sensitivity
      // and snap stay as they were.
      std::optional<AxisSettings> axis = Input::FindAxis(it.key());
      if (!axis) throw Bad{field, "no such axis in the project's bindings"};
      if (!it.value().is_object()) throw Bad{field, "expected an object of axis settings"};
      for (auto f = it.value().begin(); f != it.value().end(); ++f) {
        const std::string sub = field + "." + f.key();
        const Json& v = f.value();
        if (f.key() == "positive") axis->positive = KeyOf(v, sub, true);
        else if (f.key() == "negative") axis->negative = KeyOf(v, sub, true);
        else if (f.key() == "altPositive") axis->altPositive = KeyOf(v, sub, true);
        else if (f.key() == "altNegative") axis->altNegative = KeyOf(v, sub, true);
        else if (f.key() == "sensitivity" || f.key() == "gravity") {
          // The type test comes first because get<double> throws a JSON exception on a non-number,
          // which the catch of Bad in Apply would not handle.
          if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < 0 || v.get<double>() > 1e6)
            throw Bad{sub, "expected a number from 0 to 1000000, got " + v.dump()};
          (f.key() == "sensitivity" ? axis->sensitivity : axis->gravity) = v.get<float>();
        } else if (f.key() == "snap") {
          if (!v.is_boolean()) throw Bad{sub, "expected true or false, got " + v.dump()};
          axis->snap = v.get<bool>();
        } else {
          throw Bad{sub, "unknown axis setting"};
        }
      }
      plan.axes.push_back(*axis);
    }
  }
  return plan;
}

}  // namespace

std::string InputBindings::DefaultPath() {
  namespace fs = std::filesystem;
  // A variable that is set but empty counts as unset. With neither usable the path is empty, which
  // LoadFile accepts as nothing to do.
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg) return (fs::path(xdg) / "Skyreach" / "bindings.json").string();
  const char* home = std::getenv("HOME");
  if (home && *home) return (fs::path(home) / ".config" / "Skyreach" / "bindings.json").string();
  return {};
}

bool InputBindings::Apply(const Json& doc, const std::string& source, std::string* error) {
  Plan plan;
  try {
    plan = Check(doc);
  } catch (const Bad& bad) {
    if (error) *error = source + ": field '" + bad.field + "': " + bad.why;
    return false;
  }
  for (const auto& [name, keys] : plan.buttons) {
    // Unbinding first makes the given keys replace the old ones; BindButton alone would add to
    // them.
    Input::UnbindButton(name);
    for (KeyCode k : keys) Input::BindButton(name, k);
  }
  for (const AxisSettings& a : plan.axes) Input::SetAxisSettings(a);
  return true;
}

bool InputBindings::LoadFile(const std::string& path) {
  namespace fs = std::filesystem;
  if (path.empty()) return true;
  std::error_code ec;
  if (!fs::exists(path, ec)) return true;  // no rebinding: the project's bindings stand
  const std::string label = "bindings file " + path;
  if (!fs::is_regular_file(path, ec)) {
    Log::Error(label + ": field '(file)': not a regular file; using the default bindings");
    return false;
  }
  // On failure file_size returns the largest value of its type, so a file whose size can't be read
  // is refused here too.
  if (fs::file_size(path, ec) > kMaxFileBytes) {
    Log::Error(label + ": field '(file)': larger than 1 MB; using the default bindings");
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // A file that failed to open ends up here. An empty one passes and is then refused by the
  // parser.
  if (!in.good() && !in.eof()) {
    Log::Error(label + ": field '(file)': cannot be read; using the default bindings");
    return false;
  }
  Json doc;
  try {
    doc = Json::parse(text.str());
  } catch (const Json::exception& e) {
    Log::Error(label + ": field '(file)': not valid JSON (" + e.what() + "); using the default bindings");
    return false;
  }
  std::string error;
  if (!Apply(doc, label, &error)) {
    Log::Error(error + "; using the default bindings");
    return false;
  }
  Log::Info(label + ": key bindings loaded");
  return true;
}

}  // namespace engine
