#pragma once
// Runs the real skyreach program as a child process (usually headless, with a dump) and reads back
// its exit code, stderr and dump. The one spawn helper behind the app, reliability, city-scenario
// and soak tests.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

extern char** environ;

namespace skyreach::test {

namespace fs = std::filesystem;
using Json = nlohmann::json;

inline std::string ReadFile(const fs::path& p) {
  std::string out;
  if (FILE* f = std::fopen(p.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
  }
  return out;
}

/// The program under test: $SKYREACH_BINARY, else the path the test target was built with
/// (SKYREACH_BINARY macro), else <build>/app/skyreach (test programs are <build>/tests/test_*).
inline std::string SkyreachBinary() {
  if (const char* b = std::getenv("SKYREACH_BINARY")) return b;
#ifdef SKYREACH_BINARY
  return SKYREACH_BINARY;
#else
  return (fs::canonical("/proc/self/exe").parent_path().parent_path() / "app" / "skyreach").string();
#endif
}

struct ProgramResult {
  bool started = false;  // false: the program could not be spawned at all
  int exitCode = -1;     // -1: killed by a signal (a crash, a sanitizer abort)
  int signal = 0;
  Json dump;             // null when the program wrote none (or it was not JSON)
  std::string err;       // stderr

  /// Log lines of the dump at `level` ("error", "warning", ...).
  std::vector<std::string> LogLines(const std::string& level) const {
    std::vector<std::string> out;
    if (dump.is_object() && dump.contains("log"))
      for (const Json& line : dump["log"])
        if (line.value("level", "") == level) out.push_back(line.value("text", ""));
    return out;
  }
  const Json* Entity(const std::string& name) const {
    if (dump.is_object() && dump.contains("entities"))
      for (const Json& e : dump["entities"])
        if (e.value("name", "") == name) return &e;
    return nullptr;
  }
  /// Names of dumped entities whose position or rotation is not a finite number.
  std::vector<std::string> NonFiniteTransforms() const {
    std::vector<std::string> out;
    if (!dump.is_object() || !dump.contains("entities")) return out;
    for (const Json& e : dump["entities"]) {
      bool ok = true;
      for (const char* key : {"position", "rotation"}) {
        // The dump writes NaN and infinity as null (JSON has neither).
        if (!e.contains(key) || !e[key].is_array()) ok = false;
        else
          for (const Json& v : e[key]) ok = ok && v.is_number() && std::isfinite(v.get<double>());
      }
      if (!ok) out.push_back(e.value("name", "?"));
    }
    return out;
  }
};

/// How to start the child besides its arguments.
struct SpawnOptions {
  const std::vector<std::string>* env = nullptr;  // "NAME=value" list replacing the environment (null: this one's, with the user's folders moved)
  fs::path cwd;                                    // working folder (empty: this one's)
};

/// This process's environment with the user's config and data folders moved under `runDir`
/// (`runDir`/user-config, `runDir`/user-data): the program reads the player's bindings file from
/// $XDG_CONFIG_HOME and keeps its default settings store in $XDG_DATA_HOME, and falls back to
/// $HOME only when these are unset, so a developer's own files never change a test run and a test
/// never writes into them. The cache folder stays shared (the city's nav mesh is built once).
inline std::vector<std::string> IsolatedEnvironment(const fs::path& runDir) {
  const fs::path dir = fs::absolute(runDir.empty() ? fs::path(".") : runDir);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string v(*e);
    if (v.rfind("XDG_CONFIG_HOME=", 0) != 0 && v.rfind("XDG_DATA_HOME=", 0) != 0) env.push_back(v);
  }
  env.push_back("XDG_CONFIG_HOME=" + (dir / "user-config").string());
  env.push_back("XDG_DATA_HOME=" + (dir / "user-data").string());
  return env;
}

/// Spawns `binary args...` with stderr to `errFile`, waits, and reads `dumpFile` when given.
/// Without `options.env` the child gets this environment with the user's folders moved into the
/// folder of `errFile` (IsolatedEnvironment).
inline ProgramResult SpawnProgram(const std::string& binary, std::vector<std::string> args, const fs::path& errFile,
                                  const fs::path& dumpFile = {}, const SpawnOptions& options = {}) {
  ProgramResult r;
  if (!dumpFile.empty()) fs::remove(dumpFile);
  args.insert(args.begin(), binary);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());
  std::vector<std::string> envCopy = options.env ? *options.env : IsolatedEnvironment(errFile.parent_path());
  std::vector<char*> envp;
  for (auto& v : envCopy) envp.push_back(v.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    r.err = "cannot start " + binary;
    return r;
  }
  r.started = true;
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  r.err = ReadFile(errFile);
  if (!dumpFile.empty() && fs::exists(dumpFile))
    r.dump = Json::parse(ReadFile(dumpFile), nullptr, /*allow_exceptions=*/false);
  return r;
}

/// Runs `skyreach args... --dump <dir>/dump.json` with stderr to <dir>/stderr.txt.
inline ProgramResult RunProgram(const fs::path& dir, std::vector<std::string> args) {
  const fs::path dump = dir / "dump.json";
  args.push_back("--dump");
  args.push_back(dump.string());
  return SpawnProgram(SkyreachBinary(), std::move(args), dir / "stderr.txt", dump);
}

/// A scratch folder removed at the end of the test (kept when KEEP_SCRATCH is set).
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& tag) {
    std::string pattern = (fs::temp_directory_path() / ("skyreach-" + tag + "-XXXXXX")).string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!path_.empty() && !std::getenv("KEEP_SCRATCH")) fs::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const fs::path& path() const { return path_; }
  fs::path Write(const std::string& name, const std::string& text) const {
    const fs::path p = path_ / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }

 private:
  fs::path path_;
};

}  // namespace skyreach::test
