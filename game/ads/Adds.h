#pragma once
// The ad configuration of this build and the owner of the ad objects of the two networks whose
// SDKs keep them internally (mediation, alternative store). One instance survives scene loads;
// a second one (a scene with an Adds entered again) destroys itself at once.
//
// When created it writes the settings-store flags of the ad chains from its settings ("banner",
// "Heron", "Puffin", "TundraAds", then "Show_Ads" = 1 and "POP" = 1) and initialises the
// mediation network; before its first frame it survives scene loads, keeps the screen awake,
// initialises the alternative-store network and loads its ads, and loads the first network's
// interstitial. Like those SDKs, it loads a failed ad of theirs again every 30 seconds.

#include "engine/core/Reflect.h"
#include "game/ads/AdSlot.h"

namespace game {

class Adds : public engine::Component {
 public:
  bool SmartBanner = false;   // default false: first network's top banner in the smart size
  bool TopBanner = false;     // default false: that banner in the standard size (without SmartBanner)
  bool HeronBanner = false;   // default false: banners come from the mediation network
  bool PuffinBanner = false;  // default false: banners come from the alternative-store network
  bool IsTundra = false;      // default false: this build is for the alternative app store

  /// The surviving instance; null before one was created or after it was destroyed.
  static Adds* Instance();

  // Mediation network.
  void LoadMediationInterstitial();
  bool MediationInterstitialReady();
  void ShowMediationInterstitial();
  void LoadMediationRewarded();
  bool MediationRewardedReady();
  void ShowMediationRewarded();
  /// Destroys the mediation banner, then loads a standard banner at the top and displays it.
  void ShowMediationBanner();
  void DestroyMediationBanner();
  // Alternative-store network.
  bool TundraRewardedInterstitialReady();
  void ShowTundraRewardedInterstitial();
  void LoadTundraRewardedInterstitial();
  bool TundraInterstitialReady();
  void ShowTundraInterstitial();
  void LoadTundraInterstitial();
  void ShowTundraBanner();
  void HideTundraBanner();

  /// Ad objects alive in this component (tests).
  int liveAdObjects() const;

  static void Reflect(engine::TypeBuilder<Adds>& t);

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  static constexpr float kRetrySeconds = 30;  // s of real time between reloads of failed ads
  float retryIn_ = kRetrySeconds;
  static engine::Ref<Adds> instance_;
  bool duplicate_ = false;
  AdSlot mediationInterstitial_, mediationRewarded_, mediationBanner_;
  AdSlot tundraInterstitial_, tundraRewardedInterstitial_, tundraBanner_;
};

}  // namespace game
