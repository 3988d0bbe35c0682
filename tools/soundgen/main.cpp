// soundgen: synthesizes the game's sound set into WAV files (see SoundgenCommand.h).
#include <iostream>
#include <string>
#include <vector>

#include "tools/soundgen/SoundgenCommand.h"

int main(int argc, char** argv) {
  return soundgen::SoundgenCommand::Run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
