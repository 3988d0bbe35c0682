/*
 * Filters log lines by level, stamps them with a frame number, stores them in memory and echoes
 * them to stderr. All settings and lines live in one function-local state, built on first use, so
 * logging works during static initialisation too.
 */
#include "engine/core/Log.h"

#include <cstdio>

namespace engine {
namespace {
struct LogState {
  LogLevel minLevel = LogLevel::Info;
  LogLevel echoLevel = LogLevel::Info;
  std::vector<LogLine> lines;
  std::function<int()> frameSource;
};
LogState& State() {
  static LogState state;
  return state;
}
}  // namespace

void Log::Write(LogLevel level, std::string_view text) {
  LogState& s = State();
  if (level < s.minLevel) return;
  const int frame = s.frameSource ? s.frameSource() : 0;
  // At 5000 lines the oldest 500 go at once, leaving 4500 before the push. Trimming in batches
  // avoids shifting the whole vector on every write.
  if (s.lines.size() >= Capacity()) s.lines.erase(s.lines.begin(), s.lines.begin() + static_cast<long>(Capacity() / 10));
  s.lines.push_back(LogLine{level, std::string(text), frame});
  if (level >= s.echoLevel) {
    // The explicit length is needed because a string_view may lack a terminating null.
    std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(text.size()), text.data());
  }
}

void Log::SetMinLevel(LogLevel level) { State().minLevel = level; }
void Log::SetEchoLevel(LogLevel level) { State().echoLevel = level; }
const std::vector<LogLine>& Log::Lines() { return State().lines; }
void Log::Clear() { State().lines.clear(); }
bool Log::Contains(std::string_view needle) {
  for (const LogLine& line : State().lines)
    if (line.text.find(needle) != std::string::npos) return true;
  return false;
}
const char* Log::LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "info";
}
void Log::SetFrameSource(std::function<int()> source) { State().frameSource = std::move(source); }

}  // namespace engine
