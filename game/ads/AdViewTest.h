#pragma once
// The second ad network's banner view at the top of the screen. Found through its static
// instance; lives with its scene and disposes its banner view when destroyed.

#include "engine/core/Reflect.h"
#include "game/ads/AdSlot.h"

namespace game {

class AdViewTest : public engine::Component {
 public:
  static AdViewTest* Instance();

  /// Disposes any banner view, creates and loads a new one: shown at the top once loaded
  /// ("Banner loaded."); on failure disposed and AddsCalling::Top_Banner() places another
  /// network's banner; disposed when clicked.
  void ShowBannerTop();
  /// The first network's banner hiding, then disposes this network's banner view.
  void Hidee();

  int liveAdObjects() const { return bannerView_.liveObjects(); }

  static void Reflect(engine::TypeBuilder<AdViewTest>& t);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  static engine::Ref<AdViewTest> instance_;
  AdSlot bannerView_;
};

}  // namespace game
