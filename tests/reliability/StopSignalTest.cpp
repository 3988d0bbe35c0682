// A headless run stopped from outside (SIGTERM, SIGINT: a soak cut short, a CI timeout's first
// signal) ends as if its time were up: exit code 0, the dump and the last --stats line written,
// the sanitizers' leak check done at exit. Before, the signal ended the process on the spot and
// a long sanitizer soak cut short left nothing but the lines already written.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/ProgramRun.h"

namespace {

using namespace skyreach::test;

size_t LineCount(const fs::path& p) {
  const std::string text = ReadFile(p);
  size_t n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

TEST(StopSignal, AHeadlessRunStoppedBySigtermOrSigintFinishesItsFrameAndWritesItsResults) {
  for (const int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(sig));
    ScratchDir dir("stop-signal");
    const fs::path stats = dir.path() / "stats.jsonl", dump = dir.path() / "dump.json", err = dir.path() / "stderr.txt";
    std::vector<std::string> args = {SkyreachBinary(), "--headless", "--scene", "Test", "--seconds", "3600",
                                     "--prefs", (dir.path() / "p.db").string(), "--stats", stats.string(),
                                     "--dump", dump.string()};
    std::vector<std::string> env = IsolatedEnvironment(dir.path());
    env.push_back("SKYREACH_STATS_INTERVAL=0.5");
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    for (auto& e : env) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);

    // Running: a few lines of stats (half a second of game time each) before the signal.
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    while (LineCount(stats) < 3 && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const size_t before = LineCount(stats);
    kill(pid, sig);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0 && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (Clock::now() >= deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      FAIL() << "the program did not end within 2 minutes";
    }
    ASSERT_GE(before, 3u) << "no stats lines before the signal";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << "\n"
                                   << ReadFile(err).substr(0, 2000);
    EXPECT_EQ(WEXITSTATUS(status), 0) << ReadFile(err).substr(0, 2000);
    // Stopped early, and the last stats line is the end-of-run sample: the frame of the dump.
    const Json end = Json::parse(ReadFile(dump), nullptr, false);
    ASSERT_TRUE(end.is_object()) << "no dump";
    EXPECT_EQ(end["activeScene"]["name"], "Test");
    const std::string lines = ReadFile(stats);
    const size_t lastStart = lines.rfind('\n', lines.size() - 2);
    const Json last = Json::parse(lines.substr(lastStart == std::string::npos ? 0 : lastStart + 1), nullptr, false);
    ASSERT_TRUE(last.is_object());
    EXPECT_LT(last.value("t", 3600.0), 3600);
    EXPECT_EQ(last.value("frame", 0), end.value("frame", -1));
    for (const char* report : {"AddressSanitizer", "LeakSanitizer", "runtime error:"})
      EXPECT_EQ(ReadFile(err).find(report), std::string::npos);
  }
}

}  // namespace
