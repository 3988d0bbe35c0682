/*
 * Feeds the city description reader the real city.json, whole and then broken one field at a time,
 * and checks which block row each layout row lands in. The broken cases start from the same parsed
 * document, and each must raise CityDescriptionError. The row check uses the loaded real
 * description, so it depends on that file's districts.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "CityTestSupport.h"

namespace citygen::test {
namespace {

TEST(CityDescriptionReader, BrokenDescriptionsAreRejectedNamingTheField) {
  const nlohmann::json good = nlohmann::json::parse(std::ifstream(engine::ContentPath("city/city.json")));
  // If the unedited file failed, the rejections below would prove nothing about their edits, so
  // the test stops here.
  ASSERT_NO_THROW(ParseCityDescription(good, "city.json"));
  struct Case {
    const char* what;
    std::function<void(nlohmann::json&)> edit;
    const char* message;  // part of the error text
  };
  // Nine street lines bound eight blocks, numbered 0 to 7, so block 8 is the first one outside the
  // grid.
  const std::vector<Case> cases = {
      {"a typo in a key", [](auto& j) { j["grid"]["blockSize"] = 100; }, "field 'grid.blockSize': no such field"},
      {"no lanes at all", [](auto& j) { j["streetClasses"]["street"]["lanes"] = {0, 0}; }, "streetClasses.street.lanes"},
      {"an unknown class", [](auto& j) { j["streetsX"][3]["class"] = "motorway"; }, "no street class named 'motorway'"},
      {"too few street lines", [](auto& j) { j["streetsZ"].erase(0); }, "field 'streetsZ': expected a list of 9"},
      {"a short layout row", [](auto& j) { j["layout"]["rows"][2] = "RRR"; }, "layout.rows[2]"},
      {"a letter not in the legend", [](auto& j) { j["layout"]["rows"][0] = "RRRRRRRX"; }, "letter 'X' is not in the legend"},
      {"a bad colour", [](auto& j) { j["palette"]["water"] = "blue"; }, "palette.water"},
      {"heights the wrong way round", [](auto& j) { j["districts"]["downtown"]["heights"] = {120, 40}; }, "districts.downtown.heights"},
      {"a zone outside the grid", [](auto& j) { j["missionZones"][0]["block"] = {8, 0}; }, "missionZones[0].block"},
      {"streets wider than the blocks", [](auto& j) { j["grid"]["pitch"] = 45; }, "grid.pitch"},
      {"an unknown water edge", [](auto& j) { j["water"]["edge"] = "up"; }, "water.edge"},
  };
  for (const Case& c : cases) {
    // A fresh copy per case keeps one edit from causing the next case's error.
    nlohmann::json doc = good;
    c.edit(doc);
    try {
      ParseCityDescription(doc, "city.json");
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const CityDescriptionError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
      // rfind from position 0 can match only at the start, so this checks the file name prefix.
      EXPECT_EQ(std::string(e.what()).rfind("city.json: ", 0), 0u) << e.what();
    }
  }
}

TEST(CityDescriptionReader, RowsAreReadNorthFirst) {
  const CityDescription d = RealDescription();
  // The first row of the file is the northern edge, the last the southern (the waterfront).
  EXPECT_EQ(d.DistrictOf(0, 0).name, "waterfront");
  // Block row j counts northward, against the file: with eight rows, rows[0] is j = 7.
  EXPECT_EQ(d.DistrictOf(0, d.blocksZ - 1).name, "residential");
  EXPECT_EQ(d.water.edge, "south");
}

}  // namespace
}  // namespace citygen::test
