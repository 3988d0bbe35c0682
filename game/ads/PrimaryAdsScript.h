#pragma once
// The first ad network's wrapper: its interstitial and its top-centre banner view. One instance
// survives scene loads; a second one destroys itself at once. At start it requests its
// interstitial and writes "PAK" = 0.

#include "engine/core/Reflect.h"
#include "game/ads/AdSlot.h"

namespace game {

class PrimaryAdsScript : public engine::Component {
 public:
  static PrimaryAdsScript* Instance();

  /// Loads the interstitial (a load in flight or a loaded ad is kept).
  void RequestInterstitial();
  bool IsInterstitialLoaded() const;
  /// Shows the loaded interstitial; false when none is loaded.
  bool ShowInterstitial();
  /// Creates the top-centre banner view by "banner": 1 smart size, 2 standard size, 0 reuse the
  /// existing view. Scenes may bind it; nothing in the game calls it.
  void InitBannerTopCenter();
  /// When "PAK" = 1: hides this network's banner view and the mediation and alternative-store
  /// banners, runs AddsCalling::hidebanners(), writes "PAK" = 0.
  void HideBanners();

  int liveAdObjects() const { return interstitial_.liveObjects() + bannerView_.liveObjects(); }

  static void Reflect(engine::TypeBuilder<PrimaryAdsScript>& t);

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  static engine::Ref<PrimaryAdsScript> instance_;
  bool duplicate_ = false;
  AdSlot interstitial_;
  AdSlot bannerView_;
};

}  // namespace game
