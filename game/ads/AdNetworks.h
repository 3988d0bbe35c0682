#pragma once
// The five ad networks the game combines: the first network (interstitials, banners), the second
// network (interstitials, rewarded videos, a banner view), the mediation network (interstitials,
// rewarded videos, banners), the video network (video placements) and the network of builds for
// the alternative app store (interstitials, rewarded interstitials, banners).
//
// Each one is reached through AdNetwork. By default every network is a LocalAdNetwork driven by
// the ad configuration (AddIds); tests install their own.

#include <memory>

#include "game/ads/AdNetwork.h"

namespace game {

enum class AdNetworkId : int { First = 0, Second, Mediation, Video, AltStore };
constexpr int kAdNetworkCount = 5;

class AdNetworks {
 public:
  /// The network, created from the configuration on first use. Never null.
  static AdNetwork& Get(AdNetworkId id);
  /// Replaces a network (tests). Null puts back the configured local one on next use.
  static void Install(AdNetworkId id, std::unique_ptr<AdNetwork> network);
  /// Drops every network (ad objects made by them must be gone first).
  static void Reset();
  /// Configuration name of a network: "first", "second", "mediation", "video", "altStore".
  static const char* Name(AdNetworkId id);
  /// Keeps an ad that is on screen until its show has ended (its owner is gone).
  static void KeepUntilShown(std::unique_ptr<AdObject> ad);
  /// Ads kept that way and not yet ended.
  static int keptAds();
  /// Advances the local networks by `realSeconds` (loads, shows) and delivers their callbacks.
  /// The frame loop calls it once per frame.
  static void Tick(float realSeconds);
};

}  // namespace game
