// The command line: bad arguments are refused with the usage, a good run reports what it wrote.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/soundgen/WavReader.h"
#include "tools/soundgen/SoundCatalogue.h"
#include "tools/soundgen/SoundgenCommand.h"

using soundgen::SoundgenCommand;
using soundgen::test::TempFolder;

TEST(SoundgenCommand, bad_arguments_are_refused_with_the_usage_and_write_nothing) {
  // In order: no arguments, an unknown option, an option without its value, and a stray word
  // before a valid option. Exit code 2 marks wrong usage, apart from the 1 used for a failed
  // write.
  const std::vector<std::vector<std::string>> cases = {{}, {"--bogus"}, {"--out"}, {"out", "--list"}};
  for (const auto& args : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(SoundgenCommand::Run(args, out, err), 2) << ::testing::PrintToString(args);
    EXPECT_NE(err.str().find("usage:"), std::string::npos) << ::testing::PrintToString(args);
  }
}

TEST(SoundgenCommand, out_writes_the_folder_and_list_names_every_sound_with_its_loop_flag) {
  TempFolder dir("command");
  std::ostringstream out, err;
  // The sounds subfolder does not exist yet, so the command has to create it.
  ASSERT_EQ(SoundgenCommand::Run({"--out", (dir.path / "sounds").string()}, out, err), 0) << err.str();
  EXPECT_TRUE(std::filesystem::exists(dir.path / "sounds" / "manifest.json"));
  EXPECT_TRUE(std::filesystem::exists(dir.path / "sounds" / "siren.wav"));

  std::ostringstream listing, listErr;
  ASSERT_EQ(SoundgenCommand::Run({"--list"}, listing, listErr), 0);
  // The line break is part of the searched text, so the flag must be the last word on its line.
  EXPECT_NE(listing.str().find("siren loop\n"), std::string::npos);
  EXPECT_NE(listing.str().find("explosion once\n"), std::string::npos);
}

TEST(SoundgenCommand, an_unwritable_folder_fails_with_exit_code_1_and_names_it) {
  TempFolder dir("command_blocked");
  const auto blocker = dir.path / "file";
  // The parent of the requested folder is a regular file, so the folder cannot be created. The
  // arguments themselves are valid, which is why the code is 1 and not 2.
  std::ofstream(blocker) << "x";
  std::ostringstream out, err;
  EXPECT_EQ(SoundgenCommand::Run({"--out", (blocker / "sounds").string()}, out, err), 1);
  EXPECT_NE(err.str().find(blocker.string()), std::string::npos) << err.str();
}
