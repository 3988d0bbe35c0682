#include "game/ads/AdNetworks.h"

#include <array>

#include "game/ads/LocalAdNetwork.h"

namespace game {
namespace {

std::array<std::unique_ptr<AdNetwork>, kAdNetworkCount>& Slots() {
  static std::array<std::unique_ptr<AdNetwork>, kAdNetworkCount> slots;
  return slots;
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
  for (auto& s : Slots()) s.reset();
}

void AdNetworks::Tick(float realSeconds) {
  for (auto& s : Slots())
    if (auto* local = dynamic_cast<LocalAdNetwork*>(s.get())) local->Tick(realSeconds);
}

}  // namespace game
