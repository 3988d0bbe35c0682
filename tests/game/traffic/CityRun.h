#pragma once
// Runs the real skyreach program headless on a scene written by the test, in a content folder of
// its own that links everything else of the real content (templates, generated city, sounds),
// and reads the dump.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/ProjectSettings.h"
#include "support/ProgramRun.h"

namespace game::test {

class CityRun {
 public:
  using Json = nlohmann::json;

  explicit CityRun(const std::string& label) {
    namespace fs = std::filesystem;
    dir_ = fs::temp_directory_path() / ("skyreach_city_" + label + "_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "content" / "scenes");
    const fs::path real = engine::ContentRoot();
    for (const auto& entry : fs::directory_iterator(real)) {
      const std::string name = entry.path().filename().string();
      if (name == "project.json" || name == "scenes") continue;
      fs::create_directory_symlink(fs::absolute(entry.path()), dir_ / "content" / name);
    }
    std::ifstream in(real / "project.json");
    project_ = Json::parse(in);
  }
  ~CityRun() { if (!std::getenv("KEEP_CITY_RUN")) std::filesystem::remove_all(dir_); }

  static Json ReadJson(const std::filesystem::path& p) {
    std::ifstream in(p);
    return Json::parse(in);
  }
  /// The street graph the generator wrote next to the city.
  static Json StreetGraph() { return ReadJson(std::filesystem::path(engine::ContentRoot()) / "generated" / "city-graph.json"); }

  /// Writes `scene` as the only scene of the build list.
  void SetScene(const Json& scene) {
    project_["build"] = Json::array({{{"name", "Run"}, {"path", "scenes/Run.json"}}});
    std::ofstream(dir_ / "content" / "project.json") << project_.dump(1);
    std::ofstream(dir_ / "content" / "scenes" / "Run.json") << scene.dump(1);
  }
  void SetScript(const Json& script) { std::ofstream(dir_ / "script.json") << script.dump(1); }

  /// Runs `seconds` of game time; false (with the reason in `error`) when the program failed.
  bool Run(double seconds, bool withScript = false) {
    // Windowed runs draw in an offscreen window (SDL_VIDEODRIVER=offscreen) at the headless
    // frame time, so that the script's screenshots are taken.
    const std::string mode = windowed ? "--frame-time" : "--headless";
    std::vector<std::string> args = {mode, "--content", (dir_ / "content").string(), "--seconds",
                                     std::to_string(seconds), "--seed", "1", "--prefs", (dir_ / "p.db").string(),
                                     "--dump", (dir_ / "dump.json").string()};
    if (windowed) args.insert(args.begin() + 1, "0.0333333");
    if (withScript) {
      args.push_back("--script");
      args.push_back((dir_ / "script.json").string());
    }
    const skyreach::test::ProgramResult r =
        skyreach::test::SpawnProgram(skyreach::test::SkyreachBinary(), args, dir_ / "stderr.txt");
    error = r.err;
    if (!r.started || r.exitCode != 0) return false;
    dump = ReadJson(dir_ / "dump.json");
    return true;
  }

  const Json* Entity(const std::string& name) const {
    for (const Json& e : dump["entities"])
      if (e["name"] == name) return &e;
    return nullptr;
  }
  static const Json& Fields(const Json& entity, const std::string& type) {
    for (const Json& c : entity["components"])
      if (c["type"] == type) return c["fields"];
    static const Json none = Json::object();
    return none;
  }

  Json dump;
  std::string error;
  bool windowed = false;  // draw in an offscreen window (for screenshots) instead of headless

 private:
  std::filesystem::path dir_;
  Json project_;
};

}  // namespace game::test
