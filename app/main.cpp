// skyreach: the game. `skyreach --help` lists the options.
#include <cstdio>
#include <string>
#include <vector>

#include "Game.h"
#include "Options.h"
#include "StopSignal.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto options = skyreach::ParseOptions(args, error);
  if (!options) {
    std::fprintf(stderr, "skyreach: %s\n%s", error.c_str(), skyreach::Usage());
    // A bad command line exits with 2 and prints to stderr; --help exits with 0 and uses stdout.
    return 2;
  }
  if (options->help) {
    std::fputs(skyreach::Usage(), stdout);
    return 0;
  }
  // Comes before the Game is built, so a signal during its construction is recorded too.
  if (options->headless) skyreach::StopSignal::Install();
  skyreach::Game game(*options);
  return game.Run();
}
