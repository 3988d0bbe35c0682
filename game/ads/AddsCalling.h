#pragma once
// The one static entry point through which the game asks for advertisements. The desktop build
// has no ad networks: a request is logged and shows nothing.

namespace game {

class AddsCalling {
 public:
  /// Interstitial request.
  static void Show_Ads();
  /// Rewarded-video request.
  static void Show_Rewarded_Ads();
  /// Requests made so far in this run (for tests and the dump).
  static int interstitialRequests();
  static int rewardedRequests();
};

}  // namespace game
