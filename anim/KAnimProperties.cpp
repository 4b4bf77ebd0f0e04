/*
 * Reads and writes a sprite's position and anchor point through its draw state, and guards
 * whole-transform writes. Position is stored directly in the transform's third row. The anchor
 * point is kept as an origin in pixels: the getter divides the origin by the texture size and the
 * setter multiplies by it. The setters that can be refused leave the sprite as it was.
 */
#include "anim/KAnimProperties.h"

#include <cmath>

#include "core/EngineLog.h"
#include "window/TImage.h"

namespace {

TVec2 TextureSize(const TSprite& sprite) {
  const auto texture = sprite.GetTexture();
  if (!texture) return TVec2(800.0f, 600.0f);
  return TVec2(static_cast<float>(static_cast<uint32_t>(texture->GetWidth())),
               static_cast<float>(static_cast<uint32_t>(texture->GetHeight())));
}

}  // namespace

TVec2 KGetSpritePosition(const TSprite& sprite) {
  const TMat3& m = sprite.GetDrawState().transform;
  return TVec2(m.m[2].x, m.m[2].y);
}

void KSetSpritePosition(TSprite& sprite, const TVec2& position) {
  TMat3& m = sprite.GetDrawState().transform;
  m.m[2].x = position.x;
  m.m[2].y = position.y;
}

TVec2 KGetSpriteAnchorPoint(const TSprite& sprite) {
  const TVec2 size = TextureSize(sprite);
  const TVec2& origin = sprite.GetDrawState().origin;
  return TVec2(origin.x / size.x, origin.y / size.y);
}

bool KSetSpriteAnchorPoint(TSprite& sprite, const TVec2& anchor) {
  const TVec2 size = TextureSize(sprite);
  const TVec2 origin(anchor.x * size.x, anchor.y * size.y);
  // The product is checked, not the anchor: an anchor of 1e36 on a 1000-pixel texture gives an
  // origin of 1e39, which is infinite in single precision and is refused.
  if (!std::isfinite(origin.x) || !std::isfinite(origin.y)) return false;
  sprite.GetDrawState().origin = origin;
  return true;
}

bool KSetFiniteTransform(TSprite& sprite, const TMat3& next) {
  // The translation row m[2] is not checked here; position writes go through KSetSpritePosition
  // instead.
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 2; ++col)
      if (!std::isfinite(next(row, col))) return false;
  sprite.GetDrawState().transform = next;
  return true;
}

void KLogStepOutOfRange(const char* what) {
  EngineLog(
      "Animation steps: a \"%s\" step would take its sprite past the range of numbers it can "
      "hold; the sprite keeps its current value",
      what);
}

void KAnimMove<TImage&>::Apply(const TVec2& value) {
  mTarget.SetPosition(static_cast<int>(value.x), static_cast<int>(value.y));
  mCurrent = value;
}
