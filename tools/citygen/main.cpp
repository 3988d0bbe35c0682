// citygen: builds the city scene and its street graph from the compact description.
//
//   citygen [--description content/city/city.json] [--out content/generated]
//           [--seed N] [--emit auto|none|all|colliders,renderers,navigation,wayNetwork] [--quiet]
//
// "--emit auto" (the default) writes the components of every engine module the skyreach program
// registers, so the scene loads in the program built next to this tool.

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "Game.h"
#include "tools/citygen/CityDescription.h"
#include "tools/citygen/CityOutput.h"
#include "tools/citygen/ComponentAdapters.h"

namespace {
// Goes to stdout for --help and to stderr after a bad argument. The family names are plain text
// here, so a change to the adapters' table has to be repeated by hand.
const char* kUsage =
    "usage: citygen [--description FILE] [--out DIR] [--seed N] [--emit auto|none|all|LIST] [--quiet]\n"
    "  --description  the city description (default: <content>/city/city.json)\n"
    "  --out          folder of the generated files (default: <content>/generated)\n"
    "  --seed         replaces the description's seed\n"
    "  --emit         component families to write: auto (what the engine registers), none, all, or a\n"
    "                 comma list of colliders, renderers, navigation, wayNetwork\n";
}  // namespace

// Returns 0 on success or after --help, and 2 for every error handled here. All arguments are
// parsed before the description is loaded.
int main(int argc, char** argv) {
  const auto started = std::chrono::steady_clock::now();
  std::string description = std::string(SKYREACH_CONTENT_DIR) + "/city/city.json";
  std::string outDir = std::string(SKYREACH_CONTENT_DIR) + "/generated";
  std::string emitText = "auto";
  std::string seedText;
  bool quiet = false;
  for (int k = 1; k < argc; ++k) {
    const std::string a = argv[k];
    // Takes the next argument as it stands and moves `k` past it, even if it looks like an option:
    // "--seed --quiet" makes "--quiet" the seed text. If an option is repeated, the last value
    // wins.
    auto value = [&](std::string& into) {
      if (k + 1 >= argc) {
        std::fprintf(stderr, "citygen: %s needs a value\n%s", a.c_str(), kUsage);
        return false;
      }
      into = argv[++k];
      return true;
    };
    if (a == "--description") {
      if (!value(description)) return 2;
    } else if (a == "--out") {
      if (!value(outDir)) return 2;
    } else if (a == "--emit") {
      if (!value(emitText)) return 2;
    } else if (a == "--seed") {
      // Kept as text until the description is loaded, because it replaces the seed found there;
      // empty text means no replacement.
      if (!value(seedText)) return 2;
    } else if (a == "--quiet") {
      quiet = true;
    } else if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else {
      std::fprintf(stderr, "citygen: unknown argument '%s'\n%s", a.c_str(), kUsage);
      return 2;
    }
  }

  citygen::EmitOptions emit;
  std::vector<std::string> notes;
  if (emitText == "auto") {
    // Must come before FromRegistry, which switches off families whose types it does not find. An
    // explicit list skips the registry, so it can ask for families the engine has not registered,
    // and `notes` stays empty.
    skyreach::RegisterAllTypes();
    emit = citygen::EmitOptions::FromRegistry(&notes);
  } else {
    std::string error;
    if (!citygen::EmitOptions::Parse(emitText, emit, &error)) {
      std::fprintf(stderr, "citygen: --emit: %s\n", error.c_str());
      return 2;
    }
  }

  try {
    citygen::CityDescription d = citygen::LoadCityDescription(description);
    if (!seedText.empty()) {
      try {
        size_t used = 0;
        const unsigned long v = std::stoul(seedText, &used);
        // std::stoul stops at the first character that is not a digit, so comparing `used` rejects
        // "12abc". The upper limit matters where unsigned long has 64 bits. The throw lands in the
        // catch just below, so all bad seeds share one message.
        if (used != seedText.size() || v > 0xFFFFFFFFul) throw std::out_of_range("seed");
        d.seed = static_cast<uint32_t>(v);
      } catch (const std::exception&) {
        std::fprintf(stderr, "citygen: --seed: expected an integer 0..4294967295, got '%s'\n", seedText.c_str());
        return 2;
      }
    }
    // The whole city is generated before WriteCityOutput is called, so an exception during
    // generation leaves that call out.
    const citygen::CityOutput out = citygen::GenerateCity(d, emit);
    citygen::WriteCityOutput(out, d, outDir);
    if (!quiet) {
      // Covers the run from the start of main, including loading and writing, not just generation.
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
      const citygen::StreetGraph& g = out.model.graph;
      size_t lights = 0;
      for (const auto& j : g.junctions) lights += j.lights.size();
      std::printf("citygen: %s (seed %u): %zu entities, %zu boxes, %zu markers; street graph %zu junctions, %zu paths, "
                  "%zu nodes, %zu traffic lights; components: %s; %.0f ms\n",
                  d.name.c_str(), d.seed, out.entityCount, out.model.boxes.size(), out.model.markers.size(),
                  g.junctions.size(), g.paths.size(), g.nodes.size(), lights, emit.ToString().c_str(), ms);
      // Shows which families auto mode left out and why; --quiet hides this along with the
      // summary.
      for (const std::string& n : notes) std::printf("citygen: %s\n", n.c_str());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "citygen: %s\n", e.what());
    return 2;
  }
  return 0;
}
