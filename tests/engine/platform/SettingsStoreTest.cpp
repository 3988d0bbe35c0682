/*
 * Checks SettingsStore against real SQLite files: what its calls return, what later stores on the
 * same file see, and how many log lines a failure leaves. The fixture gives each test a fresh
 * temporary folder and an emptied log. OpenStore opens the store on the fixture's path_, while
 * RawDb goes to the same file through plain SQLite to plant rows, hold the write lock or look at
 * what was stored. Several tests drop the first store and read through a new one, so a value
 * remembered only in memory cannot pass for a saved one.
 */
#include "engine/platform/SettingsStore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/Log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Counts lines rather than occurrences, so a line holding the needle twice adds one. The count
// covers everything logged since the last Log::Clear, which SetUp calls.
int CountLogLines(std::string_view needle) {
  int n = 0;
  for (const LogLine& line : Log::Lines())
    if (line.text.find(needle) != std::string::npos) ++n;
  return n;
}

// Binary mode keeps the bytes free of newline translation. A file that cannot be opened gives an
// empty string.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A second connection to the store file, as another program (or another run) would hold.
class RawDb {
 public:
  explicit RawDb(const std::string& path) { EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK); }
  ~RawDb() { sqlite3_close(db_); }
  // ASSERT_EQ returns from this helper only; the calling test carries on after a failed statement,
  // with the failure recorded.
  void Exec(const std::string& sql) {
    char* message = nullptr;
    ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
  }
  std::string Text(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    std::string out = "<none>";
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
      out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    // Finalizing a null statement is a no-op in SQLite, so a failed prepare needs no path of its
    // own.
    sqlite3_finalize(stmt);
    return out;
  }

 private:
  sqlite3* db_ = nullptr;
};

class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "skyreach-prefs-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so it needs a writable buffer, and the real folder
    // name is in pattern only after this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    path_ = dir_ + "/settings.db";
    Log::Clear();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Every call opens a separate store on the same file, which is how the tests stand in for a
  // second run of the game. A short timeout keeps tests that expect a blocked write from waiting
  // the full 2000 ms.
  std::unique_ptr<SettingsStore> OpenStore(int busyTimeoutMs = 2000) {
    std::string error;
    auto store = SettingsStore::Open(path_, SettingsStore::Options{busyTimeoutMs}, &error);
    EXPECT_NE(store, nullptr) << error;
    return store;
  }

  std::string dir_;
  std::string path_;
};

TEST_F(SettingsStoreTest, MissingKeyReadsZeroAndIsNotAnError) {
  auto store = OpenStore();
  // Starts as true so that a Read that never sets the flag fails the check below.
  bool error = true;
  EXPECT_EQ(store->Read("Coins", &error), std::nullopt);
  EXPECT_FALSE(error);
  EXPECT_EQ(store->GetInt("Coins"), 0);
  EXPECT_FALSE(store->HasKey("Coins"));
  EXPECT_EQ(CountLogLines("settings store"), 0);
}

TEST_F(SettingsStoreTest, WrittenValuesAreReadBackByANewStoreOnTheSameFile) {
  {
    auto store = OpenStore();
    EXPECT_TRUE(store->SetInt("Coins", 130));
    EXPECT_TRUE(store->SetInt("CurrentLevel", 3));
    EXPECT_TRUE(store->SetInt("audio", 1));
    EXPECT_TRUE(store->SetInt("audio", 0));  // overwrite, not a second row
    EXPECT_EQ(store->GetInt("audio"), 0);
  }
  auto reopened = OpenStore();
  EXPECT_EQ(reopened->GetInt("Coins"), 130);
  EXPECT_EQ(reopened->GetInt("CurrentLevel"), 3);
  // GetInt gives 0 for a stored 0 and for a missing key alike; HasKey is what tells them apart.
  EXPECT_TRUE(reopened->HasKey("audio"));
  EXPECT_EQ(reopened->GetInt("audio"), 0);
  using Row = std::pair<std::string, int32_t>;
  // This order is the byte order of the keys ('C' is 0x43, 'a' is 0x61) and also the order they
  // were first written, so the check does not tell those two rules apart.
  EXPECT_EQ(reopened->All(), (std::vector<Row>{{"Coins", 130}, {"CurrentLevel", 3}, {"audio", 0}}));
}

TEST_F(SettingsStoreTest, KeysHoldingQuotesOrSqlAreJustKeys) {
  // The last key needs its explicit length, 3 + 1 + 6 = 10, because construction from a plain
  // literal would stop at the NUL. The literal before "de" is split because d and e are hex digits
  // and would be taken into the \xb6 escape.
  const std::vector<std::string> keys = {
      "Robert'); DROP TABLE prefs;--",
      "\" OR 1=1 --",
      "x' , 99) ON CONFLICT DO NOTHING; --",
      "%_*",
      "",
      "key with spaces",
      "\xc3\x9cnic\xc3\xb6" "de",
      std::string("nul\0inside", 10),
  };
  {
    auto store = OpenStore();
    // Values start at 1, since a stored 0 would read the same as a key that was lost.
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_TRUE(store->SetInt(keys[i], static_cast<int32_t>(i + 1)));
  }
  auto reopened = OpenStore();
  for (size_t i = 0; i < keys.size(); ++i)
    EXPECT_EQ(reopened->GetInt(keys[i]), static_cast<int32_t>(i + 1)) << "key #" << i;
  EXPECT_EQ(reopened->All().size(), keys.size());
  EXPECT_EQ(reopened->GetInt("nul"), 0);  // the embedded NUL does not cut the key short
  RawDb raw(path_);
  EXPECT_EQ(raw.Text("SELECT count(*) FROM prefs"), std::to_string(keys.size()));
}

TEST_F(SettingsStoreTest, StoredValuesOutsideInt32AreClampedOnRead) {
  OpenStore();  // creates the table
  {
    RawDb raw(path_);
    raw.Exec("INSERT INTO prefs VALUES('big', 1000000000000), ('small', -1000000000000), ('edge', 2147483647)");
  }
  auto store = OpenStore();
  // SQLite integers are 64 bits wide, so the row holds 1000000000000 intact and the narrowing
  // happens on read. Plain truncation would give an unrelated number instead of the limit.
  EXPECT_EQ(store->GetInt("big"), INT32_MAX);
  EXPECT_EQ(store->GetInt("small"), INT32_MIN);
  EXPECT_EQ(store->GetInt("edge"), INT32_MAX);
  EXPECT_EQ(store->Read("big"), INT32_MAX);
}

TEST_F(SettingsStoreTest, AddIntSaturatingAddsAndStopsAtTheInt32Limits) {
  struct Case {
    std::optional<int32_t> start;
    int64_t delta;
    int32_t expected;
  };
  // The INT64_MAX row is the hard one: 7 + INT64_MAX overflows even 64-bit arithmetic, so widening
  // the operands to int64_t is not enough to reach INT32_MAX.
  const std::vector<Case> cases = {
      {std::nullopt, 100, 100},          // absent counts as 0
      {30, 100, 130},                    // mission reward on a balance
      {INT32_MAX - 5, 10, INT32_MAX},    // saturates instead of wrapping
      {INT32_MAX, 1, INT32_MAX},
      {INT32_MIN + 5, -10, INT32_MIN},
      {7, INT64_MAX, INT32_MAX},
      {7, INT64_MIN, INT32_MIN},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    // All cases share one file, so each gets its own key; otherwise the "absent" case could find a
    // value left by another.
    const std::string key = "Coins" + std::to_string(i);
    {
      auto store = OpenStore();
      if (cases[i].start) {
        ASSERT_TRUE(store->SetInt(key, *cases[i].start));
      }
      EXPECT_TRUE(store->AddIntSaturating(key, cases[i].delta)) << "case " << i;
      EXPECT_EQ(store->GetInt(key), cases[i].expected) << "case " << i;
    }
    EXPECT_EQ(OpenStore()->GetInt(key), cases[i].expected) << "case " << i << " after reopening";
  }
}

TEST_F(SettingsStoreTest, AddIntSaturatingSeesWhatAnotherRunWroteMeanwhile) {
  auto store = OpenStore();
  ASSERT_TRUE(store->SetInt("Coins", 30));
  OpenStore()->SetInt("Coins", 500);  // another run of the game pays out in between
  EXPECT_TRUE(store->AddIntSaturating("Coins", 100));
  // 500 + 100 = 600 shows the sum starts from the file. Starting from the 30 this store wrote
  // itself would give 130 and lose the other run's payout.
  EXPECT_EQ(OpenStore()->GetInt("Coins"), 600);
  EXPECT_EQ(store->GetInt("Coins"), 600);
}

TEST_F(SettingsStoreTest, ReadAddWriteSkipsTheWriteWhenTheStoredValueCannotBeRead) {
  OpenStore()->SetInt("Coins", 500);
  {
    RawDb raw(path_);  // damaged by another program: the balance is no longer an integer
    raw.Exec("UPDATE prefs SET value = 'lots' WHERE key = 'Coins'");
  }
  auto store = OpenStore();
  bool error = false;
  EXPECT_EQ(store->Read("Coins", &error), std::nullopt);
  EXPECT_TRUE(error);
  // The fallback is 0, the same as for a missing key. Adding to that 0 would overwrite the damaged
  // balance with 100, which is why the add below has to refuse.
  EXPECT_EQ(store->GetInt("Coins"), 0);
  EXPECT_EQ(CountLogLines("key \"Coins\": read failed"), 1);  // logged once, not per read

  EXPECT_FALSE(store->AddIntSaturating("Coins", 100));
  EXPECT_FALSE(store->AddIntSaturating("Coins", 100));
  EXPECT_EQ(CountLogLines("nothing was written"), 1);
  RawDb raw(path_);
  EXPECT_EQ(raw.Text("SELECT value FROM prefs WHERE key = 'Coins'"), "lots");
}

TEST_F(SettingsStoreTest, FilesThatCannotBeUsedFailToOpenNamingTheFileAndAreLeftAsTheyWere) {
  // A real store whose table page is then overwritten: the header is fine, the data is not.
  const std::string corrupt = dir_ + "/corrupt.db";
  {
    std::string error;
    auto store = SettingsStore::Open(corrupt, &error);
    ASSERT_NE(store, nullptr) << error;
    for (int i = 0; i < 50; ++i) store->SetInt("key" + std::to_string(i), i);
  }
  {
    // Opening for both reading and writing keeps the existing content; an output-only stream would
    // truncate the file and leave no valid header.
    std::fstream f(corrupt, std::ios::in | std::ios::out | std::ios::binary);
    // With SQLite's default page size of 4096 bytes this is the start of the second page, so the
    // first page with the file header stays intact.
    f.seekp(4096);
    const std::string junk(4096, '\xA5');
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  const std::string garbage = dir_ + "/garbage.db";
  std::ofstream(garbage) << std::string(8192, 'z');
  const std::string directory = dir_ + "/directory.db";
  fs::create_directory(directory);
  const std::string missingFolder = dir_ + "/no/such/folder/settings.db";

  for (const std::string& path : {corrupt, garbage, directory, missingFolder}) {
    // The directory and the missing folder have no bytes to compare, so before stays empty and
    // only the error is checked for them.
    const std::string before = fs::is_regular_file(path) ? ReadBytes(path) : std::string();
    std::string error;
    EXPECT_EQ(SettingsStore::Open(path, &error), nullptr) << path;
    EXPECT_NE(error.find(path), std::string::npos) << error;
    if (!before.empty()) {
      EXPECT_EQ(ReadBytes(path), before) << path << " was changed";
    }
  }
}

TEST_F(SettingsStoreTest, FailedWriteReportsFalseOnceAndKeepsTheValueForTheRun) {
  OpenStore()->SetInt("Coins", 30);
  auto store = OpenStore(/*busyTimeoutMs=*/50);
  {
    RawDb other(path_);  // another run holds the write lock
    // BEGIN IMMEDIATE takes the write lock at once but still lets other connections read, which
    // gives the "read fine, write blocked" state used below.
    other.Exec("BEGIN IMMEDIATE");
    other.Exec("INSERT INTO prefs VALUES('lock', 1)");

    EXPECT_FALSE(store->SetInt("audio", 7));
    EXPECT_EQ(store->GetInt("audio"), 7);
    EXPECT_FALSE(store->SetInt("audio", 8));
    EXPECT_EQ(store->GetInt("audio"), 8);
    EXPECT_EQ(CountLogLines("key \"audio\": write failed"), 1);

    EXPECT_FALSE(store->AddIntSaturating("Coins", 100));  // read fine, write blocked
    EXPECT_EQ(store->GetInt("Coins"), 130);
    // A new store must also open while the lock is held, and it sees the committed 30, not the 130
    // kept by the first store.
    EXPECT_EQ(OpenStore()->GetInt("Coins"), 30);
    other.Exec("ROLLBACK");
  }
  EXPECT_EQ(OpenStore()->GetInt("audio"), 0);  // the failed writes really did not land
  // Once the lock is gone, the run's own value is the base of the next read-add-write.
  EXPECT_TRUE(store->AddIntSaturating("Coins", 5));
  EXPECT_TRUE(store->SetInt("audio", 9));
  auto reopened = OpenStore();
  // 130 + 5 = 135. Starting again from the file's 30 would give 35 and drop the reward whose write
  // was blocked.
  EXPECT_EQ(reopened->GetInt("Coins"), 135);
  EXPECT_EQ(reopened->GetInt("audio"), 9);
}

TEST_F(SettingsStoreTest, WritesSurviveTheProcessBeingKilledRightAfterTheCallReturns) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string error;
    auto store = SettingsStore::Open(path_, &error);
    // The child leaves through _exit, so it never returns into the test runner or runs TearDown,
    // which would delete the folder the parent still needs. Status 3 means a store call failed, 4
    // that the kill did not take effect.
    if (!store || !store->SetInt("Coins", 4000) || !store->AddIntSaturating("Coins", 242) ||
        !store->SetInt("audio", 1))
      _exit(3);
    kill(getpid(), SIGKILL);  // no destructor, no close, no checkpoint
    _exit(4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
  ASSERT_EQ(WTERMSIG(status), SIGKILL);

  auto store = OpenStore();
  EXPECT_EQ(store->GetInt("Coins"), 4242);
  EXPECT_EQ(store->GetInt("audio"), 1);
}

TEST_F(SettingsStoreTest, InMemoryStoreWorksAndTheCurrentStoreClearsWhenDestroyed) {
  auto store = SettingsStore::OpenInMemory();
  ASSERT_NE(store, nullptr);
  EXPECT_TRUE(store->IsInMemory());
  EXPECT_EQ(store->GetInt("audio"), 0);
  EXPECT_TRUE(store->SetInt("audio", 1));
  EXPECT_TRUE(store->AddIntSaturating("Coins", 25));
  EXPECT_EQ(store->GetInt("audio"), 1);
  EXPECT_EQ(store->GetInt("Coins"), 25);

  SettingsStore::SetCurrent(store.get());
  EXPECT_EQ(SettingsStore::Current(), store.get());
  // SetCurrent was handed a bare pointer while the unique_ptr kept ownership, so destroying the
  // store has to reset Current or it would dangle.
  store.reset();
  EXPECT_EQ(SettingsStore::Current(), nullptr);
}

TEST_F(SettingsStoreTest, DefaultPathIsSettingsDbInTheUsersDataFolder) {
  const char* old = std::getenv("XDG_DATA_HOME");
  // Copied before setenv, because changing the environment may invalidate the pointer getenv
  // returned.
  const std::string saved = old ? old : "";
  setenv("XDG_DATA_HOME", dir_.c_str(), 1);
  const std::string path = SettingsStore::DefaultPath();
  // Restored before the checks, and unset again if it was unset before, since an empty variable is
  // not the same as an absent one.
  if (old) setenv("XDG_DATA_HOME", saved.c_str(), 1); else unsetenv("XDG_DATA_HOME");

  EXPECT_EQ(path, dir_ + "/Skyreach/Skyreach/settings.db");
  // Nothing in this test creates the folder, so DefaultPath must have done it. Open does not: a
  // path in a missing folder fails to open, as tested above.
  EXPECT_TRUE(fs::is_directory(dir_ + "/Skyreach/Skyreach"));
  std::string error;
  EXPECT_NE(SettingsStore::Open(path, &error), nullptr) << error;
}

}  // namespace
}  // namespace engine
