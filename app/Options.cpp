/*
 * Turns the argument list into an Options value in one left-to-right pass, or stops at the first
 * bad argument with nullopt and a message in `error`. Options that take a value read it from the
 * next argument through one shared lambda, and numeric text goes through ParseNumber before its
 * range check. Options that exclude each other are compared only after the pass, so their order on
 * the command line does not matter.
 */
#include "Options.h"

#include <charconv>
#include <cmath>

#include "game/traffic/AIContoller.h"

namespace skyreach {
namespace {
// Succeeds only when the whole string is one number: from_chars stops at the first character it
// cannot use, so "30" passes while "30fps" leaves `ptr` short of `end` and fails. An empty string,
// a leading space or plus sign and a value too large for T fail too.
template <class T>
bool ParseNumber(const std::string& s, T& out) {
  const char* end = s.data() + s.size();
  auto r = std::from_chars(s.data(), end, out);
  return r.ec == std::errc() && r.ptr == end;
}
}  // namespace

const char* Usage() {
  return "usage: skyreach [options]\n"
         "  --headless          run without window and sound, at a fixed 1/30 s per frame\n"
         "  --scene NAME        start in this scene of the build list\n"
         "  --frames N          stop after N frames\n"
         "  --seconds S         stop after S seconds of game time\n"
         "  --seed N            seed the random generator\n"
         "  --prefs FILE        settings store file\n"
         "  --script FILE       scripted input timeline (docs/scripting.md)\n"
         "  --dump FILE         write the end state as JSON\n"
         "  --screenshot FILE   write a PNG of the last frame\n"
         "  --record FILE       write the session's input log (every input event, per frame, and the seed)\n"
         "  --replay FILE       play an input log back (its seed, scene and frame times); prints the state hash\n"
         "  --stats FILE        write entity count, non-finite transforms and memory per minute of game time\n"
         "  --network online|offline   override the network reachability check\n"
         "  --content DIR       content folder\n"
         "  --controls simple|touch   keyboard/mouse/gamepad or on-screen touch controls\n"
         "  --windowed          keep a window when the game asks for full screen\n"
         "  --frame-time S      seconds per headless frame (default 1/30)\n"
         "  --population X      multiply the city's traffic and pedestrian caps by X (0 < X <= 16, default 1)\n";
}

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the argument after the option and moves `i` past it, so the loop does not read it as
    // an option. It is taken even when it starts with dashes: "--scene --headless" sets the scene
    // to "--headless".
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") o.headless = true;
    else if (a == "--help" || a == "-h") o.help = true;
    else if (a == "--scene") { if (!value(o.scene)) return std::nullopt; }
    else if (a == "--prefs") { if (!value(o.prefs)) return std::nullopt; }
    else if (a == "--script") { if (!value(o.script)) return std::nullopt; }
    else if (a == "--dump") { if (!value(o.dump)) return std::nullopt; }
    else if (a == "--screenshot") { if (!value(o.screenshot)) return std::nullopt; }
    else if (a == "--record") { if (!value(o.record)) return std::nullopt; }
    else if (a == "--replay") { if (!value(o.replay)) return std::nullopt; }
    else if (a == "--stats") { if (!value(o.stats)) return std::nullopt; }
    else if (a == "--content") { if (!value(o.content)) return std::nullopt; }
    else if (a == "--windowed") o.windowed = true;
    else if (a == "--controls") {
      if (!value(o.controls)) return std::nullopt;
      if (o.controls != "simple" && o.controls != "touch") {
        error = "--controls takes simple or touch";
        return std::nullopt;
      }
    }
    else if (a == "--network") {
      if (!value(o.network)) return std::nullopt;
      if (o.network != "online" && o.network != "offline") {
        error = "--network takes online or offline";
        return std::nullopt;
      }
    } else if (a == "--frames") {
      // A missing value ends with this message as well, which replaces the one set by the lambda.
      // Negative numbers are refused because -1 is the default that means no limit.
      if (!value(v) || !ParseNumber(v, o.frames) || o.frames < 0) {
        error = "--frames takes a whole number ≥ 0";
        return std::nullopt;
      }
    } else if (a == "--seconds") {
      // The negated comparison also turns away NaN, which from_chars accepts as "nan" and which
      // compares false with everything; isfinite then stops "inf".
      if (!value(v) || !ParseNumber(v, o.seconds) || !(o.seconds >= 0) || !std::isfinite(o.seconds)) {
        error = "--seconds takes a number ≥ 0";
        return std::nullopt;
      }
    } else if (a == "--frame-time") {
      if (!value(v) || !ParseNumber(v, o.frameTime) || !(o.frameTime > 0) || o.frameTime > 1) {
        error = "--frame-time takes seconds in (0, 1]";
        return std::nullopt;
      }
      // Kept apart from the value, since passing the default length explicitly must still count as
      // given.
      o.fixedFrameTime = true;
    } else if (a == "--population") {
      // The upper bound comes from the traffic code, while this message and the usage text spell
      // out 16, so a new bound has to be changed there too.
      if (!value(v) || !ParseNumber(v, o.population) || !(o.population > 0) ||
          o.population > game::AIContoller::kMaxPopulationScale) {
        error = "--population takes a number in (0, 16]";
        return std::nullopt;
      }
    } else if (a == "--seed") {
      // The unsigned 32-bit type does the range check: from_chars refuses a minus sign and
      // anything above 4294967295.
      uint32_t s = 0;
      if (!value(v) || !ParseNumber(v, s)) {
        error = "--seed takes a whole number 0..4294967295";
        return std::nullopt;
      }
      o.seed = s;
    } else {
      error = "unknown option " + a;
      return std::nullopt;
    }
  }
  if (!o.replay.empty() && !o.script.empty()) {
    error = "--replay plays the recorded input: it takes no --script";
    return std::nullopt;
  }
  if (!o.replay.empty() && !o.record.empty()) {
    error = "--record and --replay cannot be combined";
    return std::nullopt;
  }
  return o;
}

}  // namespace skyreach
