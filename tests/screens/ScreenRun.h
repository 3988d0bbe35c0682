#pragma once
// One run of the real program in an offscreen window (software GL) that takes several
// screenshots on its way through a scripted scene. The scene is written into a content folder of
// the run's own that links the rest of the real content; without one the real build list is used
// (splash, menu, city). Drawing is off between the screenshots (the script's "draw" event), so
// the run costs its simulated frames plus two drawn frames per picture. The PNGs are kept in
// $SKYREACH_SCREENS_OUT (the build's screens/ folder) as the test's artefacts.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/ProjectSettings.h"
#include "screens/ScreenImage.h"
#include "support/ProgramRun.h"

namespace skyreach::screens {

namespace fs = std::filesystem;
using Json = nlohmann::json;

/// Where the screenshots go: $SKYREACH_SCREENS_OUT, else the folder the build names.
inline fs::path ScreensOut() {
  if (const char* d = std::getenv("SKYREACH_SCREENS_OUT")) return d;
#ifdef SKYREACH_SCREENS_OUT
  return SKYREACH_SCREENS_OUT;
#else
  return fs::temp_directory_path() / "skyreach-screens";
#endif
}

inline Json Axis(double t, const char* name, double value) { return {{"t", t}, {"axis", name}, {"value", value}}; }
inline Json Button(double t, const char* name, bool down) { return {{"t", t}, {"button", name}, {"down", down}}; }
/// A button held from `t` for `hold` seconds.
inline std::vector<Json> Press(double t, const char* name, double hold = 0.1) {
  return {Button(t, name, true), Button(t + hold, name, false)};
}
inline Json Call(double t, const std::string& entity, const std::string& component, const std::string& method,
                 const Json& arg = nullptr) {
  Json c = {{"entity", entity}, {"component", component}, {"method", method}};
  if (!arg.is_null()) c["arg"] = arg;
  return {{"t", t}, {"call", c}};
}

/// A scene of the real content (scenes/NAME.json).
inline Json RealScene(const std::string& name) {
  std::ifstream in(fs::path(engine::ContentRoot()) / "scenes" / (name + ".json"));
  return Json::parse(in);
}
/// The city scene's hand-made layer (with the generated city included), as the game loads it.
inline Json CityScene() { return RealScene("City"); }
/// `scene` without its ad layer: the ads' stand-in panels (interstitials at scene loads, the
/// rewarded video at a mission's end) would cover what the picture is of.
inline Json WithoutAds(Json scene) {
  Json kept = Json::array();
  for (const Json& inc : scene.value("include", Json::array()))
    if (inc != "ads/AdLayer.json") kept.push_back(inc);
  scene["include"] = kept;
  return scene;
}
/// The scene's root entity named `name` (null when absent).
inline Json* Find(Json& scene, const std::string& name) {
  for (Json& e : scene["entities"])
    if (e.value("name", "") == name) return &e;
  return nullptr;
}
/// Puts the city's hero at `position` facing `yaw` (instead of at its start marker).
inline void PlaceHero(Json& scene, const Json& position, double yaw) {
  Json* hero = Find(scene, "Hero");
  (*hero)["components"] = Json::array();
  (*hero)["transform"] = {{"position", position}, {"rotation", {0, yaw, 0}}};
}

class ScreenRun {
 public:
  explicit ScreenRun(const std::string& label) : label_(label) {
    dir_ = fs::temp_directory_path() / ("skyreach_screens_" + label + "_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::create_directories(ScreensOut());
  }
  ~ScreenRun() {
    std::error_code ec;
    if (!std::getenv("KEEP_SCRATCH")) fs::remove_all(dir_, ec);
  }
  ScreenRun(const ScreenRun&) = delete;
  ScreenRun& operator=(const ScreenRun&) = delete;

  /// Runs `scene` as the only scene of the build list, in a content folder linking the rest.
  void SetScene(const Json& scene) {
    Json project = LinkContent();
    project["build"] = Json::array({{{"name", "Run"}, {"path", "scenes/Run.json"}}});
    std::ofstream(content_ / "project.json") << project.dump(1);
    std::ofstream(content_ / "scenes" / "Run.json") << scene.dump(1);
  }
  /// Keeps the real build list but replaces the named scenes (file names in scenes/, e.g.
  /// "MainMenu") by the given ones.
  void SetScenes(const std::map<std::string, Json>& scenes) {
    const Json project = LinkContent();
    std::ofstream(content_ / "project.json") << project.dump(1);
    for (const auto& entry : fs::directory_iterator(fs::path(engine::ContentRoot()) / "scenes"))
      if (!scenes.count(entry.path().stem().string()))
        fs::create_symlink(fs::absolute(entry.path()), content_ / "scenes" / entry.path().filename());
    for (const auto& [name, scene] : scenes) std::ofstream(content_ / "scenes" / (name + ".json")) << scene.dump(1);
  }
  /// Extra command-line options (e.g. {"--scene", "Splash"} on the real content).
  void SetOptions(std::vector<std::string> options) { options_ = std::move(options); }

  void Add(const Json& event) { events_.push_back(event); }
  void AddAll(const std::vector<Json>& events) {
    for (const Json& e : events) events_.push_back(e);
  }
  /// A screenshot `name`.png at `t`. The frame before it is drawn too: things that draw every
  /// other frame (the mini-map's camera) show their picture in the shot.
  void Shot(double t, const std::string& name) {
    events_.push_back({{"t", t - 0.04}, {"draw", true}});
    events_.push_back({{"t", t}, {"screenshot", Png(name).string()}});
    events_.push_back({{"t", t}, {"draw", false}});
    shots_.push_back(name);
  }
  fs::path Png(const std::string& name) const { return ScreensOut() / (name + ".png"); }

  /// Runs `seconds` of game time with fixed 1/30 s frames; the dump is in `result.dump`.
  bool Run(double seconds) {
    for (const std::string& s : shots_) fs::remove(Png(s));
    Json events = Json::array({{{"t", 0.0}, {"draw", false}}});
    for (const Json& e : events_) events.push_back(e);
    std::ofstream(dir_ / "script.json") << Json{{"events", events}}.dump(1);
    std::vector<std::string> args = {"--seconds", std::to_string(seconds), "--frame-time", "0.0333333", "--seed", "1",
                                     "--prefs", (dir_ / "p.db").string(), "--script", (dir_ / "script.json").string()};
    if (!content_.empty()) {
      args.push_back("--content");
      args.push_back(content_.string());
    }
    for (const std::string& o : options_) args.push_back(o);
    result = skyreach::test::RunProgram(dir_, args);
    return result.started && result.exitCode == 0;
  }

  /// The screenshot `name`, read back; fails the test when it is missing.
  ScreenImage Image(const std::string& name) const {
    std::optional<ScreenImage> img = ScreenImage::Load(Png(name));
    EXPECT_TRUE(img.has_value()) << Png(name) << " was not written";
    if (!img) return ScreenImage{};
    EXPECT_EQ(img->width, 960) << name;
    EXPECT_EQ(img->height, 540) << name;
    return *img;
  }
  /// What went wrong, for a failed Run: exit code and stderr.
  std::string Why() const {
    return label_ + ": exit " + std::to_string(result.exitCode) + " signal " + std::to_string(result.signal) + "\n" + result.err;
  }
  std::vector<std::string> Errors() const { return result.LogLines("error"); }

  skyreach::test::ProgramResult result;

 private:
  /// The run's content folder: links to everything of the real content but its project file and
  /// scenes (an empty folder). Returns the real project settings.
  Json LinkContent() {
    content_ = dir_ / "content";
    fs::create_directories(content_ / "scenes");
    const fs::path real = engine::ContentRoot();
    for (const auto& entry : fs::directory_iterator(real)) {
      const std::string name = entry.path().filename().string();
      if (name == "project.json" || name == "scenes") continue;
      fs::create_directory_symlink(fs::absolute(entry.path()), content_ / name);
    }
    std::ifstream in(real / "project.json");
    return Json::parse(in);
  }

  std::string label_;
  fs::path dir_, content_;
  std::vector<std::string> options_;
  std::vector<Json> events_;
  std::vector<std::string> shots_;
};

}  // namespace skyreach::screens
