/*
 * Plays an input log back by handing each recorded event to the engine on the frame it was
 * recorded at. Load checks the whole log first and sorts it into three stores: frame times in
 * deltas_, events by frame in events_, and all script events in one InputScript. During the run
 * DeltaFor supplies the time of a coming frame, and BeginFrame applies that frame's events in
 * their logged order. Both depend on a Load that succeeded, since it fills deltas_ and creates
 * script_.
 */
#include "InputReplay.h"

#include <SDL.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <stdexcept>

#include "engine/core/Time.h"
#include "engine/input/InputScript.h"
#include "engine/input/InputSystem.h"
#include "engine/platform/Application.h"
#include "game/traffic/AIContoller.h"

namespace skyreach {

using engine::Json;

namespace {

constexpr size_t kMaxLineBytes = 1u << 20;  // one frame's events
constexpr int kMaxLineDepth = 32;           // a script event nests three levels

[[noreturn]] void Fail(const std::string& where, const std::string& why) { throw std::runtime_error(where + ": " + why); }

/// Deepest list/object nesting of a JSON text (strings skipped), stopping past `limit`.
int Depth(const std::string& text, int limit) {
  int depth = 0, deepest = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size() && deepest <= limit; ++i) {
    const char c = text[i];
    if (inString) {
      // Skips the escaped character, so that \" does not end the string.
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') inString = true;
    else if (c == '[' || c == '{') deepest = std::max(deepest, ++depth);
    else if (c == ']' || c == '}') --depth;
  }
  return deepest;
}

// Reads a whole number and refuses one that T cannot hold, instead of letting the cast cut it
// short: a "button" of 300 fails for Uint8. The limits are compared as int64_t, so T must not have
// a wider range than that.
template <class T>
T Int(const Json& e, const char* key, const std::string& where) {
  if (!e.contains(key) || !e[key].is_number_integer()) Fail(where, std::string("a device event needs the whole number \"") + key + "\"");
  const auto v = e[key].get<int64_t>();
  if (v < static_cast<int64_t>(std::numeric_limits<T>::min()) || v > static_cast<int64_t>(std::numeric_limits<T>::max()))
    Fail(where, std::string("\"") + key + "\" is out of range");
  return static_cast<T>(v);
}
bool Bool(const Json& e, const char* key, const std::string& where) {
  if (!e.contains(key) || !e[key].is_boolean()) Fail(where, std::string("a device event needs \"") + key + "\": true/false");
  return e[key].get<bool>();
}
float Float(const Json& e, const char* key, const std::string& where) {
  // The 1e30 bound keeps the conversion from double within the range of a float, which ends near
  // 3.4e38.
  if (!e.contains(key) || !e[key].is_number() || !std::isfinite(e[key].get<double>()) || std::abs(e[key].get<double>()) > 1e30)
    Fail(where, std::string("a device event needs the number \"") + key + "\"");
  return e[key].get<float>();
}

/// Rebuilds the SDL event the device adapter reads; throws naming `where` on a malformed one.
SDL_Event ToSdl(const Json& e, const std::string& where) {
  // Zeroed first, so SDL fields that the log does not carry read as 0.
  SDL_Event s{};
  // The caller must have made sure that "sdl" exists. A value that is not text becomes an empty
  // kind and ends in the failure branch below.
  const std::string kind = e["sdl"].is_string() ? e["sdl"].get<std::string>() : "";
  if (kind == "key") {
    s.type = Bool(e, "down", where) ? SDL_KEYDOWN : SDL_KEYUP;
    s.key.keysym.sym = Int<SDL_Keycode>(e, "sym", where);
    s.key.keysym.mod = Int<Uint16>(e, "mod", where);
    s.key.repeat = Int<Uint8>(e, "repeat", where);
  } else if (kind == "motion") {
    s.type = SDL_MOUSEMOTION;
    s.motion.which = Int<Uint32>(e, "which", where);
    s.motion.x = Int<Sint32>(e, "x", where);
    s.motion.y = Int<Sint32>(e, "y", where);
    s.motion.xrel = Int<Sint32>(e, "xrel", where);
    s.motion.yrel = Int<Sint32>(e, "yrel", where);
  } else if (kind == "mouseButton") {
    s.type = Bool(e, "down", where) ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    s.button.which = Int<Uint32>(e, "which", where);
    s.button.button = Int<Uint8>(e, "button", where);
    s.button.x = Int<Sint32>(e, "x", where);
    s.button.y = Int<Sint32>(e, "y", where);
  } else if (kind == "wheel") {
    s.type = SDL_MOUSEWHEEL;
    s.wheel.which = Int<Uint32>(e, "which", where);
    s.wheel.x = Int<Sint32>(e, "x", where);
    s.wheel.y = Int<Sint32>(e, "y", where);
    s.wheel.direction = Bool(e, "flipped", where) ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
  } else if (kind == "finger") {
    const std::string phase = e.value("phase", "");
    if (phase != "down" && phase != "move" && phase != "up") Fail(where, "a finger's \"phase\" is \"down\", \"move\" or \"up\"");
    s.type = phase == "down" ? SDL_FINGERDOWN : phase == "up" ? SDL_FINGERUP : SDL_FINGERMOTION;
    s.tfinger.touchId = Int<SDL_TouchID>(e, "touch", where);
    s.tfinger.fingerId = Int<SDL_FingerID>(e, "finger", where);
    s.tfinger.x = Float(e, "x", where);
    s.tfinger.y = Float(e, "y", where);
  } else if (kind == "padAxis") {
    s.type = SDL_CONTROLLERAXISMOTION;
    s.caxis.axis = Int<Uint8>(e, "axis", where);
    s.caxis.value = Int<Sint16>(e, "value", where);
  } else if (kind == "padButton") {
    s.type = Bool(e, "down", where) ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    s.cbutton.button = Int<Uint8>(e, "button", where);
  } else if (kind == "focus") {
    s.type = SDL_WINDOWEVENT;
    s.window.event = Bool(e, "focused", where) ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
  } else {
    Fail(where, "unknown device event " + e["sdl"].dump());
  }
  return s;
}

}  // namespace

// Constructor and destructor are defined where InputScript is a complete type, which the
// unique_ptr in script_ needs to delete it.
InputReplay::InputReplay() = default;
InputReplay::~InputReplay() = default;

// Reads the log line by line and throws std::runtime_error at the first line that breaks a rule.
// Members are filled along the way, so after a throw the object holds part of a log and must not
// be played.
void InputReplay::Load(const std::string& path) {
  path_ = path;
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail(path, "cannot open the input log");
  Json scriptEvents = Json::array();
  std::string text;
  size_t total = 0;
  uint64_t lastFrame = 0;
  bool ended = false;
  for (size_t lineNo = 1; std::getline(in, text); ++lineNo) {
    const std::string where = path + ": line " + std::to_string(lineNo);
    total += text.size() + 1;
    if (total > kMaxLogBytes) Fail(path, "the input log is larger than " + std::to_string(kMaxLogBytes) + " bytes");
    if (text.size() > kMaxLineBytes) Fail(where, "a line is longer than " + std::to_string(kMaxLineBytes) + " bytes");
    if (text.empty()) continue;
    // Nesting is measured on the raw text, before the parser sees it.
    if (Depth(text, kMaxLineDepth) > kMaxLineDepth) Fail(where, "lists and objects nest too deep");
    const Json line = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (line.is_discarded() || !line.is_object()) Fail(where, "not a JSON object");
    if (lineNo == 1) {
      if (line.value("skyreachInputLog", 0) != 1)
        Fail(where, "not an input log (the first line is {\"skyreachInputLog\": 1, ...}; written by --record)");
      // The parser stores a negative number as signed, so this type check refuses it. The upper
      // bound matches the uint32_t that Game::StartRecordOrReplay reads.
      if (!line.contains("seed") || !line["seed"].is_number_unsigned() || line["seed"].get<uint64_t>() > 0xffffffffu)
        Fail(where, "field 'seed': a whole number 0..4294967295");
      if (!line.contains("frameTime") || !line["frameTime"].is_number() || !(line["frameTime"].get<double>() > 0) ||
          line["frameTime"].get<double>() > 1)
        Fail(where, "field 'frameTime': seconds in (0, 1]");
      for (const char* key : {"scene", "controls", "network"})
        if (line.contains(key) && !line[key].is_string()) Fail(where, std::string("field '") + key + "': text");
      if (line.contains("population") &&
          (!line["population"].is_number() || !(line["population"].get<double>() > 0) ||
           line["population"].get<double>() > game::AIContoller::kMaxPopulationScale))
        Fail(where, "field 'population': a number in (0, 16]");
      header_ = line;
      // The entry for frame 0 gives DeltaFor something to fall back on for every frame before the
      // first "dt".
      deltas_[0] = line["frameTime"].get<float>();
      continue;
    }
    if (ended) Fail(where, "a line after the end line");
    if (line.contains("end")) {
      // Quiet frames leave no line, so the end may lie beyond the last one: a last line for frame
      // 80 and an "end" of 100 give 100 frames.
      if (!line["end"].is_number_unsigned() || line["end"].get<uint64_t>() < lastFrame)
        Fail(where, "field 'end': the frame count, at least the last frame's index");
      frames_ = line["end"].get<uint64_t>();
      if (line.contains("stateHash") && line["stateHash"].is_string()) recordedHash_ = line["stateHash"].get<std::string>();
      ended = true;
      continue;
    }
    // Indexes must rise strictly, and lastFrame starts at 0, so the first frame line is for frame
    // 1 or later and no frame has two lines.
    if (!line.contains("frame") || !line["frame"].is_number_unsigned() || line["frame"].get<uint64_t>() <= lastFrame ||
        line["frame"].get<uint64_t>() > (uint64_t{1} << 40))
      Fail(where, "field 'frame': a frame index above the previous line's");
    const uint64_t frame = line["frame"].get<uint64_t>();
    lastFrame = frame;
    if (line.contains("dt")) {
      if (!line["dt"].is_number() || !(line["dt"].get<double>() >= 0) || line["dt"].get<double>() > 10)
        Fail(where, "field 'dt': seconds in [0, 10]");
      deltas_[frame] = line["dt"].get<float>();
    }
    if (!line.contains("events")) continue;
    if (!line["events"].is_array()) Fail(where, "field 'events': a list");
    // The script events of this line, checked by the script's own rules (naming this line).
    Json lineEvents = Json::array();
    std::vector<Item>& items = events_[frame];
    for (const Json& e : line["events"]) {
      if (e.is_object() && e.contains("sdl")) {
        // The result is dropped: converting now makes a malformed event fail at load time with its
        // line number, not in BeginFrame halfway through the run.
        ToSdl(e, where);
        items.push_back({true, e, 0});
        continue;
      }
      if (!e.is_object() || e.contains("t")) Fail(where, "an event is an object without \"t\" (its frame places it)");
      Json timed = e;
      // The made-up time is the event's index in the whole log. If one line holds two script
      // events they get 0 and 1, and the next line's first gets 2. Distinct rising times keep the
      // logged order and let BeginFrame name a single event by item.order.
      timed["t"] = static_cast<double>(scriptEvents.size());
      items.push_back({false, nullptr, static_cast<double>(scriptEvents.size())});
      lineEvents.push_back(timed);
      scriptEvents.push_back(std::move(timed));
    }
    // A throwaway script checks just this line's events, so an error names the line; the full load
    // at the end can name only the file.
    engine::InputScript check;
    check.LoadJson({{"events", lineEvents}}, where);
  }
  if (header_.is_null()) Fail(path, "empty input log");
  // A log without an end line, as from a session that was cut off, plays up to its last logged
  // frame, and recordedHash_ is not set.
  if (!ended) frames_ = lastFrame;
  script_ = std::make_unique<engine::InputScript>();
  script_->LoadJson({{"events", std::move(scriptEvents)}}, path);
}

float InputReplay::DeltaFor(uint64_t frame) const {
  auto it = deltas_.upper_bound(frame);
  return std::prev(it)->second;  // deltas_ always holds frame 0 (the header's frame time)
}

void InputReplay::BeginFrame() {
  // Frames without logged events have no entry, which is the normal case.
  auto it = events_.find(engine::Time::frameCount());
  if (it == events_.end()) return;
  engine::InputSystem* input = engine::World::Current().GetSystem<engine::InputSystem>();
  for (const Item& item : it->second) {
    if (!item.device) {
      script_->Apply(item.order);  // exactly this event: the timeline is the events' order
      continue;
    }
    // Load has already converted this event once without an error, so path_ is passed only to fill
    // the message argument.
    const SDL_Event e = ToSdl(item.sdl, path_);
    // Without an InputSystem the device event is dropped, but a focus change still reaches the
    // application below.
    if (input) input->HandleSdlEvent(e);
    // The window tells the application about focus changes besides the input adapter.
    if (e.type == SDL_WINDOWEVENT) engine::Application::NotifyFocus(e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED);
  }
}

}  // namespace skyreach
