#pragma once
// The shared clips of content/animation/clips.json ({ "clips": [ ... ] }), read on first use.
// Controllers name clips from here unless they define a clip of the same name themselves.

#include <memory>
#include <string>
#include <string_view>

#include "engine/animation/AnimationClip.h"

namespace engine {

class ClipLibrary {
 public:
  /// The shared clip with this name, or null. A broken library file is logged once (as an error
  /// naming the file and element) and then reads as empty.
  static std::shared_ptr<const AnimationClip> Find(std::string_view name);
  /// Reads the file again on the next Find (after the content root changed, or in tests).
  static void Reload();
  /// Parses a library document ({ "clips": [...] }); throws animjson::DataError.
  static std::vector<std::shared_ptr<const AnimationClip>> Parse(const Json& doc, const std::string& fileLabel);
};

}  // namespace engine
