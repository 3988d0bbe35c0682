/*
 * Keeps one interstitial slot and one banner slot on the first network, behind a static instance
 * claimed in Awake. Start initializes the network before it requests the interstitial. The "PAK"
 * flag ties the banner methods together: InitBannerTopCenter sets it to 1, and HideBanners acts
 * only on 1 and puts it back to 0.
 */
#include "game/ads/PrimaryAdsScript.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/ads/AdNetworks.h"
#include "game/ads/Adds.h"
#include "game/ads/AddsCalling.h"

namespace game {

using engine::Ref;

Ref<PrimaryAdsScript> PrimaryAdsScript::instance_;

PrimaryAdsScript* PrimaryAdsScript::Instance() { return instance_.get(); }

void PrimaryAdsScript::Reflect(engine::TypeBuilder<PrimaryAdsScript>& t) {
  t.method("InitBannerTopCenter", &PrimaryAdsScript::InitBannerTopCenter)
      .method("HideBanners", &PrimaryAdsScript::HideBanners);
}

void PrimaryAdsScript::Awake() {
  if (instance_ && instance_.get() != this) {
    // Makes Start and OnDestroy return early for the extra copy, so it neither resets "PAK" nor
    // requests a second interstitial.
    duplicate_ = true;
    engine::World::Current().Destroy(this);
    return;
  }
  instance_ = this;
}

void PrimaryAdsScript::Start() {
  if (duplicate_) return;
  engine::World::Current().DontDestroyOnLoad(entity());
  AdNetworks::Get(AdNetworkId::First).Initialize({AdFormat::Interstitial, AdFormat::Banner});
  RequestInterstitial();
  AddsCalling::SetFlag("PAK", 0);
}

void PrimaryAdsScript::OnDestroy() {
  if (duplicate_) return;
  interstitial_.Dispose();
  bannerView_.Dispose();
  if (instance_.get() == this) instance_ = {};
}

void PrimaryAdsScript::RequestInterstitial() {
  AdListener l;
  l.failed = [](const std::string& error) { engine::Log::Info("first network: interstitial failed to load: " + error); };
  interstitial_.Load(&AdNetworks::Get(AdNetworkId::First), AdFormat::Interstitial, std::move(l));
}

bool PrimaryAdsScript::IsInterstitialLoaded() const { return interstitial_.IsLoaded(); }

bool PrimaryAdsScript::ShowInterstitial() { return interstitial_.Show(); }

void PrimaryAdsScript::InitBannerTopCenter() {
  const int style = AddsCalling::Flag("banner");
  // A "banner" of 0 with no current view falls to the else branch and creates a standard-size one;
  // 1 or 2 replaces the view even when one exists.
  if (style == 0 && bannerView_.current()) {
    bannerView_.Show();  // reuse the existing view
  } else {
    bannerView_.Dispose();
    if (bannerView_.Load(&AdNetworks::Get(AdNetworkId::First), AdFormat::Banner, {}, {}, BannerPosition::Top,
                         style == 1 ? BannerSize::Smart : BannerSize::Standard))
      bannerView_.Show();
  }
  AddsCalling::SetFlag("PAK", 1);
}

void PrimaryAdsScript::HideBanners() {
  if (AddsCalling::Flag("PAK") != 1) return;
  bannerView_.Hide();
  if (Adds* adds = Adds::Instance()) {
    adds->DestroyMediationBanner();
    adds->HideTundraBanner();
  }
  AddsCalling::hidebanners();
  AddsCalling::SetFlag("PAK", 0);
}

}  // namespace game
