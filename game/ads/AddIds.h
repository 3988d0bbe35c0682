#pragma once
// The per-build ad configuration, read from content/ads/ads.json: the application identifier and
// the store and more-games links, and per network its application key and, per ad format (or,
// for the video network, per placement name), the unit identifier and how the local stand-in
// network behaves (load outcome and time, show result).
//
// Keys and unit identifiers live only in that file and in the networks built from it: nothing
// here is logged, reflected, dumped or written to the settings store. A missing or broken file is
// one clear error; every network is then unconfigured ("not ready") and requests fall through.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Reflection.h"
#include "game/ads/AdNetwork.h"

namespace game {

class AddIds {
 public:
  /// How a local ad of one unit loads.
  enum class LoadOutcome : int { Loaded = 0, Failed, Never };
  struct Unit {
    std::string id;                              // unit or placement identifier
    LoadOutcome load = LoadOutcome::Loaded;      // outcome of each load
    float loadSeconds = 1.0f;                    // seconds of real time a load takes
    ShowResult show = ShowResult::Finished;      // result of each show
  };
  struct Network {
    std::string appKey;                          // application key; empty: not configured
    std::map<std::string, Unit> ads;             // by format name, or by placement name (video)
  };

  /// The configuration, read on first use from content/ads/ads.json.
  static const AddIds& Get();
  /// Reads `path` (errors are logged once and leave an empty configuration).
  static void LoadFile(const std::string& path);
  /// Installs a configuration parsed from `doc`; throws std::runtime_error naming the field.
  static void LoadJson(const engine::Json& doc, const std::string& label);
  /// Forgets the configuration (the next Get reads the file again).
  static void Reset();

  std::string appId;              // this application's store identifier
  std::string storeLink;          // main store page, the app id is appended
  std::string altStoreLink;       // alternative store page, the app id is appended
  std::string moreGamesLink;      // the publisher's page of more games
  std::vector<std::string> linkSchemes;  // extra link schemes the store links use
  float panelCloseSeconds = 3.0f;        // seconds before a local full-screen ad can be closed
  std::map<std::string, Network> networks;  // "first", "second", "mediation", "video", "altStore"

  /// The unit of `name` in `network`, or null.
  const Unit* FindUnit(const std::string& network, const std::string& name) const;
  const Network* FindNetwork(const std::string& network) const;
};

}  // namespace game
