#pragma once
// Persistent store of 32-bit integers under string keys, kept in one SQLite file.
//
// Every write commits durably before the call returns (WAL journal, synchronous=FULL), so a
// value survives the process being killed right after SetInt. A key is only ever a bound
// parameter of a prepared statement, never part of the SQL text. Reads tell an absent key
// (which the game reads as 0) apart from a read error, so a read-add-write never replaces a real
// balance with "0 + reward" after a failed read. Values written in this run stay visible to later
// reads in the run even when the disk write failed.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Log.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class SettingsStore {
 public:
  struct Options {
    int busyTimeoutMs = 2000;  // ms to wait for a lock held by another connection, >= 0
  };

  /// Opens (creating when missing) the store file at `path`. On failure returns nullptr and puts
  /// one line naming the file and the cause into `*error` (when given): the file cannot be
  /// opened, is not a database, is corrupt, is read-only, or holds a `prefs` table of another shape.
  static std::unique_ptr<SettingsStore> Open(const std::string& path, std::string* error);
  static std::unique_ptr<SettingsStore> Open(const std::string& path, const Options& options,
                                             std::string* error);
  /// Like Open, except that a file which is there but is no sound database (corrupt, or not a
  /// database at all) is set aside: renamed to "<path>.corrupt" (".corrupt-2", ... when that name
  /// is taken), with its -wal and -shm files, and a fresh, empty store is created in its place.
  /// `*setAside` (when given) receives the set-aside file's new name, or stays empty. Files that
  /// fail for other reasons (read-only, a folder, a missing folder) are left alone and fail as in Open.
  static std::unique_ptr<SettingsStore> OpenOrSetAside(const std::string& path, std::string* error,
                                                       std::string* setAside);
  /// A store that lives only for this run (the fallback when the file cannot be opened).
  static std::unique_ptr<SettingsStore> OpenInMemory();
  /// `<user data folder>/settings.db`: SDL's pref path for "Skyreach"/"Skyreach"
  /// (~/.local/share/Skyreach/Skyreach/settings.db on Linux). Empty when there is no such folder.
  static std::string DefaultPath();

  /// The process-wide store the game reads and writes (not owned; nullptr when none is set).
  static SettingsStore* Current();
  static void SetCurrent(SettingsStore* store);

  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  /// The stored value under `key`, or std::nullopt when the key is absent or could not be read.
  /// `*error` (when given) is set to true on a read error and to false otherwise. Stored values
  /// outside int32 are clamped into range.
  std::optional<int32_t> Read(std::string_view key, bool* error = nullptr);
  /// The value under `key`; 0 when absent or on a read error (the error is logged once).
  int32_t GetInt(std::string_view key);
  /// Stores `value` under `key` and commits. Returns false (logged once) when the write did not
  /// reach the disk; the value still reads back for the rest of the run.
  bool SetInt(std::string_view key, int32_t value);
  /// True when `key` holds a value (false when absent or on a read error).
  bool HasKey(std::string_view key);
  /// Adds `delta` to the value under `key` (absent counts as 0), saturating at INT32_MIN and
  /// INT32_MAX, in one transaction. On a read error nothing is written, one line is logged and
  /// false is returned. Also false when the write did not reach the disk (the sum then stays in
  /// memory for the run, as with SetInt).
  bool AddIntSaturating(std::string_view key, int64_t delta);
  /// Every key and value, sorted by key (for the state dump), including values of this run whose
  /// write failed. On a read error only the values known to this run are listed.
  std::vector<std::pair<std::string, int32_t>> All();

  const std::string& Path() const { return path_; }
  bool IsInMemory() const { return inMemory_; }

 private:
  enum class Lookup { Found, Absent, Failed };

  SettingsStore(sqlite3* db, std::string path, bool inMemory);
  // Open, also telling whether the failure means the file's content is damaged.
  static std::unique_ptr<SettingsStore> OpenChecked(const std::string& path, const Options& options,
                                                    std::string* error, bool* damaged);
  bool Prepare(std::string* error);
  Lookup ReadFromDisk(std::string_view key, int32_t* value, std::string* why);
  bool WriteToDisk(std::string_view key, int32_t value);
  bool Exec(const char* sql);
  // Logs `text` the first time this kind of problem happens for `key` in this store.
  void LogOnce(LogLevel level, std::string_view kind, std::string_view key, std::string_view text);
  std::string LastError() const;

  sqlite3* db_ = nullptr;
  std::string path_;
  bool inMemory_ = false;
  sqlite3_stmt* select_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* selectAll_ = nullptr;
  // Values known to this run: read from disk (nullopt = known absent) or written by this run.
  std::map<std::string, std::optional<int32_t>, std::less<>> cache_;
  // Keys whose latest write did not reach the disk: the cached value is the truth for this run.
  std::set<std::string, std::less<>> unsaved_;
  std::set<std::string, std::less<>> logged_;  // "operation key" pairs already reported
};

}  // namespace engine
