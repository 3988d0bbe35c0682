#include "Game.h"

#include <cstdio>
#include <fstream>

#include "InputRecorder.h"
#include "InputReplay.h"
#include "StatsLog.h"
#include "StopSignal.h"

#include "engine/core/Log.h"
#include "engine/core/ProjectSettings.h"
#include "engine/core/Random.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputBindings.h"
#include "engine/input/InputScript.h"
#include "engine/input/InputSystem.h"
#include "engine/platform/Application.h"
#include "engine/platform/Screen.h"
#include "engine/platform/SettingsStore.h"
#include "engine/platform/Window.h"
#include "engine/physics/Physics.h"
#include "engine/render/BeamEffect.h"
#include "engine/render/RenderSystem.h"
#include "game/player/GameControl.h"
#include "game/traffic/AIContoller.h"
#include "game/vehicles/GameUI.h"

#include <chrono>
#include <thread>

namespace skyreach {

using namespace engine;

namespace {

/// Writes the PNGs that the script's screenshot events of the frame just drawn asked for; false
/// when one could not be written (each failure is one logged error: headless runs draw nothing).
bool SaveScriptScreenshots(World& world) {
  InputScript* script = world.GetSystem<InputScript>();
  if (!script) return true;
  bool ok = true;
  for (const std::string& file : script->TakeScreenshots()) {
    RenderSystem* rs = RenderSystem::Get();
    if (!rs || !rs->SaveScreenshot(file)) {
      if (!rs) Log::Error("screenshot " + file + ": no window (headless runs draw nothing)");
      ok = false;
    }
  }
  return ok;
}

}  // namespace

Game::Game(Options options) : options_(std::move(options)) {}

Game::~Game() {
  world_.reset();
  if (SettingsStore::Current() == store_.get()) SettingsStore::SetCurrent(nullptr);
}

int Game::Run() {
  if (!Boot()) return 2;
  if (options_.headless) {
    RunHeadless();
  } else if (!RunWindowed()) {
    return 2;
  }
  bool ok = true;
  if (stats_) stats_->Sample();
  if (!options_.dump.empty() || recorder_ || replay_) {
    Json dump = Dump();
    const std::string hash = StateHash(dump);
    if (recorder_) {
      recorder_->Finish(Time::frameCount(), hash);
      std::printf("skyreach: state hash %s at frame %llu (recorded to %s)\n", hash.c_str(),
                  static_cast<unsigned long long>(Time::frameCount()), options_.record.c_str());
    }
    if (replay_) {
      const std::string& recorded = replay_->recordedHash();
      const bool atEnd = Time::frameCount() == replay_->frames();
      std::printf("skyreach: state hash %s at frame %llu (recorded: %s)\n", hash.c_str(),
                  static_cast<unsigned long long>(Time::frameCount()), recorded.empty() ? "none" : recorded.c_str());
      if (atEnd && !recorded.empty() && recorded != hash)
        Log::Warning("--replay: the state hash " + hash + " differs from the recorded " + recorded + " (" +
                     options_.replay + ")");
    }
    std::fflush(stdout);
    dump["stateHash"] = hash;
    ok = WriteDump(dump);
  }
  if (!options_.screenshot.empty()) {
    RenderSystem* rs = RenderSystem::Get();
    // The last frame was not drawn when the script had switched drawing off: draw it now.
    const InputScript* script = world_->GetSystem<InputScript>();
    if (rs && rs->active() && script && !script->drawing()) rs->RenderFrame();
    if (!rs || !rs->SaveScreenshot(options_.screenshot)) {
      Log::Error("--screenshot: no frame was rendered (the headless run draws nothing; run without --headless)");
      ok = false;
    }
  }
  return ok && !screenshotFailed_ ? 0 : 2;
}

bool Game::Boot() {
  if (!options_.content.empty()) SetContentRoot(options_.content);
  try {
    ProjectSettings::Get().Load(ContentPath("project.json"));
  } catch (const std::exception& e) {
    Log::Error(std::string("project settings: ") + e.what());
    return false;
  }

  // Settings store: the user's data folder unless --prefs; a damaged file is set aside (renamed,
  // logged) and a fresh one starts with the defaults; a store that cannot be opened at all is
  // reported and replaced by one in memory, so the game still runs (nothing is saved).
  const std::string path = options_.prefs.empty() ? SettingsStore::DefaultPath() : options_.prefs;
  std::string error;
  store_ = SettingsStore::OpenOrSetAside(path, &error, nullptr);
  if (!store_) {
    Log::Error("settings store: " + error + " (running with settings in memory)");
    store_ = SettingsStore::OpenInMemory();
  }
  SettingsStore::SetCurrent(store_.get());

  Application::SetHeadless(options_.headless);
  if (options_.network == "online") Application::SetReachabilityOverride(NetworkReachability::ReachableViaLocalAreaNetwork);
  else if (options_.network == "offline") Application::SetReachabilityOverride(NetworkReachability::NotReachable);
  if (options_.seed) Random::InitState(*options_.seed);
  else if (options_.headless) Random::InitState(1);

  if (options_.controls == "simple") game::GameControl::SetControlModeOverride(game::ControlMode::simple);
  else if (options_.controls == "touch") game::GameControl::SetControlModeOverride(game::ControlMode::touch);
  Window::SetForceWindowed(options_.windowed);
  game::AIContoller::SetPopulationScale(options_.population);

  RegisterAllTypes();
  // Beams (the laser) stop at the first thing the physics ray hits.
  BeamEffect::SetRayHook([](const Ray& ray, float maxDistance, uint32_t layerMask, float& hitDistance) {
    RaycastHit hit;
    if (!Physics::Raycast(ray.origin, ray.direction, hit, maxDistance, LayerMask(layerMask))) return false;
    hitDistance = hit.distance;
    return true;
  });
  world_ = std::make_unique<World>();
  Application::AddPauseListener([](bool paused) {
    if (World* w = World::TryCurrent()) w->BroadcastApplicationPause(paused);
  });
  Application::AddFocusListener([](bool focused) {
    if (World* w = World::TryCurrent()) w->BroadcastApplicationFocus(focused);
  });
  Input::ConfigureFromProject();
  // The player's own bindings over the project's (a bad file is one error; the project's keys stay).
  InputBindings::LoadFile(InputBindings::DefaultPath());
  world_->GetOrAddSystem<InputSystem>();
  if (!options_.script.empty()) {
    try {
      world_->GetOrAddSystem<InputScript>().Load(options_.script);
    } catch (const std::exception& e) {
      Log::Error(std::string("script: ") + e.what());
      return false;
    }
  }

  if (!StartRecordOrReplay()) return false;
  if (!options_.stats.empty()) {
    stats_ = std::make_unique<StatsLog>();
    std::string why;
    if (!stats_->Open(options_.stats, why)) {
      Log::Error(why);
      return false;
    }
  }

  SceneManager& scenes = world_->scenes();
  if (scenes.buildList().empty()) {
    Log::Error(ContentPath("project.json") + ": field 'build': the build list is empty");
    return false;
  }
  const int index = options_.scene.empty() ? 0 : scenes.BuildIndexOf(options_.scene);
  if (index < 0) {
    Log::Error("--scene: no scene named '" + options_.scene + "' in the build list");
    return false;
  }
  scenes.LoadScene(index);
  if (scenes.activeScene().buildIndex() != index) return false;  // the load error is logged
  return true;
}

bool Game::StartRecordOrReplay() {
  if (!options_.replay.empty()) {
    replay_ = &world_->GetOrAddSystem<InputReplay>();
    try {
      replay_->Load(options_.replay);
    } catch (const std::exception& e) {
      Log::Error(std::string("--replay: ") + e.what());
      return false;
    }
    // The recorded session's start, unless the command line says otherwise.
    const Json& h = replay_->header();
    if (!options_.seed) Random::InitState(h["seed"].get<uint32_t>());
    if (options_.scene.empty()) options_.scene = h.value("scene", "");
    const std::string controls = options_.controls.empty() ? h.value("controls", "") : options_.controls;
    if (controls == "simple") game::GameControl::SetControlModeOverride(game::ControlMode::simple);
    else if (controls == "touch") game::GameControl::SetControlModeOverride(game::ControlMode::touch);
    const std::string network = options_.network.empty() ? h.value("network", "") : options_.network;
    if (network == "online") Application::SetReachabilityOverride(NetworkReachability::ReachableViaLocalAreaNetwork);
    else if (network == "offline") Application::SetReachabilityOverride(NetworkReachability::NotReachable);
    // A scale given on the command line wins over the recorded one, like the seed.
    if (options_.population == 1 && h.contains("population"))
      game::AIContoller::SetPopulationScale(h["population"].get<float>());  // checked by the loader
    if (options_.frames < 0 && options_.seconds < 0) options_.frames = static_cast<int>(replay_->frames());
    // Rendering keeps state of its own (a window's frames, UI touched by the renderer): a log
    // ends in its recorded state in the mode it was recorded in.
    if (h.value("headless", options_.headless) != options_.headless)
      Log::Warning(std::string("--replay: ") + options_.replay + " was recorded " +
                   (options_.headless ? "in a window" : "headless") + "; the end state may differ in this mode");
  }
  if (!options_.record.empty()) {
    SceneManager& scenes = world_->scenes();
    Json header = {{"skyreachInputLog", 1},
                   {"seed", Random::Seed()},
                   {"scene", !options_.scene.empty()       ? options_.scene
                             : scenes.buildList().empty() ? std::string()
                                                          : scenes.buildList().front().name},
                   {"frameTime", options_.frameTime},
                   {"headless", options_.headless}};
    if (!options_.controls.empty()) header["controls"] = options_.controls;
    if (!options_.network.empty()) header["network"] = options_.network;
    if (options_.population != 1) header["population"] = options_.population;
    recorder_ = &world_->GetOrAddSystem<InputRecorder>();
    try {
      const InputScript* script = options_.script.empty() ? nullptr : world_->GetSystem<InputScript>();
      recorder_->Start(options_.record, std::move(header), script,
                       script ? SceneLoader::ReadJsonFile(options_.script) : Json());
    } catch (const std::exception& e) {
      Log::Error(std::string("--record: ") + e.what());
      return false;
    }
  }
  return true;
}

float Game::NextDelta(float live) const { return replay_ ? replay_->DeltaFor(Time::frameCount() + 1) : live; }

bool Game::Finished() const {
  if (Application::QuitRequested() || StopSignal::Raised()) return true;
  if (options_.frames >= 0 && Time::frameCount() >= static_cast<uint64_t>(options_.frames)) return true;
  if (options_.seconds >= 0 && Time::unscaledTime() + 1e-6 >= options_.seconds) return true;
  return false;
}

void Game::RunHeadless() {
  if (options_.frames < 0 && options_.seconds < 0) {
    Log::Warning("headless run without --frames or --seconds: running 10 seconds");
  }
  const double limit = options_.frames < 0 && options_.seconds < 0 ? 10.0 : -1;
  while (!Finished() && !(limit > 0 && Time::unscaledTime() + 1e-6 >= limit)) {
    world_->Frame(NextDelta(options_.frameTime));
    if (!SaveScriptScreenshots(*world_)) screenshotFailed_ = true;
    Application::ReapChildren();
    if (stats_) stats_->AfterFrame();
  }
}

bool Game::RunWindowed() {
  RenderSystem& rs = RenderSystem::Instance();
  WindowOptions wo;
  wo.width = Screen::Width();
  wo.height = Screen::Height();
  if (!rs.OpenWindow(wo)) {
    Log::Error("cannot open a window with OpenGL 3.3 (run with --headless, or set SDL_VIDEODRIVER=offscreen)");
    return false;
  }
  // Without a display there is no desktop to fill: full-screen requests keep 960 x 540, so
  // offscreen screenshots have the game's own size.
  offscreen_ = rs.window()->driverName() == "offscreen";
  if (offscreen_) Window::SetForceWindowed(true);
  Input::SetScreenSize(rs.window()->width(), rs.window()->height());
  // A script may switch drawing off between its screenshots ("draw": false).
  if (InputScript* script = world_->GetSystem<InputScript>()) rs.SetDrawFilter([script] { return script->WantsDraw(); });
  if (recorder_) recorder_->AttachToWindow();
  // Frames run in real time, paced to the target frame rate (30 once a scene's game manager sets
  // it; 60 until then). An explicit --frame-time makes the frames fixed-length (screenshots).
  using Clock = std::chrono::steady_clock;
  Clock::time_point last = Clock::now();
  while (!Finished() && !(rs.window() && rs.window()->quitRequested())) {
    const int fps = Application::targetFrameRate() > 0 ? Application::targetFrameRate() : 60;
    const auto budget = std::chrono::duration<double>(1.0 / fps);
    const Clock::time_point now = Clock::now();
    float dt = std::chrono::duration<float>(now - last).count();
    last = now;
    if (options_.fixedFrameTime) dt = options_.frameTime;
    world_->Frame(NextDelta(dt));
    if (!SaveScriptScreenshots(*world_)) screenshotFailed_ = true;
    UpdateMouseCapture();
    Application::ReapChildren();
    if (stats_) stats_->AfterFrame();
    // Fixed-length frames in an offscreen window have no one to keep pace for (screenshots).
    if (offscreen_ && options_.fixedFrameTime) continue;
    const auto spent = Clock::now() - now;
    if (spent < budget) std::this_thread::sleep_for(budget - spent);
  }
  return true;
}

void Game::UpdateMouseCapture() {
  MouseCapture::Frame f;
  // The big map is a screen to point at: the pointer is free while it is open.
  const game::GameUI* map = game::GameUI::Instance();
  f.playing = game::GameControl::Manager() && game::GameControl::CurrentMode() == game::ControlMode::simple &&
              !(map && map->bigMapOpen());
  f.focused = Application::IsFocused();
  f.paused = Application::IsPaused() || Time::timeScale() == 0;
  f.escape = Input::GetKeyDown(KeyCode::Escape);
  f.click = Input::GetMouseButtonDown(0) || Input::GetMouseButtonDown(1) || Input::GetMouseButtonDown(2);
  const bool hold = mouseCapture_.Update(f);
  // An offscreen window has no pointer to hold (screenshots, windowed tests).
  if (offscreen_) return;
  if (hold != Window::relativeMouseMode()) Window::SetRelativeMouseMode(hold);
}

Json Game::Dump() {
  World& world = World::Current();
  Json d;
  d["time"] = Time::time();
  d["unscaledTime"] = Time::unscaledTime();
  d["frame"] = Time::frameCount();
  d["timeScale"] = Time::timeScale();
  Scene& active = world.activeScene();
  d["activeScene"] = {{"name", active.name()}, {"buildIndex", active.buildIndex()}};
  Json entities = Json::array();
  for (Entity* e : world.AllEntities()) entities.push_back(SceneLoader::DumpEntity(*e));
  d["entities"] = std::move(entities);
  Json settings = Json::object();
  if (SettingsStore* s = SettingsStore::Current())
    for (const auto& [key, value] : s->All()) settings[key] = value;
  d["settings"] = std::move(settings);
  Json log = Json::array();
  for (const LogLine& line : Log::Lines())
    log.push_back({{"level", Log::LevelName(line.level)}, {"frame", line.frame}, {"text", line.text}});
  d["log"] = std::move(log);
  return d;
}

std::string Game::StateHash(const Json& dump) {
  Json state = dump;
  if (state.is_object()) {
    state.erase("log");  // messages may carry timings; the state is the rest
    state.erase("stateHash");
  }
  uint64_t h = 0xcbf29ce484222325ull;
  for (const unsigned char c : state.dump()) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

bool Game::WriteDump(const Json& dump) const {
  if (options_.dump.empty()) return true;
  std::ofstream out(options_.dump, std::ios::binary | std::ios::trunc);
  if (!out) {
    Log::Error("--dump: cannot write " + options_.dump);
    return false;
  }
  out << dump.dump(1) << '\n';
  return static_cast<bool>(out);
}

}  // namespace skyreach
