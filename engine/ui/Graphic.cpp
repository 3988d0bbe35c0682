/*
 * Registers the colour and raycast flag; tint stays unregistered.
 */
#include "engine/ui/Graphic.h"

namespace engine {

void Graphic::Reflect(TypeBuilder<Graphic>& t) {
  t.field("color", &Graphic::color).field("raycastTarget", &Graphic::raycastTarget);
}

}  // namespace engine
