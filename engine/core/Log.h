#pragma once
// Engine log: levelled lines kept in memory (for the dump) and written to stderr.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel : int { Debug = 0, Info = 1, Warning = 2, Error = 3 };

/// One line of the log, as kept for the dump.
struct LogLine {
  LogLevel level = LogLevel::Info;
  std::string text;
  int frame = 0;  // frame count when the line was written
};

class Log {
 public:
  static void Debug(std::string_view text) { Write(LogLevel::Debug, text); }
  static void Info(std::string_view text) { Write(LogLevel::Info, text); }
  static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
  static void Error(std::string_view text) { Write(LogLevel::Error, text); }
  static void Write(LogLevel level, std::string_view text);

  /// Lines below this level are dropped entirely (default Info).
  static void SetMinLevel(LogLevel level);
  /// Lines at or above this level are echoed to stderr (default Info; tests raise it).
  static void SetEchoLevel(LogLevel level);
  /// The most recent lines (at most `Capacity()`), oldest first.
  static const std::vector<LogLine>& Lines();
  static size_t Capacity() { return 5000; }
  static void Clear();
  /// True when a line containing `needle` was logged since the last Clear().
  static bool Contains(std::string_view needle);
  static const char* LevelName(LogLevel level);
  /// Frame stamp source; the engine points this at its frame counter.
  static void SetFrameSource(std::function<int()> source);
};

}  // namespace engine
