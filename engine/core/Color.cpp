/*
 * Prints a colour's channels as text, such as RGBA(1, 0, 0, 1).
 */
#include "engine/core/Color.h"

#include <ostream>

namespace engine {

std::ostream& operator<<(std::ostream& os, Color c) {
  return os << "RGBA(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ')';
}

}  // namespace engine
