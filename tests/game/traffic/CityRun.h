#pragma once
// Runs the real skyreach program headless on a scene written by the test, in a content folder of
// its own that links everything else of the real content (templates, generated city, sounds),
// and reads the dump.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/ProjectSettings.h"

extern char** environ;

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
    std::vector<std::string> args = {Binary(), "--headless", "--content", (dir_ / "content").string(), "--seconds",
                                     std::to_string(seconds), "--seed", "1", "--prefs", (dir_ / "p.db").string(),
                                     "--dump", (dir_ / "dump.json").string()};
    if (withScript) {
      args.push_back("--script");
      args.push_back((dir_ / "script.json").string());
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string err = (dir_ / "stderr.txt").string();
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      error = "cannot start " + args[0];
      return false;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream e(err);
    std::stringstream ss;
    ss << e.rdbuf();
    error = ss.str();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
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

 private:
  static std::string Binary() {
    if (const char* b = std::getenv("SKYREACH_BINARY")) return b;
    // The test programs are built next to the app folder: <build>/tests/… and <build>/app/skyreach.
    return (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "app" / "skyreach").string();
  }

  std::filesystem::path dir_;
  Json project_;
};

}  // namespace game::test
