#pragma once
// The second ad network's interstitial and rewarded video, with the fallback chains that start
// at this network. Found through its static instance; it lives with its scene and disposes its
// ad objects when destroyed.

#include "engine/core/Reflect.h"
#include "game/ads/AdSlot.h"

namespace game {

class InterstitialAdTest : public engine::Component {
 public:
  static engine::Ref<InterstitialAdTest> instance;  // set at start

  bool isLoaded = false;        // state: the interstitial reported loaded
  bool isRewardLoaded = false;  // state: the rewarded video reported loaded

  /// Loads the interstitial: a new object replaces a used one (the previous object is disposed
  /// unless it is on screen; a load in flight or a loaded ad is kept).
  void LoadInterstitial();
  void LoadRewarded();
  /// The second-network interstitial chain: this network, then (with "POP" = 1) the mediation
  /// interstitial or the video chain; then the reloads.
  void ShowInterstitial();
  /// The second-network rewarded chain: this network, then (with "POP" = 1) the mediation
  /// rewarded video or the video chain; then the reload.
  void ShowRewarded();

  /// Ad objects alive in this component (tests).
  int liveAdObjects() const { return interstitialAd.liveObjects() + RewardedAd.liveObjects(); }

  static void Reflect(engine::TypeBuilder<InterstitialAdTest>& t);

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  AdSlot interstitialAd;
  AdSlot RewardedAd;
};

}  // namespace game
