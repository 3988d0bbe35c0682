/*
 * Turns raw key, mouse, touch and device events into state that game code can poll frame by frame.
 * Setters such as SetKey, AddMouseDelta and TouchDown record changes in the State returned by S().
 * BeginFrame then publishes them: edges become down and up flags, pending mouse motion becomes
 * this frame's delta, key axes are smoothed and the touch list is rebuilt. Held flags and device
 * axes skip that step and read as soon as they are set. BeginFrame must therefore run once per
 * frame before game code polls. VirtualInput adds on-screen axes and shares the button table.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <iterator>

#include "engine/core/Log.h"
#include "engine/core/ProjectSettings.h"

namespace engine {
namespace {

/// Who holds a button: each source sets its own bit, so releasing one keeps the others.
enum HolderBit : uint32_t { kHeldByKey = 1, kHeldByDevice = 2, kHeldByVirtual = 4 };

// One button with its holders and two pairs of edge flags. The SinceFrame pair collects events as
// they arrive; down and up are what game code sees for the current frame.
struct ButtonState {
  uint32_t holders = 0;
  bool pressedSinceFrame = false;
  bool releasedSinceFrame = false;
  bool down = false;  // went down this frame
  bool up = false;    // went up this frame
  // Records an edge when the button goes between no holder and some holder. With a key (1) and a
  // device (2) pressed, holders is 3 after a single press edge; releasing the key leaves 2 and no
  // edge, and releasing the device gives 0 and the release edge. Repeated key-down events change
  // nothing.
  void Set(uint32_t bit, bool on) {
    const bool was = holders != 0;
    holders = on ? (holders | bit) : (holders & ~bit);
    const bool now = holders != 0;
    if (!was && now) pressedSinceFrame = true;
    if (was && !now) releasedSinceFrame = true;
  }
  // Publishes the collected edges and clears them, so an edge lasts one frame. A press and release
  // between two frames sets both down and up although holders is already 0, which keeps a quick
  // tap visible.
  void Edge() {
    down = pressedSinceFrame;
    up = releasedSinceFrame;
    pressedSinceFrame = releasedSinceFrame = false;
  }
  // Adds edges that arrived after Edge() to the current frame. They are consumed here, otherwise
  // the next Edge() would report the same press a second time.
  void MergeLate() {
    down = down || pressedSinceFrame;
    up = up || releasedSinceFrame;
    pressedSinceFrame = releasedSinceFrame = false;
  }
};

struct AxisState {
  AxisSettings settings;
  float value = 0;  // smoothed key value
  // Unsmoothed key direction of the last BeginFrame: -1, 0 or 1.
  float raw = 0;
};

// A finger being tracked. The flags gather what happened since the last frame; BeginFrame turns
// them into a single phase.
struct TouchState {
  Touch touch;
  // Position at the previous BeginFrame, the base for deltaPosition.
  Vector2 lastPosition;
  bool began = false;
  bool ended = false;
  bool moved = false;
};

struct State {
  std::array<ButtonState, static_cast<size_t>(KeyCode::Max)> keys{};
  std::array<ButtonState, 3> mouse{};
  std::map<std::string, ButtonState, std::less<>> buttons;
  std::multimap<int, std::string> keyBindings;  // key → button names
  // Kept beside keyBindings because the multimap sorts by key code and loses the order of binding.
  // BindButton and UnbindButton must change both together.
  std::vector<std::pair<std::string, KeyCode>> bindingOrder;  // (button, key) in binding order
  std::map<std::string, AxisState, std::less<>> axes;
  // Holds nonzero finite values; an axis without an entry reads as 0.
  std::map<std::string, float, std::less<>> deviceAxes;
  std::map<std::string, float, std::less<>> virtualAxes;
  Vector2 mousePos{0, 0};
  // Sums motion events until BeginFrame moves the total to mouseDelta, so all reads within a frame
  // agree.
  Vector2 mouseDeltaPending{0, 0};
  Vector2 mouseDelta{0, 0};
  Vector2 scrollPending{0, 0};
  Vector2 scroll{0, 0};
  // Keyed by finger id, so the published touches come out in id order, not in the order the
  // fingers landed.
  std::map<int, TouchState> touchStates;
  std::vector<Touch> touches;
  int screenW = 960;
  int screenH = 540;
};

// Built on first use, which lets other static initialisers call Input. Nothing here locks it, so
// calls must not overlap across threads.
State& S() {
  static State s;
  return s;
}

// Null for codes of 0 or less and from Max up, so callers must test the result before using it.
ButtonState* KeyState(KeyCode key) {
  const int k = static_cast<int>(key);
  if (k <= 0 || k >= static_cast<int>(KeyCode::Max)) return nullptr;
  return &S().keys[static_cast<size_t>(k)];
}

// Looks up without creating, so polling an unknown name does not add a button. Button() is the
// creating counterpart.
const ButtonState* FindButton(std::string_view name) {
  auto it = S().buttons.find(name);
  return it == S().buttons.end() ? nullptr : &it->second;
}

// Creates the button on first use. References stay valid when others are added, since std::map
// does not move its nodes.
ButtonState& Button(std::string_view name) {
  auto it = S().buttons.find(name);
  if (it == S().buttons.end()) it = S().buttons.emplace(std::string(name), ButtonState{}).first;
  return it->second;
}

bool KeyHeld(KeyCode k) {
  const ButtonState* s = KeyState(k);
  return s && s->holders != 0;
}

// Opposite directions cancel to 0, while a key and its alternative on the same side still count as
// 1.
float KeyTarget(const AxisSettings& a) {
  float t = 0;
  if (KeyHeld(a.positive) || KeyHeld(a.altPositive)) t += 1;
  if (KeyHeld(a.negative) || KeyHeld(a.altNegative)) t -= 1;
  return t;
}

// Uses the motion of the whole frame, so the result is not multiplied by dt. Kinds that are not
// mouse driven give 0.
float MouseAxis(const AxisSettings& a) {
  switch (a.kind) {
    case AxisSettings::Kind::MouseX: return S().mouseDelta.x * a.sensitivity;
    case AxisSettings::Kind::MouseY: return S().mouseDelta.y * a.sensitivity;
    case AxisSettings::Kind::MouseWheel: return S().scroll.y * a.sensitivity;
    default: return 0;
  }
}

/// Device (gamepad, script) value of an axis; values inside the axis' dead zone read as 0.
float DeviceAxis(std::string_view name, float dead) {
  auto it = S().deviceAxes.find(name);
  const float v = it == S().deviceAxes.end() ? 0.0f : it->second;
  return std::abs(v) < dead ? 0.0f : v;
}

std::vector<AxisSettings> DefaultAxes() {
  std::vector<AxisSettings> a(6);
  a[0] = {"Horizontal", KeyCode::D, KeyCode::A, KeyCode::RightArrow, KeyCode::LeftArrow};
  a[1] = {"Vertical", KeyCode::W, KeyCode::S, KeyCode::UpArrow, KeyCode::DownArrow};
  a[2].name = "Mouse X";
  a[2].kind = AxisSettings::Kind::MouseX;
  a[2].sensitivity = 0.1f;
  a[3].name = "Mouse Y";
  a[3].kind = AxisSettings::Kind::MouseY;
  a[3].sensitivity = 0.1f;
  a[4].name = "Mouse ScrollWheel";
  a[4].kind = AxisSettings::Kind::MouseWheel;
  a[4].sensitivity = 0.1f;
  a[5] = {"UpDown", KeyCode::Space, KeyCode::LeftControl};  // E is the enter/leave key
  return a;
}

// The constructor runs inside the initialisation of the static in EnsureDefaults. The Input
// methods it calls must not call EnsureDefaults themselves, as re-entering that initialisation is
// undefined behaviour.
struct Defaults {
  Defaults() {
    Input::ConfigureAxes(DefaultAxes());
    Input::BindButton("Jump", KeyCode::Space);
    Input::BindButton("Fire1", KeyCode::Mouse0);
    Input::BindButton("Fire2", KeyCode::Mouse1);
    Input::BindButton("Fire3", KeyCode::Mouse2);
    Input::BindButton("Submit", KeyCode::Return);
    Input::BindButton("Cancel", KeyCode::Escape);
  }
};
void EnsureDefaults() { static Defaults d; }

}  // namespace

// The key part was fixed by the last BeginFrame, so a key pressed after it counts from the next
// frame, whereas a device value counts at once.
float Input::GetAxisRaw(std::string_view name) {
  EnsureDefaults();
  auto it = S().axes.find(name);
  // A name without axis settings gets a dead zone of 0, so a device axis works without being
  // configured.
  float v = DeviceAxis(name, it != S().axes.end() ? it->second.settings.dead : 0.0f);
  if (it != S().axes.end()) {
    const AxisSettings& a = it->second.settings;
    v += a.kind == AxisSettings::Kind::Keys ? it->second.raw : MouseAxis(a);
  }
  return v;
}

float Input::GetAxis(std::string_view name) {
  EnsureDefaults();
  auto it = S().axes.find(name);
  float v = DeviceAxis(name, it != S().axes.end() ? it->second.settings.dead : 0.0f);
  if (it != S().axes.end()) {
    const AxisSettings& a = it->second.settings;
    // Keys and device add up but stay within -1..1: a stick at 0.6 plus a smoothed key value of
    // 0.7 gives 1. Mouse axes below are left unclamped because they are distances, not positions.
    if (a.kind == AxisSettings::Kind::Keys) return std::clamp(v + it->second.value, -1.0f, 1.0f);
    v += MouseAxis(a);
  }
  return v;
}

bool Input::GetButton(std::string_view name) {
  const ButtonState* b = FindButton(name);
  return b && b->holders != 0;
}
bool Input::GetButtonDown(std::string_view name) {
  const ButtonState* b = FindButton(name);
  return b && b->down;
}
bool Input::GetButtonUp(std::string_view name) {
  const ButtonState* b = FindButton(name);
  return b && b->up;
}
bool Input::GetKey(KeyCode key) { return KeyHeld(key); }
bool Input::GetKeyDown(KeyCode key) {
  const ButtonState* s = KeyState(key);
  return s && s->down;
}
bool Input::GetKeyUp(KeyCode key) {
  const ButtonState* s = KeyState(key);
  return s && s->up;
}
bool Input::GetMouseButton(int b) { return b >= 0 && b < 3 && S().mouse[static_cast<size_t>(b)].holders != 0; }
bool Input::GetMouseButtonDown(int b) { return b >= 0 && b < 3 && S().mouse[static_cast<size_t>(b)].down; }
bool Input::GetMouseButtonUp(int b) { return b >= 0 && b < 3 && S().mouse[static_cast<size_t>(b)].up; }
Vector2 Input::mousePosition() { return S().mousePos; }
Vector2 Input::mouseScrollDelta() { return S().scroll; }
int Input::touchCount() { return static_cast<int>(S().touches.size()); }
// An index outside the list gives a default Touch instead of failing.
Touch Input::GetTouch(int index) {
  if (index < 0 || index >= touchCount()) return {};
  return S().touches[static_cast<size_t>(index)];
}
// The reference stays valid, but BeginFrame refills the list, so copy it to keep a frame's
// touches.
const std::vector<Touch>& Input::touches() { return S().touches; }
// Looks at keys and mouse buttons; a named button held by a device or an on-screen control does
// not count.
bool Input::anyKey() {
  for (const ButtonState& k : S().keys)
    if (k.holders) return true;
  for (const ButtonState& m : S().mouse)
    if (m.holders) return true;
  return false;
}

// Passes one key event to the key itself, to the mouse table for Mouse0 to Mouse2, and to the
// named buttons bound to the key.
void Input::SetKey(KeyCode key, bool down) {
  // The default bindings must exist before the lookup below, or the first key event would miss its
  // buttons.
  EnsureDefaults();
  ButtonState* s = KeyState(key);
  if (!s) return;
  s->Set(kHeldByKey, down);
  const int k = static_cast<int>(key);
  if (k >= static_cast<int>(KeyCode::Mouse0) && k <= static_cast<int>(KeyCode::Mouse2))
    S().mouse[static_cast<size_t>(k - static_cast<int>(KeyCode::Mouse0))].Set(kHeldByKey, down);
  auto range = S().keyBindings.equal_range(k);
  for (auto it = range.first; it != range.second; ++it) Button(it->second).Set(kHeldByKey, down);
}

// Goes through SetKey so that the key code, the mouse table and bound buttons such as Fire1 stay
// in step.
void Input::SetMouseButton(int button, bool down) {
  if (button < 0 || button > 2) return;
  SetKey(static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + button), down);
}

void Input::SetMousePosition(Vector2 p) {
  p.x = std::clamp(p.x, 0.0f, static_cast<float>(S().screenW));
  p.y = std::clamp(p.y, 0.0f, static_cast<float>(S().screenH));
  S().mousePos = p;
}

void Input::AddMouseDelta(Vector2 d) { S().mouseDeltaPending = S().mouseDeltaPending + d; }
void Input::AddScroll(Vector2 d) { S().scrollPending = S().scrollPending + d; }

// Starts a fresh record even if the id was in use, so flags of an earlier touch cannot leak into
// the new one. Setting lastPosition to p makes the first delta count from the landing point.
void Input::TouchDown(int id, Vector2 p) {
  TouchState& t = S().touchStates[id];
  t = TouchState{};
  t.touch.fingerId = id;
  t.touch.position = p;
  t.lastPosition = p;
  t.began = true;
}

// Ignores ids that have no tracked touch. Several moves in a frame merge into one, and the delta
// covers the whole distance.
void Input::TouchMove(int id, Vector2 p) {
  auto it = S().touchStates.find(id);
  if (it == S().touchStates.end()) return;
  it->second.touch.position = p;
  it->second.moved = true;
}

// Marks the end but leaves the record in place, because BeginFrame still has to report the Ended
// phase.
void Input::TouchUp(int id, Vector2 p) {
  auto it = S().touchStates.find(id);
  if (it == S().touchStates.end()) return;
  it->second.touch.position = p;
  it->second.ended = true;
}

// The value is a level, not an event: BeginFrame does not clear it, so it holds until the next
// call.
void Input::SetDeviceAxis(std::string_view name, float value) {
  // A NaN or infinite value (a broken driver, a division by zero in a control) reads as released:
  // kept, it would turn every position it drives into NaN.
  if (value == 0 || !std::isfinite(value)) S().deviceAxes.erase(std::string(name));
  else S().deviceAxes[std::string(name)] = value;
}

void Input::SetDeviceButton(std::string_view name, bool down) { Button(name).Set(kHeldByDevice, down); }

// For events delivered after BeginFrame that should count in the same frame. It covers button
// edges; key axes, mouse motion and touches still wait for the next BeginFrame.
void Input::MergeLateEdges() {
  State& s = S();
  for (ButtonState& k : s.keys) k.MergeLate();
  for (ButtonState& m : s.mouse) m.MergeLate();
  for (auto& [name, b] : s.buttons) b.MergeLate();
}

// Replaces the whole set and restarts the smoothed values at 0. Among axes of the same name the
// last one wins.
void Input::ConfigureAxes(std::vector<AxisSettings> axes) {
  S().axes.clear();
  for (AxisSettings& a : axes) {
    AxisState st;
    st.settings = a;
    S().axes[a.name] = st;
  }
}

void Input::BindButton(std::string_view name, KeyCode key) {
  State& s = S();
  const auto same = [&](const std::pair<std::string, KeyCode>& b) { return b.first == name && b.second == key; };
  // Binding the same pair again adds nothing; otherwise ButtonKeys would list the key twice.
  if (std::none_of(s.bindingOrder.begin(), s.bindingOrder.end(), same)) {
    s.keyBindings.emplace(static_cast<int>(key), std::string(name));
    s.bindingOrder.emplace_back(std::string(name), key);
  }
  // Creates the button now, so ButtonExists finds it before its first press.
  Button(name);
}

void Input::UnbindButton(std::string_view name) {
  State& s = S();
  for (auto it = s.keyBindings.begin(); it != s.keyBindings.end();)
    it = it->second == name ? s.keyBindings.erase(it) : std::next(it);
  // The button itself stays in the table, so ButtonExists still reports it.
  std::erase_if(s.bindingOrder, [&](const std::pair<std::string, KeyCode>& b) { return b.first == name; });
  // Key-up events no longer reach an unbound button, so a held one would stay down forever without
  // this release. Device and virtual holders keep their bits.
  if (auto it = s.buttons.find(name); it != s.buttons.end()) it->second.Set(kHeldByKey, false);
}

std::vector<KeyCode> Input::ButtonKeys(std::string_view name) {
  EnsureDefaults();
  std::vector<KeyCode> keys;
  for (const auto& [button, key] : S().bindingOrder)
    if (button == name) keys.push_back(key);
  return keys;
}

std::optional<AxisSettings> Input::FindAxis(std::string_view name) {
  EnsureDefaults();
  auto it = S().axes.find(name);
  if (it == S().axes.end()) return std::nullopt;
  return it->second.settings;
}

// Swaps the settings but keeps an existing axis' smoothed value, so a change during play does not
// make it jump. An unknown name becomes a new axis.
void Input::SetAxisSettings(const AxisSettings& settings) {
  EnsureDefaults();
  auto it = S().axes.find(settings.name);
  if (it == S().axes.end()) it = S().axes.emplace(settings.name, AxisState{}).first;
  it->second.settings = settings;
}

void Input::ConfigureFromProject() {
  // Must come first: if the defaults were built later, they would overwrite the project's axes.
  EnsureDefaults();
  const Json& in = ProjectSettings::Get().input;
  if (in.contains("axes") && in["axes"].is_array()) {
    std::vector<AxisSettings> axes;
    for (const Json& j : in["axes"]) {
      AxisSettings a;
      if (!j.is_object()) {
        Log::Error("project input: axes: expected {\"name\", ...}, got " + j.dump());
        continue;
      }
      // A setting of the wrong type (a name that is a number, gravity as text) drops that axis only.
      try {
        a.name = j.value("name", std::string());
        const std::string kind = j.value("kind", std::string("keys"));
        if (kind == "mouseX") a.kind = AxisSettings::Kind::MouseX;
        else if (kind == "mouseY") a.kind = AxisSettings::Kind::MouseY;
        else if (kind == "wheel") a.kind = AxisSettings::Kind::MouseWheel;
        a.positive = KeyFromName(j.value("positive", std::string()).c_str());
        a.negative = KeyFromName(j.value("negative", std::string()).c_str());
        a.altPositive = KeyFromName(j.value("altPositive", std::string()).c_str());
        a.altNegative = KeyFromName(j.value("altNegative", std::string()).c_str());
        a.gravity = j.value("gravity", a.gravity);
        a.sensitivity = j.value("sensitivity", a.sensitivity);
        a.snap = j.value("snap", a.snap);
      } catch (const Json::exception& err) {
        Log::Error("project input: axis " + j.dump() + ": " + err.what());
        continue;
      }
      if (!std::isfinite(a.gravity) || !std::isfinite(a.sensitivity) || !std::isfinite(a.dead)) {
        Log::Error("project input: axis '" + a.name + "': gravity, sensitivity and dead zone must be finite numbers");
        continue;
      }
      if (a.name.empty()) {
        Log::Error("project input: an axis has no name");
        continue;
      }
      axes.push_back(a);
    }
    // Project axes replace the defaults as a set, so a default axis missing from the list is gone.
    // Button entries below are added to the existing bindings instead.
    ConfigureAxes(std::move(axes));
  }
  if (in.contains("buttons") && in["buttons"].is_object()) {
    for (auto it = in["buttons"].begin(); it != in["buttons"].end(); ++it) {
      const Json& keys = it.value();
      // Accepts one key name or, through the loop below, an array of them. An unknown name is
      // logged and skipped while the other keys still bind.
      auto bind = [&](const Json& k) {
        if (!k.is_string()) return;
        const KeyCode code = KeyFromName(k.get<std::string>().c_str());
        if (code == KeyCode::None) Log::Error("project input: button '" + it.key() + "': unknown key " + k.dump());
        else BindButton(it.key(), code);
      };
      if (keys.is_array())
        for (const Json& k : keys) bind(k);
      else bind(keys);
    }
  }
}

// The button edges, mouse motion and touches gathered since the last call become this frame's
// view; dt scales the smoothing of key axes.
void Input::BeginFrame(float dt) {
  EnsureDefaults();
  State& s = S();
  for (ButtonState& k : s.keys) k.Edge();
  for (ButtonState& m : s.mouse) m.Edge();
  for (auto& [name, b] : s.buttons) b.Edge();
  s.mouseDelta = s.mouseDeltaPending;
  s.mouseDeltaPending = {0, 0};
  s.scroll = s.scrollPending;
  s.scrollPending = {0, 0};
  for (auto& [name, ax] : s.axes) {
    // Mouse axes have no smoothed value; MouseAxis computes them when they are read.
    if (ax.settings.kind != AxisSettings::Kind::Keys) continue;
    const float target = KeyTarget(ax.settings);
    ax.raw = target;
    float& v = ax.value;
    if (target != 0) {
      // With snap, reversing starts from 0. At value -0.6, sensitivity 3 and dt 0.1, pressing the
      // positive key gives 0.3; without snap it gives -0.3.
      if (ax.settings.snap && v * target < 0) v = 0;
      v = std::clamp(v + target * ax.settings.sensitivity * dt, -1.0f, 1.0f);
      if ((target > 0 && v > target) || (target < 0 && v < target)) v = target;
    } else {
      const float step = ax.settings.gravity * dt;
      // Falls back to 0 without overshooting: at a step of 0.3, a value of 1 goes to 0.7, 0.4, 0.1
      // and then 0. Without the test it would swing around 0.
      v = std::abs(v) <= step ? 0.0f : v - step * (v > 0 ? 1.0f : -1.0f);
    }
    if (std::abs(v) < ax.settings.dead) v = 0;
  }
  // Touches: a touch that began and ended between two frames is seen as Began, then Ended;
  // an ended touch is reported for one frame and then dropped.
  s.touches.clear();
  for (auto it = s.touchStates.begin(); it != s.touchStates.end();) {
    TouchState& t = it->second;
    // Ended was already reported last frame, so the record can go. For a tap that lands and lifts
    // between two frames, the first call reports Began, the second Ended, and the third erases it
    // here.
    if (t.touch.phase == TouchPhase::Ended && !t.began) {
      it = s.touchStates.erase(it);
      continue;
    }
    t.touch.deltaPosition = t.touch.position - t.lastPosition;
    t.lastPosition = t.touch.position;
    if (t.began) {
      t.touch.phase = TouchPhase::Began;
      t.began = false;  // `ended` stays set, so the next frame reports Ended
    } else if (t.ended) {
      t.touch.phase = TouchPhase::Ended;
    } else {
      t.touch.phase = t.moved ? TouchPhase::Moved : TouchPhase::Stationary;
    }
    t.moved = false;
    s.touches.push_back(t.touch);
    ++it;
  }
}

void Input::Reset() {
  State& s = S();
  s = State{};
  EnsureDefaults();
  ConfigureAxes(DefaultAxes());
}

// Takes effect at the next SetMousePosition; the stored position is not clamped again. Sizes must
// not be negative, because std::clamp needs its lower bound at or below the upper one.
void Input::SetScreenSize(int width, int height) {
  S().screenW = width;
  S().screenH = height;
}

// ---------------------------------------------------------------- virtual layer

float VirtualInput::GetAxis(std::string_view name, bool raw) {
  // The larger of the on-screen value and the device axis of the same name, so keyboards and
  // scripts drive controls that read the virtual layer.
  auto it = S().virtualAxes.find(name);
  const float v = it == S().virtualAxes.end() ? 0.0f : it->second;
  const float d = raw ? Input::GetAxisRaw(name) : Input::GetAxis(name);
  // Picks one source instead of adding: on-screen -0.5 against device 0.3 gives -0.5. On a tie the
  // on-screen value wins.
  return std::abs(v) >= std::abs(d) ? v : d;
}
// On-screen buttons live in the same table as the others, so both classes see the same presses and
// edges.
bool VirtualInput::GetButton(std::string_view name) { return Input::GetButton(name); }
bool VirtualInput::GetButtonDown(std::string_view name) { return Input::GetButtonDown(name); }
bool VirtualInput::GetButtonUp(std::string_view name) { return Input::GetButtonUp(name); }
// An axis exists once SetAxis was called for it or it has settings; a bare device value does not
// count.
bool VirtualInput::AxisExists(std::string_view name) {
  return S().virtualAxes.count(std::string(name)) || S().axes.count(std::string(name));
}
bool VirtualInput::ButtonExists(std::string_view name) { return FindButton(name) != nullptr; }
// Stores a 0 instead of erasing it, so the axis keeps existing for AxisExists after the control is
// released.
void VirtualInput::SetAxis(std::string_view name, float value) {
  S().virtualAxes[std::string(name)] = std::isfinite(value) ? value : 0.0f;  // see SetDeviceAxis
}
// Uses its own holder bit, so lifting the on-screen button does not release a key that is still
// held.
void VirtualInput::SetButtonDown(std::string_view name) { Button(name).Set(kHeldByVirtual, true); }
void VirtualInput::SetButtonUp(std::string_view name) { Button(name).Set(kHeldByVirtual, false); }

}  // namespace engine
