// The settings store under crashes and damage: a writer killed with SIGKILL at random moments
// keeps every write it acknowledged and leaves a sound database; a full disk loses nothing already
// stored; the real program sets a damaged store aside and starts with the defaults, saying so.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <thread>

#include "support/ProgramRun.h"
#include "engine/core/Log.h"
#include "engine/platform/SettingsStore.h"

namespace skyreach::test {
namespace {

using engine::SettingsStore;

constexpr int kWrites = 1000;

std::string Key(int i) { return "key" + std::to_string(i); }

/// PRAGMA integrity_check of the file through a connection of its own ("ok" when sound).
std::string IntegrityCheck(const std::string& path) {
  sqlite3* db = nullptr;
  std::string out = "<cannot open>";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
      out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return out;
}

/// A child that writes key<i> = i * 7 and the running total for i = first.., reporting each
/// write that SetInt/AddIntSaturating acknowledged on `ackFd` (4 bytes: i). Never returns.
[[noreturn]] void Writer(const std::string& path, int first, int ackFd) {
  std::string error;
  auto store = SettingsStore::Open(path, &error);
  if (!store) _exit(3);
  for (int i = first; i < kWrites; ++i) {
    if (!store->SetInt(Key(i), i * 7) || !store->AddIntSaturating("total", 1)) _exit(4);
    if (write(ackFd, &i, sizeof i) != static_cast<ssize_t>(sizeof i)) _exit(5);
  }
  _exit(0);
}

TEST(SettingsStoreCrashTest, WriterKilledAtRandomMomentsKeepsEveryAcknowledgedWrite) {
  ScratchDir dir("kill");
  const std::string path = (dir.path() / "settings.db").string();
  std::mt19937 rng(2024);
  int acknowledged = 0;  // writes 0 .. acknowledged-1 were reported done
  int kills = 0;
  while (acknowledged < kWrites) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      Writer(path, acknowledged, fds[1]);
    }
    close(fds[1]);
    // Kill after a random number of acknowledgements plus a random delay, so the signal lands
    // anywhere: between writes, inside SQLite's write, inside the commit's sync.
    const int letThrough = static_cast<int>(rng() % 40);
    const auto delay = std::chrono::microseconds(rng() % 3000);
    int got = 0, index = 0;
    bool exited = false;
    while (got < letThrough && read(fds[0], &index, sizeof index) == static_cast<ssize_t>(sizeof index)) {
      ASSERT_EQ(index, acknowledged) << "acknowledgements arrive in order";
      ++acknowledged;
      ++got;
    }
    std::this_thread::sleep_for(delay);
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (WIFEXITED(status)) {
      ASSERT_EQ(WEXITSTATUS(status), 0) << "the writer failed on its own";
      exited = true;
    } else {
      ++kills;
    }
    // Acknowledgements written before the kill but not read yet still count: they were given.
    while (read(fds[0], &index, sizeof index) == static_cast<ssize_t>(sizeof index)) {
      ASSERT_EQ(index, acknowledged);
      ++acknowledged;
    }
    close(fds[0]);

    ASSERT_EQ(IntegrityCheck(path), "ok") << "after kill " << kills;
    std::string error;
    auto store = SettingsStore::Open(path, &error);
    ASSERT_NE(store, nullptr) << error;
    for (int i = 0; i < acknowledged; ++i) ASSERT_EQ(store->GetInt(Key(i)), i * 7) << "acknowledged write " << i << " lost";
    // The unacknowledged write in flight may or may not have landed: at most one more.
    const int total = store->GetInt("total");
    ASSERT_GE(total, acknowledged);
    ASSERT_LE(total, acknowledged + 1);
    if (total == acknowledged + 1) {
      ASSERT_EQ(store->GetInt(Key(acknowledged)), acknowledged * 7) << "the total counted a write that is not there";
      ++acknowledged;  // it landed: the next writer goes on after it
    }
    if (exited) break;
  }
  EXPECT_EQ(acknowledged, kWrites);
  EXPECT_GE(kills, 10) << "the test must really kill the writer mid-run";
  RecordProperty("kills", kills);
  std::printf("settings store: %d writes, %d SIGKILLs survived\n", kWrites, kills);
}

TEST(SettingsStoreCrashTest, AFullDiskLosesNothingAlreadyStoredAndLogsOneLine) {
  ScratchDir dir("full");
  const std::string path = (dir.path() / "settings.db").string();
  {
    std::string error;
    auto store = SettingsStore::Open(path, &error);
    ASSERT_NE(store, nullptr) << error;
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(store->SetInt(Key(i), i));
  }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The disk is full: no file may grow beyond 64 KB (writes past it fail with EFBIG).
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{64 * 1024, 64 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    engine::Log::Clear();
    std::string error;
    auto store = SettingsStore::Open(path, &error);
    if (!store) _exit(3);
    const std::string big(1500, 'x');
    int failures = 0;
    for (int i = 0; i < 400; ++i) failures += store->SetInt(big + std::to_string(i), i) ? 0 : 1;
    if (failures == 0) _exit(4);  // the limit did not bite
    int lines = 0;
    for (const engine::LogLine& line : engine::Log::Lines()) lines += line.text.find("write failed") != std::string::npos;
    // One line per key that failed is the store's rule; every failure here is a new key, so
    // the count is the failures. A run of failures on one key logs once:
    for (int i = 0; i < 20; ++i) store->SetInt("audio", i);
    int audioLines = 0;
    for (const engine::LogLine& line : engine::Log::Lines())
      audioLines += line.text.find("key \"audio\": write failed") != std::string::npos;
    _exit(lines == failures && audioLines <= 1 ? 0 : 5);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(IntegrityCheck(path), "ok");
  std::string error;
  auto store = SettingsStore::Open(path, &error);
  ASSERT_NE(store, nullptr) << error;
  for (int i = 0; i < 50; ++i) EXPECT_EQ(store->GetInt(Key(i)), i) << "stored before the disk filled up";
}

TEST(SettingsStoreCrashTest, TheGameSetsADamagedStoreAsideAndStartsWithDefaultsSayingSo) {
  ScratchDir dir("damaged");
  const std::string garbage(8192, 'z');
  const fs::path prefs = dir.Write("settings.db", garbage);
  const ProgramResult r = RunProgram(dir.path(), {"--headless", "--scene", "Test", "--frames", "5", "--prefs", prefs.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(ReadFile(prefs.string() + ".corrupt") == garbage) << "the damaged file is kept under a new name";
  int said = 0;
  for (const std::string& line : r.LogLines("warning"))
    said += line.find(prefs.string()) != std::string::npos && line.find("starting with default settings") != std::string::npos;
  EXPECT_EQ(said, 1) << r.err;
  EXPECT_TRUE(r.LogLines("error").empty()) << r.err;
  EXPECT_EQ(IntegrityCheck(prefs.string()), "ok") << "a fresh store took its place";
}

}  // namespace
}  // namespace skyreach::test
