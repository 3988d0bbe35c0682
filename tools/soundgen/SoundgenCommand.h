#pragma once
// The soundgen command line:
//   soundgen --out DIR   write every sound and manifest.json into DIR
//   soundgen --list      print the sound names with their loop flags
//   soundgen --help

#include <ostream>
#include <string>
#include <vector>

namespace soundgen {

class SoundgenCommand {
 public:
  /// Runs with the arguments after the program name. Returns the exit code: 0 done,
  /// 1 failed to write, 2 bad arguments (with the usage on `err`).
  static int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
};

}  // namespace soundgen
