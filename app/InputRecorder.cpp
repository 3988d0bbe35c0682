/*
 * Turns a session's input into JSON text lines in one file. After Start has opened the file and
 * written the header, the window listener queues device events in pending_, and BeginFrame joins
 * them with the script events applied since its last call into at most one line per frame. Finish
 * adds the end line and closes the file. A null file_ means no log is open: BeginFrame and Finish
 * then do nothing, while WriteLine relies on its callers to have checked.
 */
#include "InputRecorder.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/InputScript.h"
#include "engine/platform/Window.h"

namespace skyreach {

using engine::Json;

InputRecorder::~InputRecorder() {
  // The listener is removed only if its window is still the current one; otherwise window_ is just
  // compared, not dereferenced.
  if (engine::Window* w = engine::Window::Current(); w && w == window_) w->RemoveEventListener(listener_);
  if (file_) std::fclose(file_);
}

void InputRecorder::Start(const std::string& path, Json header, const engine::InputScript* script, const Json& scriptDoc) {
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) throw std::runtime_error(path + ": cannot write the input log: " + std::strerror(errno));
  path_ = path;
  script_ = script;
  // The script applies its events sorted by time, equal times in written order.
  if (script) {
    // The document is either the event list itself or an object that holds it under "events".
    const Json& list = scriptDoc.is_object() ? scriptDoc["events"] : scriptDoc;
    scriptEvents_.assign(list.begin(), list.end());
    // applied() is a plain count, so entry i must be the i-th event the script applies; an
    // unstable sort could swap events with equal "t".
    std::stable_sort(scriptEvents_.begin(), scriptEvents_.end(),
                     [](const Json& a, const Json& b) { return a["t"].get<double>() < b["t"].get<double>(); });
  }
  lastDelta_ = header.value("frameTime", 0.0f);
  WriteLine(header);
}

void InputRecorder::AttachToWindow() {
  engine::Window* w = engine::Window::Current();
  // A second listener on the same window would log each event twice.
  if (!w || w == window_) return;
  window_ = w;
  listener_ = w->AddEventListener([this](const SDL_Event& e) {
    Json j = FromSdl(e);
    if (!j.is_null()) pending_.push_back(std::move(j));
  });
}

void InputRecorder::BeginFrame() {
  if (!file_) return;
  Json events = std::move(pending_);
  pending_.clear();
  if (!events.is_array()) events = Json::array();
  if (script_) {
    const size_t applied = std::min(script_->applied(), scriptEvents_.size());
    // With scriptApplied_ at 2 and a count of 5, entries 2, 3 and 4 join this line, after its
    // device events.
    for (; scriptApplied_ < applied; ++scriptApplied_) {
      Json e = scriptEvents_[scriptApplied_];
      e.erase("t");  // the frame index places it
      events.push_back(std::move(e));
    }
  }
  const float dt = engine::Time::unscaledDeltaTime();
  // A quiet frame writes nothing, and replay carries the last frame time forward. With 0.02 in the
  // header and frames of 0.02, 0.02 and 0.05, only frame 3 gets a "dt".
  if (events.empty() && dt == lastDelta_) return;
  Json line = {{"frame", engine::Time::frameCount()}};
  if (dt != lastDelta_) line["dt"] = dt;
  if (!events.empty()) line["events"] = std::move(events);
  lastDelta_ = dt;
  WriteLine(line);
}

void InputRecorder::Finish(uint64_t frames, const std::string& stateHash) {
  if (!file_) return;
  WriteLine({{"end", frames}, {"stateHash", stateHash}});
  // Closing can still report a write error; it is logged only if WriteLine has not logged one
  // already.
  if (std::fclose(file_) != 0 && !failed_) engine::Log::Error("--record: " + path_ + ": " + std::strerror(errno));
  file_ = nullptr;
}

// failed_ silences repeated messages only; later lines are still attempted.
void InputRecorder::WriteLine(const Json& line) {
  const std::string text = line.dump() + '\n';
  if ((std::fwrite(text.data(), 1, text.size(), file_) != text.size() || std::fflush(file_) != 0) && !failed_) {
    // Once: a full disk would otherwise log every frame.
    failed_ = true;
    engine::Log::Error("--record: " + path_ + ": cannot write the input log: " + std::strerror(errno));
  }
}

// The keys and "sdl" kinds written here are the ones ToSdl in InputReplay.cpp reads back, so both
// must change together.
Json InputRecorder::FromSdl(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      return {{"sdl", "key"}, {"down", e.type == SDL_KEYDOWN}, {"sym", e.key.keysym.sym}, {"mod", e.key.keysym.mod},
              {"repeat", e.key.repeat}};
    case SDL_MOUSEMOTION:
      return {{"sdl", "motion"}, {"which", e.motion.which}, {"x", e.motion.x}, {"y", e.motion.y},
              {"xrel", e.motion.xrel}, {"yrel", e.motion.yrel}};
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      return {{"sdl", "mouseButton"}, {"down", e.type == SDL_MOUSEBUTTONDOWN}, {"which", e.button.which},
              {"button", e.button.button}, {"x", e.button.x}, {"y", e.button.y}};
    case SDL_MOUSEWHEEL:
      return {{"sdl", "wheel"}, {"which", e.wheel.which}, {"x", e.wheel.x}, {"y", e.wheel.y},
              {"flipped", e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED}};
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      return {{"sdl", "finger"},
              {"phase", e.type == SDL_FINGERDOWN ? "down" : e.type == SDL_FINGERUP ? "up" : "move"},
              {"touch", e.tfinger.touchId}, {"finger", e.tfinger.fingerId}, {"x", e.tfinger.x}, {"y", e.tfinger.y}};
    case SDL_CONTROLLERAXISMOTION:
      return {{"sdl", "padAxis"}, {"axis", e.caxis.axis}, {"value", e.caxis.value}};
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      return {{"sdl", "padButton"}, {"down", e.type == SDL_CONTROLLERBUTTONDOWN}, {"button", e.cbutton.button}};
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) return {{"sdl", "focus"}, {"focused", false}};
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) return {{"sdl", "focus"}, {"focused", true}};
      return nullptr;
    default:
      return nullptr;
  }
}

}  // namespace skyreach
