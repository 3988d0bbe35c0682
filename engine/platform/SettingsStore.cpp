/*
 * Stores int32 settings by text key in an SQLite table, with a memory cache in front. Opening
 * checks the file before changing it, then sets the journal mode, creates the table and prepares
 * three statements that are reused until the store closes. Reads fill the cache, including for
 * absent keys; writes go to the cache and the disk, and a key whose write failed is marked unsaved
 * so that this run keeps using its own value. Failures are logged once per kind and key.
 */
#include "engine/platform/SettingsStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <limits>

#include "engine/core/Log.h"
#include "engine/platform/Application.h"

namespace engine {
namespace {

// Not owned: whoever holds the store keeps it alive, and the destructor clears this pointer if it
// still refers to that store.
SettingsStore* g_current = nullptr;

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL)";
constexpr const char* kSelect = "SELECT value FROM prefs WHERE key = ?1";
// The key is the primary key, so a second insert for it would fail; the conflict clause turns it
// into an update, with excluded.value being the value that was to be inserted.
constexpr const char* kUpsert =
    "INSERT INTO prefs(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value";
constexpr const char* kSelectAll = "SELECT key, value FROM prefs ORDER BY key";

// Values outside the range stick to its ends: 3000000000 becomes 2147483647.
int32_t ClampToInt32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// Runs a statement that returns one text row (a PRAGMA) and gives that text.
bool QueryText(sqlite3* db, const char* sql, std::string* out) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) return false;
  const int rc = sqlite3_step(stmt);
  bool ok = rc == SQLITE_ROW || rc == SQLITE_DONE;
  if (rc == SQLITE_ROW) {
    // SQLite owns this text and drops it at finalize, so it is copied out first.
    const unsigned char* text = sqlite3_column_text(stmt, 0);
    *out = text ? reinterpret_cast<const char*>(text) : "";
  }
  // Finalize repeats the error of a failed step, so a failure that came after the prepare is
  // caught here too.
  if (sqlite3_finalize(stmt) != SQLITE_OK) ok = false;
  return ok;
}

// Resets a statement after use so that it holds no read lock between calls.
struct StatementReset {
  sqlite3_stmt* stmt;
  ~StatementReset() {
    sqlite3_reset(stmt);
    // A reset alone keeps the bound values; clearing them stops one call's key from carrying over
    // into the next.
    sqlite3_clear_bindings(stmt);
  }
};

}  // namespace

std::unique_ptr<SettingsStore> SettingsStore::Open(const std::string& path, std::string* error) {
  return Open(path, Options{}, error);
}

std::unique_ptr<SettingsStore> SettingsStore::Open(const std::string& path, const Options& options,
                                                   std::string* error) {
  bool damaged = false;
  return OpenChecked(path, options, error, &damaged);
}

// Moves the file away only when OpenChecked reports damage, then opens a fresh store at the same
// path. If that second open fails, the result is null although the old file has moved, and
// setAside still tells where it went.
std::unique_ptr<SettingsStore> SettingsStore::OpenOrSetAside(const std::string& path, std::string* error,
                                                             std::string* setAside) {
  if (setAside) setAside->clear();
  bool damaged = false;
  std::string why;
  if (auto store = OpenChecked(path, Options{}, &why, &damaged)) return store;
  // A lock, a missing permission or a read-only file says nothing against the contents, so the
  // file stays in place and the caller gets the reason.
  if (!damaged) {
    if (error) *error = why;
    return nullptr;
  }
  // Keep the damaged file for inspection under a name no other set-aside file has.
  std::error_code ec;
  std::string target = path + ".corrupt";
  // If ".corrupt" and ".corrupt-2" exist, the loop moves on to ".corrupt-3" and stops there
  // because that name is free.
  for (int n = 2; std::filesystem::exists(target, ec) && n < 1000; ++n) target = path + ".corrupt-" + std::to_string(n);
  std::filesystem::rename(path, target, ec);
  if (ec) {
    if (error) *error = why + "; setting it aside as \"" + target + "\" failed: " + ec.message();
    return nullptr;
  }
  // A journal left beside the damaged file belongs to it: a fresh file must not replay it.
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    // SQLite finds these files by adding the suffix to the database name, so renaming them the
    // same way keeps them paired with the damaged file.
    std::error_code ignored;
    if (std::filesystem::exists(path + suffix, ignored)) std::filesystem::rename(path + suffix, target + suffix, ignored);
  }
  if (setAside) *setAside = target;
  auto store = OpenChecked(path, Options{}, error, &damaged);
  if (store)
    Log::Warning(why + "; set aside as \"" + target + "\", starting with default settings");
  return store;
}

std::unique_ptr<SettingsStore> SettingsStore::OpenChecked(const std::string& path, const Options& options,
                                                          std::string* error, bool* damaged) {
  *damaged = false;
  sqlite3* handle = nullptr;  // for the failure's classification below
  // Used as "return fail(...)", so it runs before the local store is destroyed and the handle it
  // asks for the error code is still open.
  auto fail = [&](const std::string& why) -> std::unique_ptr<SettingsStore> {
    if (error) *error = "settings store \"" + path + "\": " + why;
    if (handle) {
      // With extended codes on, the low byte holds the primary code: 267 (SQLITE_CORRUPT_VTAB) &
      // 0xff is 11, SQLITE_CORRUPT.
      const int code = sqlite3_errcode(handle) & 0xff;
      if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) *damaged = true;
    }
    return nullptr;
  };
  if (path.empty()) return fail("no file name given");

  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually hands out a handle even when opening fails. The message belongs to it, so it
    // is copied before the close; the handle is null when memory ran out.
    std::string why = std::string("cannot open: ") + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_close(db);
    return fail(why);
  }
  // From here on the store owns the handle and closes it on every path.
  std::unique_ptr<SettingsStore> store(new SettingsStore(db, path, false));
  handle = db;
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, std::max(0, options.busyTimeoutMs));
  // SQLite may fall back to a read-only open when the file cannot be written, and reports success;
  // without this test the problem would first appear at a write.
  if (sqlite3_db_readonly(db, "main") == 1) return fail("the file is read-only");

  // Checked before anything is written (the switch to WAL rewrites the header), so a damaged
  // file is left exactly as it was.
  std::string check;
  if (!QueryText(db, "PRAGMA quick_check", &check)) return fail(store->LastError());
  if (check != "ok") {
    *damaged = true;
    return fail("the database is corrupt (" + check + ")");
  }

  std::string mode;
  if (!QueryText(db, "PRAGMA journal_mode=WAL", &mode)) return fail(store->LastError());
  if (mode != "wal") {
    // Some file systems cannot share the WAL index; a rollback journal with FULL sync is still durable.
    Log::Warning("settings store \"" + path + "\": journal mode is " + mode + ", not wal");
  }
  if (!store->Exec("PRAGMA synchronous=FULL")) return fail(store->LastError());

  // An existing prefs table is left as it is, whatever its columns. Prepare then fails if key or
  // value is missing.
  if (!store->Exec(kCreateTable)) return fail(store->LastError());
  std::string why;
  if (!store->Prepare(&why)) return fail("the prefs table has an unexpected shape: " + why);
  return store;
}

// Needs no file check or journal setup, since the contents vanish when the handle closes.
std::unique_ptr<SettingsStore> SettingsStore::OpenInMemory() {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    Log::Error(std::string("settings store (in memory): cannot open: ") + (db ? sqlite3_errmsg(db) : "out of memory"));
    sqlite3_close(db);
    return nullptr;
  }
  std::unique_ptr<SettingsStore> store(new SettingsStore(db, ":memory:", true));
  std::string why;
  if (!store->Exec(kCreateTable) || !store->Prepare(&why)) {
    Log::Error("settings store (in memory): " + store->LastError());
    return nullptr;
  }
  return store;
}

std::string SettingsStore::DefaultPath() {
  const std::string folder = Application::persistentDataPath();
  // An empty folder gives an empty path, which OpenChecked refuses, instead of "/settings.db" in
  // the root directory.
  return folder.empty() ? std::string() : folder + "/settings.db";
}

SettingsStore* SettingsStore::Current() { return g_current; }
void SettingsStore::SetCurrent(SettingsStore* store) { g_current = store; }

SettingsStore::SettingsStore(sqlite3* db, std::string path, bool inMemory)
    : db_(db), path_(std::move(path)), inMemory_(inMemory) {}

SettingsStore::~SettingsStore() {
  if (g_current == this) g_current = nullptr;
  // Statements go first: sqlite3_close refuses to close a connection that still has some.
  // Finalizing null does nothing, so a store whose Prepare stopped halfway is cleaned up here as
  // well.
  sqlite3_finalize(select_);
  sqlite3_finalize(upsert_);
  sqlite3_finalize(selectAll_);
  sqlite3_close(db_);
}

bool SettingsStore::Prepare(std::string* error) {
  for (auto [sql, stmt] : {std::pair{kSelect, &select_}, std::pair{kUpsert, &upsert_},
                           std::pair{kSelectAll, &selectAll_}}) {
    // The persistent flag tells SQLite that these statements will be kept and reused for long.
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr) != SQLITE_OK) {
      *error = LastError();
      return false;
    }
  }
  return true;
}

std::optional<int32_t> SettingsStore::Read(std::string_view key, bool* error) {
  if (error) *error = false;
  // A cached empty value means "known to be absent" and also skips the disk. A key once read
  // therefore does not show later writes by another run until AddIntSaturating rereads it.
  if (auto it = cache_.find(key); it != cache_.end()) return it->second;
  int32_t value = 0;
  std::string why;
  switch (ReadFromDisk(key, &value, &why)) {
    case Lookup::Found:
      cache_.emplace(std::string(key), value);
      return value;
    case Lookup::Absent:
      cache_.emplace(std::string(key), std::nullopt);
      return std::nullopt;
    case Lookup::Failed:
      break;
  }
  // Not cached: the next read tries the disk again (a lock held by another run is transient).
  LogOnce(LogLevel::Error, "read", key, "read failed: " + why);
  if (error) *error = true;
  return std::nullopt;
}

// Gives 0 for an absent key and for a failed read alike; the error flag of Read tells them apart.
int32_t SettingsStore::GetInt(std::string_view key) { return Read(key).value_or(0); }

bool SettingsStore::HasKey(std::string_view key) { return Read(key).has_value(); }

bool SettingsStore::SetInt(std::string_view key, int32_t value) {
  // Cached before the write, so that this run sees the new value even if the disk refuses it.
  cache_.insert_or_assign(std::string(key), value);
  if (WriteToDisk(key, value)) {
    // An earlier write of this key may have failed. Now that the disk is current, AddIntSaturating
    // may take its base from there again.
    if (auto it = unsaved_.find(key); it != unsaved_.end()) unsaved_.erase(it);
    return true;
  }
  unsaved_.emplace(key);
  LogOnce(LogLevel::Error, "write", key, "write failed: " + LastError() + "; the value is kept for this run only");
  return false;
}

// Adds to the stored value and stops at the int32 limits: 2147483640 plus 10 gives 2147483647.
// Without the lock it still computes the sum and keeps it for this run, but returns false.
bool SettingsStore::AddIntSaturating(std::string_view key, int64_t delta) {
  // The read and the write share one write transaction, so another run cannot slip a write of its
  // own between them.
  const bool locked = Exec("BEGIN IMMEDIATE");
  const std::string lockError = locked ? std::string() : LastError();

  int32_t base = 0;
  // If SetInt(5) failed over a stored 3, adding 2 must give 7, not 5.
  if (unsaved_.count(key) != 0) {
    base = cache_.find(key)->second.value_or(0);  // this run's value is newer than the disk's
  } else {
    int32_t stored = 0;
    std::string why;
    // Goes past the cache on purpose, because another run may have changed the value since it was
    // cached.
    const Lookup lookup = ReadFromDisk(key, &stored, &why);
    if (lookup == Lookup::Failed) {
      // Leaves the cache untouched too. Going on with a base of 0 would replace a value that
      // merely could not be read.
      if (locked) Exec("ROLLBACK");
      LogOnce(LogLevel::Error, "add", key, "read-add-write skipped, the read failed (" + why + "); nothing was written");
      return false;
    }
    if (lookup == Lookup::Found) base = stored;
  }
  // Any delta beyond +-2^32 saturates the same way, and the clamp keeps the sum from overflowing.
  const int64_t step = std::clamp<int64_t>(delta, -(int64_t{1} << 32), int64_t{1} << 32);
  // The int32 range spans 2^32 - 1, so a step of 2^32 reaches the far end from any base:
  // -2147483648 + 4294967296 is 2147483648, clamped to 2147483647.
  const int32_t sum = ClampToInt32(int64_t{base} + step);
  cache_.insert_or_assign(std::string(key), sum);

  bool saved = false;
  std::string why = lockError;
  if (locked) {
    saved = WriteToDisk(key, sum) && Exec("COMMIT");
    if (!saved) {
      // Read before the rollback, which would replace the message. The rollback also ends a
      // transaction that a failed COMMIT left open, so the next BEGIN can succeed.
      why = LastError();
      Exec("ROLLBACK");
    }
  }
  if (saved) {
    if (auto it = unsaved_.find(key); it != unsaved_.end()) unsaved_.erase(it);
    return true;
  }
  unsaved_.emplace(key);
  LogOnce(LogLevel::Error, "write", key, "write failed: " + why + "; the value is kept for this run only");
  return false;
}

// Starts from the rows on disk and lays this run's cached values over them, so unsaved values
// appear as well. The map keeps the result sorted by key and free of duplicates.
std::vector<std::pair<std::string, int32_t>> SettingsStore::All() {
  std::map<std::string, int32_t, std::less<>> merged;
  {
    StatementReset reset{selectAll_};
    int rc;
    while ((rc = sqlite3_step(selectAll_)) == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(selectAll_, 0);
      // Asked for after the text, so it counts the bytes of that same text; building the key from
      // this length keeps any embedded zero byte.
      const int bytes = sqlite3_column_bytes(selectAll_, 0);
      std::string key(text ? reinterpret_cast<const char*>(text) : "", static_cast<size_t>(bytes));
      // Rows holding another type are left out, in line with ReadFromDisk, which refuses them.
      if (sqlite3_column_type(selectAll_, 1) == SQLITE_INTEGER)
        merged[std::move(key)] = ClampToInt32(sqlite3_column_int64(selectAll_, 1));
    }
    if (rc != SQLITE_DONE) {
      LogOnce(LogLevel::Error, "list", "", "listing failed: " + LastError() + "; listing only the values known to this run");
      // Drops the rows read before the error, so a partial listing does not pass for the stored
      // state.
      merged.clear();
    }
  }
  for (const auto& [key, value] : cache_)
    if (value) merged[key] = *value;
  return {merged.begin(), merged.end()};
}

// Keeps "no such row" apart from "could not read", since callers cache the first and must not
// treat the second as 0.
SettingsStore::Lookup SettingsStore::ReadFromDisk(std::string_view key, int32_t* value, std::string* why) {
  StatementReset reset{select_};
  // The key is a view without a terminating zero, hence the explicit length; SQLITE_TRANSIENT
  // makes SQLite take its own copy.
  if (sqlite3_bind_text(select_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT) != SQLITE_OK) {
    *why = LastError();
    return Lookup::Failed;
  }
  const int rc = sqlite3_step(select_);
  if (rc == SQLITE_DONE) return Lookup::Absent;
  if (rc != SQLITE_ROW) {
    *why = LastError();
    return Lookup::Failed;
  }
  // SQLite's column type is a preference, so text can sit in an INTEGER column. Reporting failure
  // keeps AddIntSaturating from overwriting it.
  if (sqlite3_column_type(select_, 0) != SQLITE_INTEGER) {
    *why = "the stored value is not an integer";
    return Lookup::Failed;
  }
  const int64_t stored = sqlite3_column_int64(select_, 0);
  *value = ClampToInt32(stored);
  if (*value != stored) LogOnce(LogLevel::Warning, "range", key,
                                "stored value " + std::to_string(stored) + " is outside int32, read as " + std::to_string(*value));
  return Lookup::Found;
}

// Commits by itself when called from SetInt; inside AddIntSaturating it belongs to the open
// transaction and lasts only once COMMIT succeeds.
bool SettingsStore::WriteToDisk(std::string_view key, int32_t value) {
  StatementReset reset{upsert_};
  if (sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT) != SQLITE_OK ||
      sqlite3_bind_int64(upsert_, 2, value) != SQLITE_OK)
    return false;
  return sqlite3_step(upsert_) == SQLITE_DONE;
}

bool SettingsStore::Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

void SettingsStore::LogOnce(LogLevel level, std::string_view kind, std::string_view key, std::string_view text) {
  // The kind is part of the id, so a read and a write failure of one key are each logged once.
  // Later successes do not clear the entry.
  std::string id = std::string(kind) + '\n' + std::string(key);
  if (!logged_.insert(std::move(id)).second) return;
  std::string line = "settings store \"" + path_ + "\"";
  if (!key.empty()) line += ", key \"" + std::string(key) + "\"";
  line += ": " + std::string(text);
  Log::Write(level, line);
}

// Describes the connection's latest SQLite call, so fetch it before making another one.
std::string SettingsStore::LastError() const { return sqlite3_errmsg(db_); }

}  // namespace engine
