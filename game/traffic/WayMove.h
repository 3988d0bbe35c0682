#pragma once
// The direction in which a car walks a path of the way network.

namespace game {

enum class WayMove : int {
  Center = 1,  // no path walking
  Right = 2,   // follows nextNode links
  Left = 3,    // follows previousNode links
};

}  // namespace game
