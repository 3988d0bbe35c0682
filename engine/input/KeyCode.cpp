/*
 * Converts between key names and KeyCode values. Both directions look up special keys in kNames
 * and compute letters, digits and F1 to F12 from their codes. KeyFromName ignores case and gives
 * None for an unknown name.
 */
#include "engine/input/KeyCode.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace engine {
namespace {
struct Named {
  const char* name;
  KeyCode key;
};
// Order matters to KeyName, which takes the first match: Return is listed twice and comes back as
// "return", while "enter" is understood only when reading.
const Named kNames[] = {
    {"backspace", KeyCode::Backspace}, {"tab", KeyCode::Tab}, {"return", KeyCode::Return}, {"enter", KeyCode::Return},
    {"escape", KeyCode::Escape}, {"space", KeyCode::Space}, {"delete", KeyCode::Delete},
    {"up", KeyCode::UpArrow}, {"down", KeyCode::DownArrow}, {"right", KeyCode::RightArrow}, {"left", KeyCode::LeftArrow},
    {"insert", KeyCode::Insert}, {"home", KeyCode::Home}, {"end", KeyCode::End},
    {"page up", KeyCode::PageUp}, {"page down", KeyCode::PageDown},
    {"right shift", KeyCode::RightShift}, {"left shift", KeyCode::LeftShift},
    {"right ctrl", KeyCode::RightControl}, {"left ctrl", KeyCode::LeftControl},
    {"right alt", KeyCode::RightAlt}, {"left alt", KeyCode::LeftAlt},
    {"mouse 0", KeyCode::Mouse0}, {"mouse 1", KeyCode::Mouse1}, {"mouse 2", KeyCode::Mouse2},
};
}  // namespace

KeyCode KeyFromName(const char* name) {
  if (!name || !*name) return KeyCode::None;
  std::string n(name);
  for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (n.size() == 1) {
    const char c = n[0];
    if (c >= 'a' && c <= 'z') return static_cast<KeyCode>(c);
    if (c >= '0' && c <= '9') return static_cast<KeyCode>(c);
  }
  if (n.size() >= 2 && n[0] == 'f') {
    // For "f5" atoi reads 5 and the result is F1 + 4. Without a number after the f it gives 0, and
    // the name goes on to the table.
    const int f = std::atoi(n.c_str() + 1);
    if (f >= 1 && f <= 12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + f - 1);
  }
  for (const Named& k : kNames)
    if (n == k.name) return k.key;
  return KeyCode::None;
}

const char* KeyName(KeyCode key) {
  for (const Named& k : kNames)
    if (k.key == key) return k.name;
  // Text returned from this buffer lasts until a later KeyName call on the same thread overwrites
  // it, so copy it to keep it. Eight bytes hold the longest result, "f12", with its terminator.
  static thread_local char buf[8];
  const int v = static_cast<int>(key);
  if ((v >= 'a' && v <= 'z') || (v >= '0' && v <= '9')) {
    buf[0] = static_cast<char>(v);
    buf[1] = 0;
    return buf;
  }
  if (v >= static_cast<int>(KeyCode::F1) && v <= static_cast<int>(KeyCode::F12)) {
    std::snprintf(buf, sizeof buf, "f%d", v - static_cast<int>(KeyCode::F1) + 1);
    return buf;
  }
  return "none";
}

}  // namespace engine
