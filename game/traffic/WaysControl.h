#pragma once
// A junction of the way network: lists up to four ways (the end nodes of the paths that touch
// it), gives them their lane rule, and can run a traffic-light cycle that writes the light state
// into its way nodes. Each phase is green for `TrafficTime` seconds, followed by 3 seconds in
// which every controlled way shows Wait; farther than 300 m from the player the cycle freezes.

#include <array>
#include <string>
#include <vector>

#include "engine/core/Reflect.h"

namespace game {

class Node;

class WaysControl : public engine::Component {
 public:
  enum class WayMode : int { Side = 1, Center = 2 };

  static constexpr float kCycleDistance = 300;  // m from the player within which lights cycle
  static constexpr float kAmberTime = 3;        // s of Wait between two green phases

  int ways = 1;                                // number of ways offered to cars (1..4)
  bool TCActive = false;                       // the junction runs a traffic-light cycle
  int TrafficNumber = 1;                       // current green phase, 1-based
  std::vector<int> trafficNumbers{0, 0, 0};    // per phase: bit set of green ways (bit 0 = way 1)
  float TrafficTime = 0;                       // s, length of a green phase
  int TrafficWays = 2;                         // number of phases cycled through
  engine::Ref<engine::Transform> way1, way2, way3, way4;  // the way nodes
  int way1Mode = 0, way2Mode = 0, way3Mode = 0, way4Mode = 1;  // 1 = "TwoWay", else "OnWay"
  std::vector<std::string> trafficMode{"Way1", "Way2", "Way3", "Way4"};  // editor labels; length bounds the lights
  float TrafficTimer = 0;                      // s of green left in the current phase
  float TrafficWaitTimer = 3;                  // s of amber left; exactly 3 while green
  float stopDistance = 4;                      // m, editor radius around the junction

  /// Writes the light state of every controlled way node.
  void TrafficController();

  /// way1 … way4 by 1-based slot (null outside 1..4).
  engine::Transform* Way(int k) const;
  /// way1Mode … way4Mode by 1-based slot (0 outside 1..4).
  int WayModeOf(int k) const;

  static void Reflect(engine::TypeBuilder<WaysControl>& t);

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  std::array<engine::Ref<Node>, 4> waysConnected;  // the Node of way1 … way4
};

}  // namespace game
