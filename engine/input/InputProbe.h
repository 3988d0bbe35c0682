#pragma once
// Diagnostics component: samples named axes and buttons every frame into its fields (so the dump
// shows what the input layer delivered) and, with a speed set, moves its entity by the
// "Horizontal"/"Vertical" axes on the ground plane.

#include <string>
#include <vector>

#include "engine/core/Reflect.h"

namespace engine {

class InputProbe : public Component {
 public:
  std::vector<std::string> axes{"Horizontal", "Vertical"};  // names sampled each frame
  std::vector<std::string> buttons{"Jump"};                 // names sampled each frame
  float moveSpeed = 0;                                      // m/s along the axes; 0 = don't move

  std::vector<float> axisValues;  // last sampled value per axis
  std::vector<bool> buttonHeld;   // last sampled held state per button
  int buttonDownCount = 0;        // frames in which any sampled button went down
  int keyDownCount = 0;           // frames in which any key went down

  static void Reflect(TypeBuilder<InputProbe>& t);

 protected:
  void Update() override;
};

}  // namespace engine
