// The script functions of a sprite window: globals of its own Lua state, each checking that
// the window is still alive before it reaches it.
#include <cfloat>
#include <cmath>

#include "anim/AnimOverKSpriteWindow.h"
#include "anim/ISpriteWindowGame.h"
#include "anim/KAnimBias.h"
#include "anim/KAnimMultiple.h"
#include "anim/KAnimProperties.h"
#include "anim/KAnimQueue.h"
#include "anim/KAnimSound.h"
#include "anim/KFilter.h"
#include "anim/KSpriteWindow.h"
#include "anim/TTextSprite.h"
#include "assets/FileLayer.h"
#include "core/EngineLog.h"
#include "core/TMat3.h"
#include "render/TRenderer.h"
#include "render/TTexture.h"
#include "script/binding/LuaWindowBinding.h"
#include "script/binding/TLuaObjectWrapper.h"
#include "script/binding/TScript.h"
#include "sound/TSound.h"
#include "window/IScriptHost.h"
#include "window/TButton.h"
#include "window/TMessage.h"
#include "window/TModalWindow.h"
#include "window/TWindowManager.h"

namespace {

// The single-precision value of pi, as the scripts' degrees have always been converted.
constexpr double kPi = 3.1415927410125732;

// An empty name gives no ease, so the step keeps whatever bias it already has. Four names pick
// their own curve, and any other non-empty name, a misspelt one included, falls back to the in-out
// sine. The returned object carries the creating reference, which the caller must drop.
KAnimBias* MakeSpriteWindowEase(const str& name) {
  if (name.IsEmpty()) return nullptr;
  if (name == str("sinIn")) return new KEaseInSineBias();
  if (name == str("sinOut")) return new KEaseOutSine();
  if (name == str("powerIn")) return new KEaseInPower(3.0f);
  if (name == str("powerOut")) return new KEaseOutPower(3.0f);
  return new KEaseInEaseOutSineBias();
}

template <class Step>
void Configure(Step* step, int ms, const str& ease) {
  // The script gives milliseconds, and they are passed on unchanged as a float duration.
  step->SetDuration(static_cast<float>(ms));
  // The bias is released right after SetBias, so the step must take a reference of its own to keep
  // it.
  if (KAnimBias* bias = MakeSpriteWindowEase(ease)) {
    step->SetBias(bias);
    KReleaseRef(bias);
  }
}

// Replaces the rotation rows of the transform; an earlier scale goes with them, the position
// stays.
void SetRotation(TSprite& sprite, float angle) {
  // Rows 0 and 1 hold the rotation and scale, and row 2 holds the position that the location
  // setters write. A sprite scaled by 2 and then rotated here is drawn at scale 1 again, in the
  // same place.
  TMat3& m = sprite.GetDrawState().transform;
  const TMat3 r = TMat3::Rotation(angle);
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 3; ++col) m(row, col) = r(row, col);
}

// A transform axis at most this long has been shrunk to nothing: a zero scale stands as the
// single-precision epsilon times the sprite's earlier scale.
constexpr float kNothing = FLT_EPSILON * 1024.0f;

bool IsTable(TLuaTable* value) {
  if (!value) return false;
  lua_State* L = value->GetState();
  // The value is pushed only to read its Lua type. The pop leaves the stack as the script left it.
  value->Push(L);
  const bool table = lua_istable(L, -1);
  lua_pop(L, 1);
  return table;
}

}  // namespace

void KSpriteWindow::BindScriptFunctions() {
  // The names bound here are globals of the window's own Lua state, and scripts call them by
  // exactly these strings. Several differ from the method they reach, for example "_AddSprite"
  // calls AddEmptySprite, "_RemoveSprite" calls RemoveSpriteByName and "_Start" calls StartQueue.
  // Renaming one breaks every script that uses it. mScript must already exist.
  lua_State* L = mScript->GetState();
  BindWindowMethod(L, "_AddTextureSprite", this, &KSpriteWindow::AddTextureSprite);
  BindWindowMethod(L, "_AddSprite", this, &KSpriteWindow::AddEmptySprite);
  BindWindowMethod(L, "_AddColorSprite", this, &KSpriteWindow::AddColorSprite);
  BindWindowMethod(L, "_AddTextSprite", this, &KSpriteWindow::AddTextSprite);
  BindWindowMethod(L, "_SetSpriteLocX", this, &KSpriteWindow::SetSpriteLocX);
  BindWindowMethod(L, "_SetSpriteLocY", this, &KSpriteWindow::SetSpriteLocY);
  BindWindowMethod(L, "_SetSpriteLoc", this, &KSpriteWindow::SetSpriteLoc);
  BindWindowMethod(L, "_SetSpriteOpacity", this, &KSpriteWindow::SetSpriteOpacity);
  BindWindowMethod(L, "_SetSpriteScale", this, &KSpriteWindow::SetSpriteScale);
  BindWindowMethod(L, "_SetSpriteDimmensions", this, &KSpriteWindow::SetSpriteDimmensions);
  BindWindowMethod(L, "_SetSpriteRotationRadians", this, &KSpriteWindow::SetSpriteRotationRadians);
  BindWindowMethod(L, "_SetSpriteRotationDegrees", this, &KSpriteWindow::SetSpriteRotationDegrees);
  BindWindowMethod(L, "_SetSpriteAnchorPoint", this, &KSpriteWindow::SetSpriteAnchorPoint);
  BindWindowMethod(L, "CenterRegisterInPlace", this, &KSpriteWindow::CenterRegisterInPlace);
  BindWindowMethod(L, "ResetSprite", this, &KSpriteWindow::ResetSprite);
  BindWindowMethod(L, "SetSpriteBlur", this, &KSpriteWindow::SetSpriteBlur);
  BindWindowMethod(L, "SetSpriteMask", this, &KSpriteWindow::SetSpriteMask);
  BindWindowMethod(L, "IsSpriteExist", this, &KSpriteWindow::IsSpriteExist);
  BindWindowMethod(L, "_RemoveSprite", this, &KSpriteWindow::RemoveSpriteByName);
  BindWindowMethod(L, "_AddMoveAnim", this, &KSpriteWindow::AddMoveAnim);
  BindWindowMethod(L, "_AddScaleAnim", this, &KSpriteWindow::AddScaleAnim);
  BindWindowMethod(L, "_AddRotationAnim", this, &KSpriteWindow::AddRotationAnim);
  BindWindowMethod(L, "_AddBlendAnim", this, &KSpriteWindow::AddBlendAnim);
  BindWindowMethod(L, "_AddTimer", this, &KSpriteWindow::AddTimer);
  BindWindowMethod(L, "_AddStartSound", this, &KSpriteWindow::AddStartSound);
  BindWindowMethod(L, "_AddStopSound", this, &KSpriteWindow::AddStopSound);
  BindWindowMethod(L, "StartMulti", this, &KSpriteWindow::StartMulti);
  BindWindowMethod(L, "EndMulti", this, &KSpriteWindow::EndMulti);
  BindWindowMethod(L, "_Start", this, &KSpriteWindow::StartQueue);
  BindWindowMethod(L, "ShowButton", this, &KSpriteWindow::ShowButton);
  BindWindowMethod(L, "HideButton", this, &KSpriteWindow::HideButton);
  BindWindowMethod(L, "SetButtonPosition", this, &KSpriteWindow::SetButtonPosition);
  BindWindowMethod(L, "CreateButton", this, &KSpriteWindow::CreateButton);
  BindWindowMethod(L, "DoModal", this, &KSpriteWindow::DoModal);
  BindWindowMethod(L, "CloseWindow", this, &KSpriteWindow::CloseWindow);
  BindWindowMethod(L, "BlackenWindow", this, &KSpriteWindow::BlackenWindow);
  BindWindowMethod(L, "DeactivateWindow", this, &KSpriteWindow::DeactivateWindow);
  BindWindowMethod(L, "ActivateMapButtonAnims", this, &KSpriteWindow::ActivateMapButtonAnims);
  BindWindowMethod(L, "DeActivateMapButtonAnims", this, &KSpriteWindow::DeActivateMapButtonAnims);
  BindWindowMethod(L, "SendGameMessage", this, &KSpriteWindow::SendGameMessage);
  BindWindowMethod(L, "AddParticleSystem", this, &KSpriteWindow::AddParticleSystem);
  BindWindowMethod(L, "SetParticleLoc", this, &KSpriteWindow::SetParticleLoc);
  BindWindowMethod(L, "StartParticleSystem", this, &KSpriteWindow::StartParticleSystem);
  BindWindowMethod(L, "StopParticleSystem", this, &KSpriteWindow::StopParticleSystem);
}

int KSpriteWindow::AddTextureSprite(str name, str texture, int layer, str parent) {
  // The texture is used both for creating the sprite and as its texture. The result is
  // AddSprite's, so -1 means the parent is unknown or the name is taken.
  boost::shared_ptr<TTexture> t = LoadSpriteTexture(texture);
  boost::shared_ptr<TSprite> sprite = TSprite::Create(layer, t);
  sprite->SetTexture(t);
  return AddSprite(sprite, name, layer, parent);
}

int KSpriteWindow::AddEmptySprite(str name, int layer, str parent) {
  return AddSprite(TSprite::Create(layer), name, layer, parent);
}

int KSpriteWindow::AddColorSprite(str name, int layer, float width, float height, TLuaTable* colour,
                                  str parent) {
  // Components are read from Lua indices 1 to 4, and a missing entry counts as 0. Anything but a
  // table leaves all four at zero.
  float c[4] = {0, 0, 0, 0};
  if (IsTable(colour))
    for (int i = 0; i < 4; ++i) c[i] = static_cast<float>(colour->GetNumberAt(i + 1, 0));
  // Past the int range, or not a number, the plain cast is undefined: taken at the edges.
  const int w = NumberToInt(width), h = NumberToInt(height);
  boost::shared_ptr<TTexture> texture;
  // A side of zero or less leaves the texture empty. The sprite is still made and added, but it
  // has nothing to draw.
  if (w > 0 && h > 0) texture = TTexture::Create(w, h, true);
  TRenderer* renderer = TRenderer::Instance();
  // Without a renderer the texture is created but never filled.
  if (texture && renderer)
    renderer->FillRect(TRect(0, 0, w, h), TColor(c[0], c[1], c[2], c[3]), texture);
  return AddSprite(TSprite::Create(layer, texture), name, layer, parent);
}

int KSpriteWindow::AddTextSprite(str name, TLuaTable* description, int layer, str parent) {
  // Anything but a table describes no text.
  if (!IsTable(description)) return -1;
  // The sprite's layer comes from AddSprite's argument, not from the description table.
  boost::shared_ptr<TSprite> sprite = CreateTextSprite(*description);
  return AddSprite(sprite, name, layer, parent);
}

boost::shared_ptr<TSprite> KSpriteWindow::NamedSprite(const char* function, const str& name) const {
  // A null result is logged here, so callers return quietly.
  boost::shared_ptr<TSprite> sprite = GetSprite(name);
  if (!sprite)
    EngineLog("Sprite window \"%s\": %s: no sprite named \"%s\"", GetName().CStr(), function,
              name.CStr());
  return sprite;
}

boost::shared_ptr<TSprite> KSpriteWindow::NamedSpriteToSet(
    const char* function, const str& name, std::initializer_list<float> values) const {
  // The values are checked before the name is looked up. A bad value on an unknown sprite logs
  // only the value message.
  for (float v : values) {
    if (std::isfinite(v)) continue;
    EngineLog(
        "Sprite window \"%s\": %s: a value for \"%s\" is not a finite number; the sprite "
        "keeps its current value",
        GetName().CStr(), function, name.CStr());
    return nullptr;
  }
  return NamedSprite(function, name);
}

void KSpriteWindow::SetSpriteLocX(str name, float x) {
  // Row 2, column 0 of the transform is the x position, and column 1 is the y position.
  if (boost::shared_ptr<TSprite> s = NamedSpriteToSet("_SetSpriteLocX", name, {x}))
    s->GetDrawState().transform(2, 0) = x;
}

void KSpriteWindow::SetSpriteLocY(str name, float y) {
  if (boost::shared_ptr<TSprite> s = NamedSpriteToSet("_SetSpriteLocY", name, {y}))
    s->GetDrawState().transform(2, 1) = y;
}

void KSpriteWindow::SetSpriteLoc(str name, float x, float y) {
  if (boost::shared_ptr<TSprite> s = NamedSpriteToSet("_SetSpriteLoc", name, {x, y})) {
    s->GetDrawState().transform(2, 0) = x;
    s->GetDrawState().transform(2, 1) = y;
  }
}

void KSpriteWindow::SetSpriteOpacity(str name, float opacity) {
  if (boost::shared_ptr<TSprite> s = NamedSpriteToSet("_SetSpriteOpacity", name, {opacity}))
    s->GetDrawState().alpha = opacity;
}

void KSpriteWindow::SetSpriteScale(str name, float sx, float sy) {
  // Shrunk to (nearly) nothing rather than to a transform no later scale can bring back.
  const TVec2 scale = KNonZeroScale(TVec2(sx, sy));
  boost::shared_ptr<TSprite> s = NamedSpriteToSet("_SetSpriteScale", name, {sx, sy});
  if (!s) return;
  TMat3 m = s->GetDrawState().transform;
  // The factor multiplies the current transform instead of replacing its scale. The later scale
  // step relies on this when it tests the row lengths against kNothing.
  m.Scale(scale.x, scale.y);
  // If the product would overflow, KSetFiniteTransform refuses it and the old transform stays.
  if (!KSetFiniteTransform(*s, m))
    EngineLog(
        "Sprite window \"%s\": _SetSpriteScale: the scale of \"%s\" would pass the range of "
        "numbers it can hold; the sprite keeps its current value",
        GetName().CStr(), name.CStr());
}

void KSpriteWindow::SetSpriteDimmensions(str name, float width, float height) {
  boost::shared_ptr<TSprite> s = NamedSpriteToSet("_SetSpriteDimmensions", name, {width, height});
  // Without a texture there is no size to measure against, so nothing changes.
  if (!s || !s->GetTexture()) return;
  const float tw = static_cast<float>(s->GetTexture()->GetWidth());
  const float th = static_cast<float>(s->GetTexture()->GetHeight());
  if (tw <= 0 || th <= 0) return;
  // The size becomes a factor of the texture's size. For example, a width of 200 on a
  // 100-pixel-wide texture gives 2. The name is looked up again inside SetSpriteScale.
  SetSpriteScale(name, width / tw, height / th);
}

void KSpriteWindow::SetSpriteRotationRadians(str name, float angle) {
  if (boost::shared_ptr<TSprite> s = NamedSpriteToSet("_SetSpriteRotationRadians", name, {angle}))
    SetRotation(*s, angle);
}

void KSpriteWindow::SetSpriteRotationDegrees(str name, float degrees) {
  if (boost::shared_ptr<TSprite> s = NamedSpriteToSet("_SetSpriteRotationDegrees", name, {degrees}))
    SetRotation(*s, static_cast<float>(degrees * kPi / 180.0));
}

void KSpriteWindow::SetSpriteAnchorPoint(str name, float x, float y) {
  boost::shared_ptr<TSprite> s = NamedSpriteToSet("_SetSpriteAnchorPoint", name, {x, y});
  if (!s) return;
  // The origin is taken as given, and the translation is not adjusted, so the sprite can appear to
  // shift.
  s->GetDrawState().origin = TVec2(x, y);
  s->GetDrawState().flags |= 8;
}

void KSpriteWindow::CenterRegisterInPlace(str name) {
  boost::shared_ptr<TSprite> s = NamedSprite("CenterRegisterInPlace", name);
  if (!s || !s->GetTexture()) return;
  TSpriteDrawState& d = s->GetDrawState();
  // The centre is computed in floats, so an odd size keeps its half pixel. For example, 101 x 60
  // gives (50.5, 30).
  const TVec2 origin(s->GetTexture()->GetWidth() * 0.5f, s->GetTexture()->GetHeight() * 0.5f);
  // The translation moves by the same amount as the origin. For example, going from origin (0, 0)
  // to (50, 30) adds 50 and 30 to the position.
  d.transform(2, 0) += origin.x - d.origin.x;
  d.transform(2, 1) += origin.y - d.origin.y;
  d.origin = origin;
}

void KSpriteWindow::ResetSprite(str name) {
  boost::shared_ptr<TSprite> s = NamedSprite("ResetSprite", name);
  if (!s) return;
  s->GetDrawState().alpha = 1.0f;
  // The position goes too, along with rotation and scale, because the whole matrix is replaced
  // with a default TMat3. The origin and texture stay.
  s->GetDrawState().transform = TMat3();
}

void KSpriteWindow::SetSpriteBlur(str name, int radius) {
  boost::shared_ptr<TSprite> s = NamedSprite("SetSpriteBlur", name);
  if (!s || !s->GetTexture()) return;
  // KBlur clamps the radius, so a negative one blurs nothing and a huge one is capped at 254.
  KBlur* blur = new KBlur(static_cast<float>(radius));
  boost::shared_ptr<TTexture> blurred = FilteredCopy(blur, s->GetTexture());
  // Only this creating reference is dropped. FilteredCopy has finished with the filter by this
  // point.
  KReleaseRef(blur);
  // FilteredCopy returns empty when the copy cannot be made, and then the sprite keeps its
  // unblurred texture.
  if (blurred) s->SetTexture(blurred);
}

void KSpriteWindow::SetSpriteMask(str name, str maskName) {
  boost::shared_ptr<TSprite> s = NamedSprite("SetSpriteMask", name);
  // The mask is fetched before the sprite is checked, so an unknown sprite still loads the mask.
  boost::shared_ptr<TTexture> mask = TTexture::Get(maskName, 0);
  if (!s || !s->GetTexture() || !mask || !mask->HasAlpha()) return;
  TRenderer* r = TRenderer::Instance();
  // The render target here is the mask texture: the sprite's texture is drawn into it, and the
  // sprite itself is not changed.
  if (!r || !r->BeginRenderTarget(mask, 4)) return;
  {
    // The 2D scope closes at the brace, so it ends before EndRenderTarget.
    TScoped2d in2d;
    boost::shared_ptr<TTexture> t = s->GetTexture();
    TSpriteDrawState state;
    // The integer halving drops the odd pixel. For example, a width of 101 places the draw at 50.
    state.transform(2, 0) = static_cast<float>(t->GetWidth() >> 1);
    state.transform(2, 1) = static_cast<float>(t->GetHeight() >> 1);
    // A throwaway sprite draws the texture with its own default state, so the named sprite's
    // transform and alpha play no part.
    boost::shared_ptr<TSprite> once = TSprite::Create(0, t);
    once->Draw(state, 0);
  }
  r->EndRenderTarget();
}

// This reads only the name map. It does not log, unlike the setters.
bool KSpriteWindow::IsSpriteExist(str name) { return mSprites.count(name) != 0; }

bool KSpriteWindow::RemoveSpriteByName(str name) {
  auto it = mSprites.find(name);
  if (it == mSprites.end()) return false;
  // This local reference keeps the sprite alive while it is detached and its entry erased.
  boost::shared_ptr<TSprite> sprite = it->second;
  // Only this name is erased. The names of the sprite's children stay in the map, although the
  // children have left the tree along with it.
  if (TSprite* parent = sprite->GetParent()) parent->RemoveChild(sprite);
  mSprites.erase(it);
  return true;
}

void KSpriteWindow::AppendStep(KAnimProcess* step) {
  // The group or queue takes its own reference before the release. Without that, the release would
  // delete the step, whose count starts at the creating reference. mQueue must exist.
  if (mGroup)
    mGroup->Add(step);
  else
    mQueue->Add(step);
  KReleaseRef(step);
}

template <template <class> class Step, class V>
Step<KSpritePtr>* KSpriteWindow::AppendSpriteStep(const char* function, const str& name, int ms,
                                                  const V& from, const V& to, const str& ease) {
  boost::shared_ptr<TSprite> s = NamedSprite(function, name);
  if (!s) return nullptr;
  if (!KIsFiniteStep(from, to)) {
    EngineLog(
        "Sprite window \"%s\": %s: a value for \"%s\" is not a finite number; the sprite "
        "keeps its current value",
        GetName().CStr(), function, name.CStr());
    // The wait keeps the later steps on the script's timing, as if the step had run.
    AddTimer(ms);
    return nullptr;
  }
  // The step holds the sprite's shared pointer, so removing the sprite by name does not free it
  // while the step waits.
  auto* step = new Step<KSpritePtr>(s, from, to);
  Configure(step, ms, ease);
  AppendStep(step);
  return step;
}

void KSpriteWindow::AddMoveAnim(str name, int ms, float fromX, float fromY, float toX, float toY,
                                str ease) {
  // The queue holds the step now; the pointer is only used to set its tick.
  if (auto* step = AppendSpriteStep<KAnimMove>("_AddMoveAnim", name, ms, TVec2(fromX, fromY),
                                               TVec2(toX, toY), ease))
    step->SetTimer(10, true, true, false);
}

void KSpriteWindow::AddScaleAnim(str name, int ms, float fromX, float fromY, float toX, float toY,
                                 str ease) {
  auto* step = AppendSpriteStep<KAnimScale>("_AddScaleAnim", name, ms, TVec2(fromX, fromY),
                                            TVec2(toX, toY), ease);
  if (!step) return;
  // The step undoes its start value first. A start of zero is where the sprite stands only
  // when it was shrunk to nothing; from its own size it grows from nothing to `to` of that
  // size, rather than to `to` over the epsilon that stands in for zero.
  const TMat3& m = GetSprite(name)->GetDrawState().transform;
  auto standing = [&](float from, int row) {
    // The row length is the sprite's present scale on that axis. For example, a sprite at scale 1
    // has a length of 1, which is above kNothing, so a start of 0 grows it from nothing to `to` of
    // its own size.
    return from == 0.0f && std::hypot(m(row, 0), m(row, 1)) > kNothing;
  };
  TVec2 current = step->GetCurrent();
  if (standing(fromX, 0)) current.x = 1.0f;
  if (standing(fromY, 1)) current.y = 1.0f;
  step->SetCurrent(current);
}

void KSpriteWindow::AddRotationAnim(str name, int ms, float from, float to, str ease) {
  AppendSpriteStep<KAnimRotate>("_AddRotationAnim", name, ms, from, to, ease);
}

void KSpriteWindow::AddBlendAnim(str name, int ms, float from, float to, str ease) {
  AppendSpriteStep<KAnimOpacity>("_AddBlendAnim", name, ms, from, to, ease);
}

void KSpriteWindow::AddTimer(int ms) {
  // Negative times are clamped first. A cast of -5 to unsigned would give a wait of about 49 days.
  AppendStep(new KAnimTimer<TAnimTask>(static_cast<uint32_t>(ms < 0 ? 0 : ms)));
}

void KSpriteWindow::AddStartSound(str sound, int group, bool option, bool music, int fade,
                                  bool wait) {
  // An empty sound name adds no steps, not even the fade or the wait.
  if (sound.IsEmpty()) return;
  // Groups below 1003 are offset, so 2 becomes 1005. From 1003 up, the group is used as given.
  if (group < 1003) group += 1003;
  ISpriteWindowGame* game = ISpriteWindowGame::Get();
  // The player's level is divided by 1000 and capped at 1, with no lower bound.
  float level =
      static_cast<float>((music ? game->GetMusicLevel() : game->GetSoundLevel()) / 1000.0);
  if (level > 1.0f) level = 1.0f;
  // Without a fade the group is set to the player's level first, so the sound starts at it;
  // left alone it would play at whatever the group had.
  if (fade <= 0) AppendStep(new KAnimSoundFader(group, level, level, 0));
  AppendStep(new KAnimSound(TSound::Get(sound, option, group), music, str()));
  if (fade > 0) {
    // The fade starts only after the sound step, and rises from 0 to the player's level over
    // `fade` ms.
    AppendStep(new KAnimSoundFader(group, 0.0f, level, static_cast<uint32_t>(fade)));
    // The wait has the same length as the fade, so the next queued step starts once the fade is
    // done. Without a fade, wait is ignored.
    if (wait) AddTimer(fade);
  }
}

void KSpriteWindow::AddStopSound(int group, int fade, bool wait) {
  if (group < 1003) group += 1003;
  // Zero becomes a 5 ms fade, so only a negative fade stops the sound at once.
  if (fade == 0) fade = 5;
  if (fade < 0) fade = 0;
  AppendStep(new KAnimSoundFader(group, -1.0f, 0.0f, static_cast<uint32_t>(fade)));
  // The wait uses the adjusted fade, so a fade of 0 waits 5 ms.
  if (wait) AddTimer(fade);
}

void KSpriteWindow::StartMulti() {
  // A second StartMulti keeps the open group. Every step appended until EndMulti goes into it.
  if (!mGroup) mGroup = new KAnimMultiple();
}

void KSpriteWindow::EndMulti() {
  // Without an open group this does nothing, so an unmatched EndMulti is harmless.
  if (!mGroup) return;
  KAnimMultiple* group = mGroup;
  // The pointer is cleared before the hand-off, so later steps go to the queue again.
  mGroup = nullptr;
  mQueue->Add(group);
  KReleaseRef(group);
}

// This only raises the flag; nothing is started from here.
void KSpriteWindow::StartQueue() { mStartPending = true; }

void KSpriteWindow::ShowButton(str name) {
  // A missing child, or one that is not a button, is ignored.
  if (TButton* button = WindowCast<TButton>(FindChild(name, -1)))
    button->SetFlags(button->GetFlags() | kWindowShown);
}

void KSpriteWindow::HideButton(str name) { HideNamedButton(name); }

void KSpriteWindow::SetButtonPosition(str name, float x, float y) {
  TWindow* w = FindChild(name, -1);
  if (!w) return;
  if (!std::isfinite(x) || !std::isfinite(y)) {
    EngineLog(
        "Sprite window \"%s\": SetButtonPosition: a value for \"%s\" is not a finite number; "
        "the button keeps its place",
        GetName().CStr(), name.CStr());
    return;
  }
  // NumberToInt handles values beyond the int range, and fractions are truncated.
  w->SetPosition(NumberToInt(x), NumberToInt(y));
}

void KSpriteWindow::CreateButton(str table, str button) {
  TWindowManager* manager = TWindowManager::Instance();
  if (!manager) return;
  // The names are formatted straight into Lua text that runs in the top modal window's script,
  // where MakeDialog builds the button.
  manager->RunScriptString(
      manager->GetTopModal(),
      str::Format("%s.name = '%s'  newTable = {} table.insert(newTable, Button(%s)) "
                  "MakeDialog(newTable)",
                  table.CStr(), button.CStr(), table.CStr()));
  TWindow* top = manager->GetTopModal();
  TWindow* made = top ? top->FindChild(button, -1) : nullptr;
  // A button that cannot be found, or a name that finds this window, leaves things as they are.
  if (!made || made == this) return;
  TWindow* owner = made->GetParent();
  if (!owner) return;
  // The button is moved from the window the dialog builder put it in to this window, so it is laid
  // out and drawn with the sprites.
  std::unique_ptr<TWindow> moved = owner->RemoveChild(made);
  if (moved) AddChild(std::move(moved), true);
}

void KSpriteWindow::DoModal(str file) {
  TWindowManager* manager = TWindowManager::Instance();
  if (!manager) return;
  manager->PushModal(std::make_unique<TModalWindow>());
  TWindow* top = manager->GetTopModal();
  if (!top) return;
  top->SetName(file);
  // The handle is tested after the script runs, because the script may already have closed the
  // window.
  TWindowHandle modal(top);
  if (manager->RunScriptFile(top, file)) return;
  // A dialog that could not be built would be an empty window over the screen that nothing
  // closes: it goes again.
  if (!FileExists(file))
    EngineLog("Sprite window \"%s\": cannot find dialog script \"%s\"", GetName().CStr(),
              file.CStr());
  if (modal) manager->DoPopModal(modal->GetIdString());
}

void KSpriteWindow::CloseWindow() {
  // The particle script is reset before the checks, so it happens even when nothing is closed.
  mParticles.InitScript();
  TWindowManager* manager = TWindowManager::Instance();
  TWindow* parent = GetParent();
  if (!manager || !parent) return;
  if (parent->IsKindOf(TModalWindow::GetClassId())) {
    // A direct modal parent is closed by its name.
    manager->DoPopModal(parent->GetName());
    return;
  }
  // Laid out inside another window: the screen to close is the modal window holding it, which
  // a name of a window that is not modal would never reach.
  if (TModalWindow* modal = GetModalParent()) manager->DoPopModal(modal->GetIdString());
}

void KSpriteWindow::BlackenWindow() { ISpriteWindowGame::Get()->BlackenWindow(); }

void KSpriteWindow::DeactivateWindow() {
  // The map is cleared and the tree emptied below the root, which stays. The queue, script and
  // particles are left running.
  mSprites.clear();
  mRoot->RemoveAllChildren();
  SetFlags(GetFlags() & ~kWindowShown);
}

void KSpriteWindow::SendGameMessage(str text) {
  TWindowManager* manager = TWindowManager::Instance();
  if (!manager) return;
  // Only these two texts are recognised, and any other text is ignored.
  if (text == str("enableButtons"))
    manager->PostMessage(new TMessage(kAnimEnableButtons, "Enable Buttons from Anim"));
  else if (text == str("disableButtons"))
    manager->PostMessage(new TMessage(kAnimDisableButtons, "Disable Buttons from Anim"));
}

void KSpriteWindow::AddParticleSystem(str file, str follow) {
  // dLocus is defined before Load, so the particle script can use it while loading. gActive is set
  // true straight afterwards.
  mParticles.DefineMember("dLocus", &mLocus);
  mParticles.Load(file);
  mFollowSprite = follow;
  if (TScript* script = mParticles.GetScript()) script->DoLuaString("gActive = true");
}

void KSpriteWindow::SetParticleLoc(float x, float y) {
  // Non-finite values are refused so the locus keeps its last point.
  if (!std::isfinite(x) || !std::isfinite(y)) {
    EngineLog(
        "Sprite window \"%s\": SetParticleLoc: a value that is not a finite number; the "
        "particles keep their place",
        GetName().CStr());
    return;
  }
  mLocus.SetPoint(TVec2(x, y));
}

void KSpriteWindow::StartParticleSystem() {
  // Before AddParticleSystem has loaded a script, this and StopParticleSystem do nothing.
  if (TScript* script = mParticles.GetScript()) script->DoLuaString("gActive = true");
}

void KSpriteWindow::StopParticleSystem() {
  if (TScript* script = mParticles.GetScript()) script->DoLuaString("gActive = false");
}
