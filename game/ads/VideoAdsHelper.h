#pragma once
// The video ad network: its placements by name, shown with a result callback that is only
// logged ("The ad was successfully shown.", "The ad was skipped before reaching the end.", "The
// ad failed to be shown."). Found through its static instance; lives with its scene.

#include <map>
#include <string>

#include "engine/core/Reflect.h"
#include "game/ads/AdSlot.h"

namespace game {

class VideoAdsHelper : public engine::Component {
 public:
  static VideoAdsHelper* Instance();

  /// The placement is loaded and can be shown (asks it to load when it is not).
  bool IsReady(const std::string& placement);
  /// Shows the placement (nothing when it is not ready), then loads it again.
  void ShowAd(const std::string& placement);

  int liveAdObjects() const;

  static void Reflect(engine::TypeBuilder<VideoAdsHelper>& t);

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  static engine::Ref<VideoAdsHelper> instance_;
  std::map<std::string, AdSlot> placements_;
};

}  // namespace game
