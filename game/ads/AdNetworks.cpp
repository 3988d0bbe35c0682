/*
 * Keeps one process-wide slot per ad network, filled with a LocalAdNetwork when first asked for,
 * and a separate list of ads still on screen whose owner is gone. Callers fetch a network by id,
 * while Tick drives the local ones and then drops the kept ads that have ended.
 */
#include "game/ads/AdNetworks.h"

#include <array>
#include <vector>

#include "game/ads/LocalAdNetwork.h"

namespace game {
namespace {

std::array<std::unique_ptr<AdNetwork>, kAdNetworkCount>& Slots() {
  static std::array<std::unique_ptr<AdNetwork>, kAdNetworkCount> slots;
  return slots;
}

std::vector<std::unique_ptr<AdObject>>& Kept() {
  static std::vector<std::unique_ptr<AdObject>> kept;
  return kept;
}

}  // namespace

const char* AdNetworks::Name(AdNetworkId id) {
  switch (id) {
    case AdNetworkId::First: return "first";
    case AdNetworkId::Second: return "second";
    case AdNetworkId::Mediation: return "mediation";
    case AdNetworkId::Video: return "video";
    case AdNetworkId::AltStore: return "altStore";
  }
  return "?";
}

AdNetwork& AdNetworks::Get(AdNetworkId id) {
  std::unique_ptr<AdNetwork>& slot = Slots()[static_cast<size_t>(id)];
  if (!slot) slot = std::make_unique<LocalAdNetwork>(Name(id));
  return *slot;
}

void AdNetworks::Install(AdNetworkId id, std::unique_ptr<AdNetwork> network) {
  Slots()[static_cast<size_t>(id)] = std::move(network);
}

void AdNetworks::Reset() {
  // Kept ads go first: ad objects must be gone before the network that made them.
  Kept().clear();
  for (auto& s : Slots()) s.reset();
}

void AdNetworks::KeepUntilShown(std::unique_ptr<AdObject> ad) {
  // An ad that is not showing is destroyed here, as the parameter owns it.
  if (ad && ad->IsShowing()) Kept().push_back(std::move(ad));
}

int AdNetworks::keptAds() { return static_cast<int>(Kept().size()); }

void AdNetworks::Tick(float realSeconds) {
  // Empty slots and installed networks of another type fail the cast and are skipped.
  for (auto& s : Slots())
    if (auto* local = dynamic_cast<LocalAdNetwork*>(s.get())) local->Tick(realSeconds);
  std::erase_if(Kept(), [](const std::unique_ptr<AdObject>& ad) { return !ad->IsShowing(); });
}

}  // namespace game
