#pragma once
// The visible lamps of one traffic-light pole: shows the light state of the way node it stands
// at (green, amber, red); all lamps are dark while the player is farther than 200 m away. A dark
// light beyond that leaves the Update pass until the player could have come within the 200 m
// (game/core/PlayerTravelWatch measures the player's path, jumps included).

#include "engine/core/Reflect.h"

namespace game {

class Node;

class TrafficLight : public engine::Component {
 public:
  static constexpr float kShowDistance = 200;  // m from the player within which lamps are lit
  static constexpr double kWakeSlack = 5;       // m a dark light wakes early by (player moves within a frame's passes)

  engine::Ref<engine::Transform> currentNode;  // the way node whose state it shows
  engine::Ref<engine::Entity> redLight;        // lamp entities, switched on and off
  engine::Ref<engine::Entity> yellowLight;
  engine::Ref<engine::Entity> greenLight;

  static void Reflect(engine::TypeBuilder<TrafficLight>& t);

 protected:
  void Start() override;
  void Update() override;

 private:
  void Show(bool red, bool yellow, bool green);
  void SleepWhileDark(float distance);

  engine::Ref<Node> nodeComponent;  // the Node of currentNode
  int shown_ = -1;                  // lamps last switched: -1 none yet, 0 all off, else 1 + the TrafficMode
};

}  // namespace game
