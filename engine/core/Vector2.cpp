/*
 * Prints a Vector2 as (x, y), for example (1, 0.5).
 */
#include "engine/core/Vector2.h"

#include <ostream>

namespace engine {

std::ostream& operator<<(std::ostream& os, Vector2 v) { return os << '(' << v.x << ", " << v.y << ')'; }

}  // namespace engine
