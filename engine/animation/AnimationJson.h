/*
 * Reads typed values out of JSON objects and turns each mistake into a DataError that starts with
 * the caller's `where` text. A loader first checks that it has an object, then refuses unknown
 * keys, then reads the values one by one. For optional values a missing key and an explicit null
 * mean the same, but a present value of the wrong type is an error and never falls back.
 */
#pragma once
// Small readers for the animation data files: each failure names where in the file it happened.

#include <initializer_list>
#include <stdexcept>
#include <string>

#include "engine/core/Reflect.h"

namespace engine::animjson {

/// A data file is wrong; the message names the file and the element.
class DataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Being noreturn, it lets the readers below use the value right after a failed check's `if`, with
// no else branch.
[[noreturn]] inline void Fail(const std::string& where, const std::string& what) { throw DataError(where + ": " + what); }

inline void RequireObject(const Json& j, const std::string& where) {
  if (!j.is_object()) Fail(where, "expected an object");
}

/// Refuses keys outside `allowed` (typos would otherwise be ignored silently); "comment" is free.
inline void OnlyKeys(const Json& obj, std::initializer_list<const char*> allowed, const std::string& where) {
  // Expects an object, so RequireObject goes first. The message lists the allowed keys, which
  // makes a typo easy to correct.
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    if (it.key() == "comment") continue;
    bool ok = false;
    for (const char* a : allowed) ok = ok || it.key() == a;
    if (!ok) {
      std::string list;
      for (const char* a : allowed) list += std::string(list.empty() ? "" : ", ") + a;
      Fail(where, "unknown key '" + it.key() + "' (known: " + list + ")");
    }
  }
}

inline float Number(const Json& obj, const char* key, float fallback, const std::string& where) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return fallback;
  if (!it->is_number()) Fail(where, std::string("'") + key + "' must be a number");
  // Checked before the conversion: 1e300 is a valid JSON number but too large for a float.
  if (!detail::NumberFits<float>(*it)) Fail(where, std::string("'") + key + "' is out of range: " + it->dump());
  return it->get<float>();
}

inline bool Bool(const Json& obj, const char* key, bool fallback, const std::string& where) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return fallback;
  // Nothing is converted: 0, 1 and "true" are refused.
  if (!it->is_boolean()) Fail(where, std::string("'") + key + "' must be true or false");
  return it->get<bool>();
}

inline std::string String(const Json& obj, const char* key, const std::string& fallback, const std::string& where) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return fallback;
  if (!it->is_string()) Fail(where, std::string("'") + key + "' must be a string");
  // An empty string in the file is returned as it is; only RequiredString refuses one.
  return it->get<std::string>();
}

inline std::string RequiredString(const Json& obj, const char* key, const std::string& where) {
  auto it = obj.find(key);
  // The test for a missing key comes first because the later ones dereference the iterator.
  // Missing, null, wrong type and empty share one message.
  if (it == obj.end() || !it->is_string() || it->get<std::string>().empty())
    Fail(where, std::string("'") + key + "' (a non-empty string) is required");
  return it->get<std::string>();
}

inline const Json* Array(const Json& obj, const char* key, const std::string& where) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return nullptr;
  if (!it->is_array()) Fail(where, std::string("'") + key + "' must be a list");
  // Points into `obj`, so it is usable only while that object lives unchanged. An empty list gives
  // a valid pointer, unlike a missing one.
  return &*it;
}

}  // namespace engine::animjson
