/*
 * Parses the arguments in order, then lists the catalogue, writes the sounds, or does both.
 * Listing comes first, and writing starts only when a folder was given. Exceptions from rendering
 * or writing become a message on the error stream and exit code 1.
 */
#include "tools/soundgen/SoundgenCommand.h"

#include <exception>

#include "tools/soundgen/SoundCatalogue.h"
#include "tools/soundgen/SoundWriter.h"

namespace soundgen {

namespace {
constexpr const char* kUsage =
    "usage: soundgen --out DIR   synthesize every sound into DIR/<name>.wav and DIR/manifest.json\n"
    "       soundgen --list      list the sounds (name, loop or once)\n";
}  // namespace

int SoundgenCommand::Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string folder;
  bool list = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // With --out last there is no folder to take, so it falls through to the error branch, which
    // words its message for that case.
    if (args[i] == "--out" && i + 1 < args.size()) {
      folder = args[++i];
    } else if (args[i] == "--list") {
      list = true;
    } else if (args[i] == "--help" || args[i] == "-h") {
      out << kUsage;
      return 0;
    } else {
      err << "soundgen: " << (args[i] == "--out" ? "--out needs a folder" : "unknown argument '" + args[i] + "'")
          << "\n" << kUsage;
      return 2;
    }
  }
  if (list) {
    for (const SoundRecipe& r : SoundCatalogue::All()) out << r.name << (r.loop ? " loop\n" : " once\n");
    // With --out given as well, carry on and write the sounds.
    if (folder.empty()) return 0;
  }
  if (folder.empty()) {
    err << "soundgen: nothing to do\n" << kUsage;
    return 2;
  }
  try {
    const auto written = SoundWriter(folder).WriteAll();
    out << "soundgen: " << written.size() << " sounds in " << folder << "\n";
    return 0;
  } catch (const std::exception& e) {
    err << "soundgen: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace soundgen
