/*
 * Reads the ad configuration from JSON into one shared AddIds object, which lookups then search by
 * network and ad name. Parsing is strict: an unknown key, a wrong type or a number out of range
 * throws with the place of the error. LoadFile catches that and leaves an empty configuration,
 * whereas LoadJson lets it reach the caller. The file is read on the first Get, unless a
 * configuration was loaded before.
 */
#include "game/ads/AddIds.h"

#include <memory>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/core/ProjectSettings.h"
#include "engine/core/SceneLoader.h"

namespace game {
namespace {

// Null means nothing has been loaded yet, which is what makes Get read the file.
std::unique_ptr<AddIds>& Current() {
  static std::unique_ptr<AddIds> ids;
  return ids;
}

[[noreturn]] void Fail(const std::string& where, const std::string& why) { throw std::runtime_error(where + ": " + why); }

// Rejects any key outside the list, so a misspelt field is reported instead of silently falling
// back to its default. A "comment" key is accepted in every object checked here.
void CheckKeys(const engine::Json& obj, const std::string& where, std::initializer_list<const char*> allowed) {
  if (!obj.is_object()) Fail(where, "expected an object");
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    if (it.key() == "comment") continue;
    bool ok = false;
    for (const char* a : allowed) ok = ok || it.key() == a;
    if (!ok) Fail(where + "." + it.key(), "no such field");
  }
}

// A missing key gives an empty string, the same as one written empty; only a value of another type
// throws.
std::string String(const engine::Json& obj, const char* key, const std::string& where) {
  if (!obj.contains(key)) return {};
  if (!obj[key].is_string()) Fail(where + "." + key, "expected a string");
  return obj[key].get<std::string>();
}

// Every field is optional: an empty object gives a unit with an empty id that loads successfully
// and whose show finishes, with loadSeconds left at its declared default.
AddIds::Unit ParseUnit(const engine::Json& u, const std::string& where) {
  CheckKeys(u, where, {"unit", "load", "loadSeconds", "show"});
  AddIds::Unit unit;
  unit.id = String(u, "unit", where);
  const std::string load = u.contains("load") ? String(u, "load", where) : "loaded";
  if (load == "loaded") unit.load = AddIds::LoadOutcome::Loaded;
  else if (load == "failed") unit.load = AddIds::LoadOutcome::Failed;
  else if (load == "never") unit.load = AddIds::LoadOutcome::Never;
  else Fail(where + ".load", "expected \"loaded\", \"failed\" or \"never\"");
  if (u.contains("loadSeconds")) {
    // The type is tested first, since get would throw a message without the field's place. Both
    // limits are accepted: 0 and 3600 pass, -1 and 3601 do not.
    if (!u["loadSeconds"].is_number() || u["loadSeconds"].get<double>() < 0 || u["loadSeconds"].get<double>() > 3600)
      Fail(where + ".loadSeconds", "expected seconds from 0 to 3600");
    unit.loadSeconds = u["loadSeconds"].get<float>();
  }
  const std::string show = u.contains("show") ? String(u, "show", where) : "finished";
  if (show == "finished") unit.show = ShowResult::Finished;
  else if (show == "skipped") unit.show = ShowResult::Skipped;
  else if (show == "failed") unit.show = ShowResult::Failed;
  else Fail(where + ".show", "expected \"finished\", \"skipped\" or \"failed\"");
  return unit;
}

}  // namespace

const AddIds& AddIds::Get() {
  if (!Current()) LoadFile(engine::ContentPath("ads/ads.json"));
  // The reference is valid only until the next load or Reset, which destroys the object behind it.
  return *Current();
}

void AddIds::LoadFile(const std::string& path) {
  // An empty configuration goes in before parsing, so after a failure Get still has an object to
  // return and does not read the broken file again on each call.
  Current() = std::make_unique<AddIds>();
  try {
    LoadJson(engine::SceneLoader::ReadJsonFile(path), path);
  } catch (const std::exception& e) {
    // The message names the file and field, never a value.
    engine::Log::Error(std::string("ad configuration: ") + e.what() + " (every ad network stays unconfigured)");
  }
}

void AddIds::LoadJson(const engine::Json& doc, const std::string& label) {
  // Filled aside and installed only at the end, so an error halfway leaves the current
  // configuration untouched.
  auto ids = std::make_unique<AddIds>();
  CheckKeys(doc, label, {"appId", "links", "linkSchemes", "panelCloseSeconds", "networks"});
  ids->appId = String(doc, "appId", label);
  if (doc.contains("links")) {
    const engine::Json& l = doc["links"];
    const std::string where = label + ": links";
    CheckKeys(l, where, {"store", "altStore", "moreGames"});
    ids->storeLink = String(l, "store", where);
    ids->altStoreLink = String(l, "altStore", where);
    ids->moreGamesLink = String(l, "moreGames", where);
  }
  if (doc.contains("linkSchemes")) {
    if (!doc["linkSchemes"].is_array()) Fail(label + ": linkSchemes", "expected a list of scheme names");
    for (const engine::Json& s : doc["linkSchemes"]) {
      if (!s.is_string()) Fail(label + ": linkSchemes", "expected a list of scheme names");
      ids->linkSchemes.push_back(s.get<std::string>());
    }
  }
  if (doc.contains("panelCloseSeconds")) {
    const engine::Json& p = doc["panelCloseSeconds"];
    if (!p.is_number() || p.get<double>() < 0 || p.get<double>() > 60) Fail(label + ": panelCloseSeconds", "expected seconds from 0 to 60");
    ids->panelCloseSeconds = p.get<float>();
  }
  if (doc.contains("networks")) {
    const engine::Json& n = doc["networks"];
    CheckKeys(n, label + ": networks", {"first", "second", "mediation", "video", "altStore"});
    for (auto it = n.begin(); it != n.end(); ++it) {
      // CheckKeys lets this key through, but its value is a note and must not be parsed as a
      // network.
      if (it.key() == "comment") continue;
      const std::string where = label + ": networks." + it.key();
      CheckKeys(it.value(), where, {"appKey", "ads"});
      Network net;
      net.appKey = String(it.value(), "appKey", where);
      if (it.value().contains("ads")) {
        const engine::Json& ads = it.value()["ads"];
        // Ad names are free, so only the type is checked here; FindUnit later needs the exact same
        // spelling.
        if (!ads.is_object()) Fail(where + ".ads", "expected an object");
        for (auto a = ads.begin(); a != ads.end(); ++a) {
          if (a.key() == "comment") continue;
          // The path grows with each level: a bad "show" in ad "x" of network "first" is reported
          // at "networks.first.ads.x.show", after the label.
          net.ads[a.key()] = ParseUnit(a.value(), where + ".ads." + a.key());
        }
      }
      ids->networks[it.key()] = std::move(net);
    }
  }
  Current() = std::move(ids);
}

void AddIds::Reset() { Current().reset(); }

const AddIds::Network* AddIds::FindNetwork(const std::string& network) const {
  auto it = networks.find(network);
  return it == networks.end() ? nullptr : &it->second;
}

// Null when either the network or the ad is not configured. The pointer leads into the loaded
// configuration, so it must not be kept across a load or Reset.
const AddIds::Unit* AddIds::FindUnit(const std::string& network, const std::string& name) const {
  const Network* n = FindNetwork(network);
  if (!n) return nullptr;
  auto it = n->ads.find(name);
  return it == n->ads.end() ? nullptr : &it->second;
}

}  // namespace game
