// Ad dispatch and the timed ad countdown.
#include "engine/core/Reflect.h"
#include "game/GameTypes.h"
#include "game/ads/AdViewTest.h"
#include "game/ads/Adds.h"
#include "game/ads/AdsTestPanel.h"
#include "game/ads/InterstitialAdTest.h"
#include "game/ads/PrimaryAdsScript.h"
#include "game/ads/VideoAdsHelper.h"
#include "game/ui/TimerAds.h"

namespace game {

// Registers the ad components together with the TimerAds countdown, which lives under game/ui, in
// a single call; a component added to this group gets its own line here.
void RegisterAdTypes() {
  engine::RegisterType<Adds>();
  engine::RegisterType<PrimaryAdsScript>();
  engine::RegisterType<InterstitialAdTest>();
  engine::RegisterType<AdViewTest>();
  engine::RegisterType<VideoAdsHelper>();
  engine::RegisterType<AdsTestPanel>();
  engine::RegisterType<TimerAds>();
}

}  // namespace game
