/*
 * A window that draws one texture: Init reads image, mask, scale, alpha, mipmap, flip and rotate
 * settings from a style and hands the texture to SetTexture. SetTexture sizes the window to the
 * texture times its scale, swapping width and height when rotated, then sets or clears the opaque
 * flag and asks for a redraw. The opaque flag is set only while a texture is held and
 * mOpaqueWithTexture allows it, which SetAlpha recomputes.
 */
#include "window/TImage.h"

#include "render/TRenderer.h"
#include "render/TTexture.h"
#include "window/TWindowManager.h"
#include "window/TWindowStyle.h"

// Opaque only once it has a texture to draw.
TImage::TImage() = default;

TImage::~TImage() = default;

void TImage::Init(TWindowStyle& style) {
  str image = style.GetString("image", str());
  str mask = style.GetString("mask", str());
  float scale = static_cast<float>(style.GetNumber("scale", 1.0));
  bool alpha = style.GetBool("alpha", false);
  bool mipmap = style.GetBool("mipmap", false);
  uint32_t flags = 0;
  if (style.GetBool("hflip", false)) flags |= kDrawMirrorX;
  if (style.GetBool("vflip", false)) flags |= kDrawMirrorY;
  mRotate = style.GetBool("rotate", false);
  mDrawFlags = flags;
  // Cleared before SetTexture runs, so the ApplyOpaque call inside it leaves a style-declared
  // alpha image non-opaque.
  if (alpha) mOpaqueWithTexture = false;

  boost::shared_ptr<TTexture> texture;
  if (!image.IsEmpty() && !mask.IsEmpty()) {
    texture = TTexture::GetWithMask(image, mask, mipmap);
  } else if (!image.IsEmpty()) {
    texture = TTexture::Get(
        image, (mipmap ? TTexture::kGetMipmap : 0) | (alpha ? TTexture::kGetAlpha : 0));
  }
  SetTexture(texture, scale);
  // A size that the style gives wins over the texture's.
  TWindow::Init(style);
}

void TImage::SizeToTexture() {
  if (!mTexture) return;
  // Adding 0.5 before truncating rounds to the nearest pixel: a 101-pixel texture at scale 0.5
  // gives 50.5 + 0.5 = 51.
  int w = static_cast<int>(static_cast<float>(mTexture->GetWidth()) * mScale + 0.5f);
  int h = static_cast<int>(static_cast<float>(mTexture->GetHeight()) * mScale + 0.5f);
  if (mRotate) {
    SetSize(h, w);
  } else {
    SetSize(w, h);
  }
}

void TImage::SetTexture(const boost::shared_ptr<TTexture>& texture, float scale) {
  mTexture = texture;
  mScale = scale;
  SizeToTexture();
  ApplyOpaque();
  MarkRedraw();
}

void TImage::ApplyOpaque() {
  // Without a texture nothing is drawn, so nothing beneath is hidden.
  const bool opaque = mOpaqueWithTexture && mTexture;
  SetFlags(opaque ? (mFlags | kWindowOpaque) : (mFlags & ~static_cast<uint32_t>(kWindowOpaque)));
}

void TImage::SetAlpha(float alpha) {
  mAlpha = alpha;
  // Opaque needs full alpha, a texture, and a texture with no alpha channel of its own.
  mOpaqueWithTexture = alpha == 1.0f && mTexture && !mTexture->HasAlpha();
  ApplyOpaque();
  MarkRedraw();
}

void TImage::SetDrawFlags(uint32_t flags) {
  mDrawFlags = flags;
  MarkRedraw();
}

void TImage::SetRotate(bool rotate) {
  if (rotate == mRotate) return;
  mRotate = rotate;
  SizeToTexture();
  MarkRedraw();
}

void TImage::Draw() {
  if (!mTexture) return;
  TScoped2d in2d;
  TDrawParams params(TVec2(0, 0), mAlpha, mScale, mDrawFlags | TDrawParams::kUseOrigin);
  if (mRotate) {
    // A quarter turn (π/2 radians) about an origin at the texture's height, matching the swapped
    // size from SizeToTexture.
    params.origin = TVec2(0, static_cast<float>(mTexture->GetHeight()));
    params.transform.Rotate(1.5707964f);
  }
  mTexture->Draw(params);
}
