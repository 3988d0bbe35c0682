/*
 * Draws a render texture as one tinted quad, passing its native handle to the draw list as an
 * external texture.
 */
#include "engine/ui/RawImage.h"

#include "engine/ui/RectTransform.h"
#include "engine/ui/UIDrawList.h"

namespace engine {

void RawImage::Reflect(TypeBuilder<RawImage>& t) {
  t.base<Graphic>().field("texture", &RawImage::texture).field("uvRect", &RawImage::uvRect);
}

void RawImage::Populate(UIDrawList& list, const RectTransform& rt) const {
  const Color c = drawColor();
  // Zero stands for both no texture and one without a native handle yet; either way nothing is
  // drawn.
  const uint32_t native = texture ? texture->nativeTexture() : 0;
  if (c.a <= 0 || native == 0) return;
  const Rect& r = rt.rect();
  const Affine2& m = rt.localToScreen();
  // Corners run counter-clockwise from the bottom left, and the uvs must keep the same order.
  const Vector2 p[4] = {m * Vector2{r.x, r.y}, m * Vector2{r.xMax(), r.y}, m * Vector2{r.xMax(), r.yMax()}, m * Vector2{r.x, r.yMax()}};
  const Vector2 uv[4] = {{uvRect.x, uvRect.y}, {uvRect.xMax(), uvRect.y}, {uvRect.xMax(), uvRect.yMax()}, {uvRect.x, uvRect.yMax()}};
  list.AddQuad(UITexture{UITexture::Kind::External, nullptr, native}, p, uv, c);
}

}  // namespace engine
