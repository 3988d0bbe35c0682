#pragma once
// The one static entry point through which the game asks for advertisements. A request walks a
// fixed fallback chain across the five ad networks (AdNetworks) until one can show an ad; the
// long chains end with the house-ad pop-up of the cross-promotion screens. The chain is chosen by
// integer flags in the settings store that Adds writes at start ("TundraAds", "Show_Ads", "POP",
// "Heron", "Puffin", "banner", "PAK").
//
// No entry point ever lets a failure escape: an exception inside a request is caught and logged
// as "add exception", and the game goes on.

#include <string>

namespace game {

class AddsCalling {
 public:
  /// Interstitial request; afterwards the second network's top banner is replaced.
  static void Show_Ads();
  /// Rewarded-video request. Grants nothing: no one waits for its result.
  static void Show_Rewarded_Ads();
  /// The first network's top-centre slot: hides a placed banner ("PAK" = 1), places the banner
  /// of the configured banner network, writes "PAK" = 1.
  static void Top_Banner();
  /// With "POP" = 1: the first network's bottom-left slot: hides a placed banner, "PAK" = 1.
  static void Pannels_Banner();
  /// Hides the banners (AdViewTest::Hidee).
  static void Remove_Banner();
  /// Mediation banner destroyed and hidden, alternative-store banner hidden, house banner
  /// (child 1 of "Ban") hidden.
  static void hidebanners();
  /// Places the banner of the configured network: alternative store ("Puffin" = 1), the house
  /// banner ("Heron" not 1) or the mediation network.
  static void ShowNetworkBanner();
  /// Opens this application's store page (the alternative store's when "TundraAds" = 1).
  static void Show_Rating();
  /// The publisher's page of more games (the rating link in an alternative-store build).
  static void More_Games();
  /// The alternative-store chain: its rewarded interstitial, its interstitial, the house pop-up.
  static void Tundra_Show_Ads();
  static void Tundra_Show_Rewarded_Ads();

  // Steps of the chains that the wrappers share.
  /// The video chain for `placement` (empty: "default").
  static void ShowVideo(const std::string& placement);
  /// The house-ad pop-up: child 1 of "Big" and the first child of its first child. False (and
  /// nothing shown) when the scene lacks any of them.
  static bool ShowHouseAd();

  /// Settings-store flag, 0 when absent or without a store.
  static int Flag(const char* key);
  static void SetFlag(const char* key, int value);

  /// Requests made so far in this run (for tests and the dump).
  static int interstitialRequests();
  static int rewardedRequests();
};

}  // namespace game
