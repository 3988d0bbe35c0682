#pragma once
// Base of every visible UI element (Image, Text, RawImage): a colour and whether it catches
// pointers. The colour drawn is `color` times the tint of a button using it as target graphic,
// so a pressed look never overwrites the colour the gameplay set.

#include "engine/core/Color.h"
#include "engine/core/Reflect.h"

namespace engine {

class RectTransform;
class UIDrawList;

class Graphic : public Component {
 public:
  Color color = Color::white;  // RGBA 0..1, alpha fades
  bool raycastTarget = true;   // pointers stop here (also when fully transparent)

  static void Reflect(TypeBuilder<Graphic>& t);

  /// Tint applied by a Selectable's state (white = none); not a designer setting.
  Color tint = Color::white;
  Color drawColor() const { return color * tint; }

  /// Appends this element's triangles for the given layout (screen pixels).
  virtual void Populate(UIDrawList& list, const RectTransform& rt) const = 0;

 protected:
  Graphic() = default;
};

}  // namespace engine
