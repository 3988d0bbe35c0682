/*
 * Replays a list of timed JSON events into the running game. LoadJson validates the events, sorts
 * them by time and sets the cursor next_ to the start. BeginFrame works out when the frame
 * started, and Apply runs the events due by then through ApplyOne, moving next_ forward. Pointer,
 * axis, button and key events write to the input state, call events invoke a method on an entity,
 * and screenshot and draw events change only state that is read back through TakeScreenshots,
 * drawing and WantsDraw.
 */
#include "engine/input/InputScript.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "engine/core/Event.h"
#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"

namespace engine {
namespace {

// Does not return, so code after a failed check can rely on the condition that was tested. The
// index counts from 0 in the written order.
void Fail(const std::string& label, size_t index, const std::string& why) {
  throw std::runtime_error(label + ": event " + std::to_string(index) + ": " + why);
}

/// A number a float (an int) holds as written: 1e39 would read as infinity.
bool IsFloat(const Json& j) { return detail::NumberFits<float>(j); }
bool IsInt(const Json& j) { return detail::NumberFits<int>(j); }

/// A screenshot file: a string naming a file (not only a folder) that ends in ".png".
bool IsPngPath(const Json& j) {
  if (!j.is_string()) return false;
  const std::string s = j.get<std::string>();
  // Five characters is the shortest name that fits, such as "a.png". A zero inside the string is
  // refused because C file functions would stop there and see a shorter name.
  if (s.size() < 5 || s.find('\0') != std::string::npos) return false;
  std::string ext = s.substr(s.size() - 4);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // "shots/.png" fails because only a folder precedes the extension; "shots/a.PNG" passes because
  // ext was lowered above.
  return ext == ".png" && s[s.size() - 5] != '/';
}

Vector2 ReadPoint(const Json& e, const std::string& label, size_t index) {
  if (!e.contains("x") || !e.contains("y") || !IsFloat(e["x"]) || !IsFloat(e["y"]))
    Fail(label, index, "a pointer event needs numbers \"x\" and \"y\" (screen pixels, origin bottom-left)");
  return {e["x"].get<float>(), e["y"].get<float>()};
}

/// Checks an event's shape when the script is loaded, so a bad script fails before the run.
void Validate(const Json& e, const std::string& label, size_t index) {
  if (!e.is_object()) Fail(label, index, "expected an object");
  if (!e.contains("t") || !e["t"].is_number() || e["t"].get<double>() < 0) Fail(label, index, "needs \"t\": seconds ≥ 0");
  // Counts how many kinds of event the object claims to be. {"pointer": "down", "mouse": true,
  // "button": 1} counts 2 and is brought back to 1, while an object with both "key" and "axis"
  // stays at 2 and fails.
  int kinds = 0;
  for (const char* k : {"axis", "button", "key", "pointer", "call", "screenshot", "draw"}) kinds += e.contains(k) ? 1 : 0;
  if (e.contains("pointer") && e.contains("button")) --kinds;  // a mouse pointer event names its button
  if (kinds != 1)
    Fail(label, index, "needs exactly one of \"axis\", \"button\", \"key\", \"pointer\", \"call\", \"screenshot\", \"draw\"");
  if (e.contains("pointer")) {  // first: a mouse pointer event also has "button"
    const std::string p = e["pointer"].is_string() ? e["pointer"].get<std::string>() : "";
    if (p != "down" && p != "move" && p != "up") Fail(label, index, "\"pointer\" must be \"down\", \"move\" or \"up\"");
    // Called for its checks alone; ApplyOne reads the point again when the event is due.
    ReadPoint(e, label, index);
    if (e.contains("mouse") && !e["mouse"].is_boolean()) Fail(label, index, "\"mouse\" must be true or false");
    // value() throws when "mouse" has another type, so the boolean test has to come before it.
    if (e.value("mouse", false)) {
      if (e.contains("button") && (!IsInt(e["button"]) || e["button"].get<int>() < 0 || e["button"].get<int>() > 2))
        Fail(label, index, "a mouse \"button\" is 0, 1 or 2");
    } else {
      if (e.contains("button")) Fail(label, index, "\"button\" belongs to mouse pointer events (\"mouse\": true)");
      if (e.contains("id") && (!IsInt(e["id"]) || e["id"].get<int>() < 0))
        Fail(label, index, "a touch \"id\" is a finger number >= 0");
    }
  } else if (e.contains("screenshot")) {
    if (!IsPngPath(e["screenshot"])) Fail(label, index, "\"screenshot\" needs a file name ending in \".png\"");
  } else if (e.contains("draw")) {
    if (!e["draw"].is_boolean()) Fail(label, index, "\"draw\" must be true or false");
  } else if (e.contains("axis")) {
    if (!e["axis"].is_string() || !e.contains("value") || !IsFloat(e["value"]))
      Fail(label, index, "an axis event needs \"axis\": name and \"value\": number");
  } else if (e.contains("button")) {
    if (!e["button"].is_string() || !e.contains("down") || !e["down"].is_boolean())
      Fail(label, index, "a button event needs \"button\": name and \"down\": true/false");
  } else if (e.contains("key")) {
    if (!e["key"].is_string() || KeyFromName(e["key"].get<std::string>().c_str()) == KeyCode::None)
      Fail(label, index, "unknown key " + e["key"].dump());
    if (!e.contains("down") || !e["down"].is_boolean()) Fail(label, index, "a key event needs \"down\": true/false");
  } else {
    const Json& c = e["call"];
    if (!c.is_object() || !c.contains("entity") || !c.contains("method") || !c["entity"].is_string() || !c["method"].is_string() ||
        (c.contains("component") && !c["component"].is_string()))
      Fail(label, index, "a call needs {\"entity\": name, \"component\": type, \"method\": name, \"arg\": value}");
    if (c.contains("arg") && !c["arg"].is_null() && !c["arg"].is_boolean() && !c["arg"].is_string() && !IsFloat(c["arg"]))
      Fail(label, index, "a call's \"arg\" is an int, float, bool or string");
  }
}

// The result of Find wins; the walk over the entities runs only when it returns null. Entities
// waiting to be destroyed are passed over, so a live one of the same name further on can still
// match.
Entity* FindByNameIncludingInactive(const std::string& name) {
  if (Entity* e = World::Current().Find(name)) return e;
  for (Entity* e : World::Current().AllEntities())
    if (e->name == name && !e->destroyPending()) return e;
  return nullptr;
}

}  // namespace

void InputScript::Load(const std::string& path) { LoadJson(SceneLoader::ReadJsonFile(path), path); }

void InputScript::LoadJson(const Json& doc, const std::string& label) {
  label_ = label;
  const Json* list = &doc;
  if (doc.is_object()) {
    if (!doc.contains("events")) throw std::runtime_error(label + ": expected {\"events\": [...]}");
    list = &doc["events"];
  }
  if (!list->is_array()) throw std::runtime_error(label + ": \"events\" must be a list");
  events_.clear();
  screenshots_.clear();
  drawing_ = true;
  for (size_t i = 0; i < list->size(); ++i) {
    Validate((*list)[i], label, i);
    // The index is stored before sorting, so run-time messages still name an event by its place in
    // the script.
    events_.push_back({(*list)[i]["t"].get<double>(), (*list)[i], i});
  }
  // Events at the same time keep their written order.
  std::stable_sort(events_.begin(), events_.end(), [](const Event& a, const Event& b) { return a.time < b.time; });
  next_ = 0;
}

void InputScript::BeginFrame() {
  // The frame's start time: the unscaled time before this frame's delta was added.
  Apply(Time::unscaledTime() - Time::unscaledDeltaTime() + 1e-9);
}

size_t InputScript::Apply(double now) {
  size_t n = 0;
  // The list is sorted, so the loop can stop at the first event that isn't due. After a long frame
  // several events may run at once, in order.
  while (next_ < events_.size() && events_[next_].time <= now) {
    // Validated at load; a failure here is still one logged event, never the end of the run.
    try {
      ApplyOne(events_[next_]);
    } catch (const std::exception& err) {
      Log::Error(label_ + ": event " + std::to_string(events_[next_].index) + ": " + err.what());
    }
    // Advanced after a failure too, so a throwing event isn't tried again and still counts as
    // applied.
    ++next_;
    ++n;
  }
  return n;
}

std::vector<std::string> InputScript::TakeScreenshots() {
  std::vector<std::string> out;
  // Swapping empties the member, so each request is handed out once and WantsDraw goes back to
  // following drawing_.
  out.swap(screenshots_);
  return out;
}

void InputScript::ApplyOne(const Event& ev) {
  const Json& e = ev.body;
  if (e.contains("screenshot")) {
    screenshots_.push_back(e["screenshot"].get<std::string>());
  } else if (e.contains("draw")) {
    drawing_ = e["draw"].get<bool>();
  } else if (e.contains("pointer")) {  // before "button": a mouse pointer event names its button
    const std::string phase = e["pointer"].get<std::string>();
    const Vector2 p{e["x"].get<float>(), e["y"].get<float>()};
    if (e.value("mouse", false)) {
      // The position is set before the button, so a press or release is registered with the
      // pointer already in place.
      Input::SetMousePosition(p);
      if (phase != "move") Input::SetMouseButton(e.value("button", 0), phase == "down");
    } else {
      const int id = e.value("id", 0);
      if (phase == "down") Input::TouchDown(id, p);
      else if (phase == "move") Input::TouchMove(id, p);
      else Input::TouchUp(id, p);
    }
  } else if (e.contains("axis")) {
    const std::string name = e["axis"].get<std::string>();
    const float v = e["value"].get<float>();
    // The value holds until it is changed, so a timeline that pushes an axis needs a later event
    // with 0 to let go.
    Input::SetDeviceAxis(name, v);
  } else if (e.contains("button")) {
    const std::string name = e["button"].get<std::string>();
    if (e["down"].get<bool>()) VirtualInput::SetButtonDown(name);
    else VirtualInput::SetButtonUp(name);
  } else if (e.contains("key")) {
    Input::SetKey(KeyFromName(e["key"].get<std::string>().c_str()), e["down"].get<bool>());
  } else if (e.contains("call")) {
    const Json& c = e["call"];
    engine::PersistentCall call;
    call.target = FindByNameIncludingInactive(c["entity"].get<std::string>());
    call.component = c.value("component", std::string("Entity"));
    call.method = c["method"].get<std::string>();
    if (c.contains("arg")) call.argument = c["arg"];
    // Whether the entity exists can't be checked at load, as the lookup is made in the world of
    // the moment. A missing one is logged and the event still counts as applied.
    if (!call.target) {
      Log::Error(label_ + ": event " + std::to_string(ev.index) + ": no entity named '" + c["entity"].get<std::string>() + "'");
      return;
    }
    engine::Event::Call(call);
  }
}

}  // namespace engine
