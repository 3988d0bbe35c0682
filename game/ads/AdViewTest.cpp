/*
 * Runs one banner view of the second network through an AdSlot and passes the request to
 * AddsCalling when that network has no unit or its load fails. The latest component to wake is the
 * one reached through Instance.
 */
#include "game/ads/AdViewTest.h"

#include "engine/core/Log.h"
#include "game/ads/AdNetworks.h"
#include "game/ads/AddsCalling.h"
#include "game/ads/PrimaryAdsScript.h"

namespace game {

using engine::Log;
using engine::Ref;

Ref<AdViewTest> AdViewTest::instance_;

AdViewTest* AdViewTest::Instance() { return instance_.get(); }

void AdViewTest::Reflect(engine::TypeBuilder<AdViewTest>& t) {
  t.method("ShowBannerTop", &AdViewTest::ShowBannerTop).method("Hidee", &AdViewTest::Hidee);
}

void AdViewTest::Awake() { instance_ = this; }

void AdViewTest::OnDestroy() {
  bannerView_.Dispose();
  // Cleared only by its holder, so a newer instance that has already taken over stays reachable.
  if (instance_.get() == this) instance_ = {};
}

void AdViewTest::ShowBannerTop() {
  // Without this, the slot would keep a banner that is loading or loaded and ignore the new
  // request.
  bannerView_.Dispose();
  AdListener l;
  // Callbacks come later, perhaps after this component is destroyed, so each checks the reference
  // before touching the slot.
  Ref<AdViewTest> self(this);
  l.loaded = [] { Log::Info("Banner loaded."); };
  l.failed = [self](const std::string&) {
    if (self) self->bannerView_.Dispose();
    AddsCalling::Top_Banner();
  };
  l.clicked = [self] {
    if (self) self->bannerView_.Dispose();
  };
  // Shown at the top as soon as it has loaded.
  if (bannerView_.Load(&AdNetworks::Get(AdNetworkId::Second), AdFormat::Banner, std::move(l), {}, BannerPosition::Top,
                       BannerSize::Standard))
    bannerView_.Show();
  else
    AddsCalling::Top_Banner();  // no banner unit configured: the same as a failed load
}

void AdViewTest::Hidee() {
  if (PrimaryAdsScript* first = PrimaryAdsScript::Instance()) first->HideBanners();
  bannerView_.Dispose();
}

}  // namespace game
