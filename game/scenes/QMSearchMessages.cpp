// The scene's messages, the start of play (message 1010 or "StartSearch") with the centring of
// a wide panorama, and the items the scene scripts place through "AddSprite".
#include "anim/KAnimBias.h"
#include "anim/KAnimProperties.h"
#include "anim/KAnimQueue.h"
#include "anim/KLuaFloats.h"
#include "game/scenes/QMSearch.h"
#include "game/scenes/QMSearchList.h"
#include "game/shell/QMGameManager.h"
#include "game/shell/ScriptUtilities.h"
#include "render/TAnimatedSprite.h"
#include "render/TTexture.h"
#include "script/binding/LuaBinding.h"
#include "script/binding/TLuaObjectWrapper.h"
#include "sound/TSound.h"
#include "sound/TSoundInstance.h"
#include "window/TImage.h"
#include "window/TMessage.h"

namespace {

bool IsScrollButton(const str& name) {
  return name == str("scrollRight") || name == str("scrollLeft");
}

}  // namespace

// True when handled here. Either of these ids on a scroll button only ends the panorama push and
// returns false, so other handlers still get the message.
bool QMSearch::OnMessage(TMessage* m) {
  if (!m) return false;
  const str name = m->GetName();
  switch (m->GetId()) {
    case kButtonPress:
    case kQMButtonRelease:
      if (IsScrollButton(name)) mPanorama.EndPush();
      return false;
    case kQMButtonPress:
      if (name == str("scrollRight")) {
        ScrollRight();
        return true;
      }
      if (name == str("scrollLeft")) {
        ScrollLeft();
        return true;
      }
      return false;
    case kQMItemFound:
    case kQMItemFoundMultiple:
    case kQMItemFoundSpecial:
      // The cast waits on the class check: a message of another class with one of these ids is
      // left unhandled.
      if (!m->IsKindOf(QMItemFoundMessage::GetClassId())) return false;
      OnItemFound(static_cast<QMItemFoundMessage*>(m));
      return true;
    case kQMShowHint:
      if (QMSearchHintMessage* hint = QMSearchHintMessage::Cast(m)) {
        ShowHint(hint);
        return true;
      }
      return false;
    case kQMHideHint: HideHint(); return false;
    case kQMStartPlay: {
      // Checked after StartSearch, the handle lets the first undo point be asked for only while
      // this scene still exists.
      TWindowHandle alive(this);
      StartSearch();
      if (alive)
        if (QMGameManager* game = QMGameManager::Instance()) game->CheckForFirstUndoPoint();
      return true;
    }
    case kQMRunLua: RunLuaString(name); return true;
    case kQMChooseTool: ChooseTool(name); return true;
    case kQMSearchNotifier: RemoveFoundItem(name); return true;
    default: return false;
  }
}

// Records the button's top-left as its resting place and hides its own picture, showing the
// animated arrow in the overlay instead. Without the button it returns false and changes nothing.
bool QMSearch::PresentScrollButton(const char* name, TPoint& restingPos,
                                   const boost::shared_ptr<TAnimatedSprite>& arrow, bool& shown) {
  TWindow* button = FindChild(name, -1);
  if (!button) return false;
  restingPos = TPoint(button->GetRect().left, button->GetRect().top);
  if (TImage* image = WindowCast<TImage>(button->FindChild("image0", -1))) image->SetAlpha(0);
  if (arrow) mOverlaySprite->AddChild(arrow);
  shown = true;
  return true;
}

void QMSearch::StartSearch() {
  // The scrollRight button goes with the left arrow and slides out when the panorama reaches its
  // largest position; scrollLeft goes with the right arrow and the smallest position.
  if (PresentScrollButton("scrollRight", mScrollRightButtonPos, mScrollLeftArrow,
                          mScrollLeftArrowShown))
    mPanorama.onReachedMax = &QMSearch::OnPanoramaAtLeftEnd;
  if (PresentScrollButton("scrollLeft", mScrollLeftButtonPos, mScrollRightArrow,
                          mScrollRightArrowShown))
    mPanorama.onReachedMin = &QMSearch::OnPanoramaAtRightEnd;
  // Only with both arrows present does the view pan to the middle; BeginPlay runs either way.
  if (mScrollLeftArrow && mScrollRightArrow) {
    mScrollLeftArrow->Play("DoAnim");
    mScrollRightArrow->Play("DoAnim");
    CenterPanorama();
  }
  BeginPlay();
}

// With background widths 800, 800 and 800 the middle is 1200, inside the second background, so the
// view moves to -800. Message 2016 to this scene is queued after the move, so it comes once the
// move ends.
void QMSearch::CenterPanorama() {
  int32_t total = 0;
  for (int32_t width : mBackgroundOffsets) total += width;
  const int32_t middle = total / 2;
  auto* queue = new KAnimQueue();
  auto* bias = new KEaseInEaseOutSineBias();
  PanToBackgroundAt(middle, queue, bias);
  auto* enable = new KAnimMessageNotifier<2016, QMSearch, str>(this, str());
  queue->Add(enable);
  KReleaseRef(enable);
  KReleaseRef(bias);
  mAnimations.Run(queue);
  KReleaseRef(queue);
}

// Adds widths until the next would pass x and returns minus that background's start, not below
// minPos; an x past all backgrounds gives minus the total, raised to minPos. One background or
// none queues nothing.
int32_t QMSearch::PanToBackgroundAt(int32_t x, KAnimQueue* queue, KAnimBias* bias) {
  if (mBackgroundOffsets.size() <= 1) return 0;
  int32_t before = 0;
  for (int32_t width : mBackgroundOffsets) {
    if (before + width > x) break;
    before += width;
  }
  const int32_t target = std::max(-before, mPanorama.minPos);
  const TVec2 from = KGetSpritePosition(*mSceneSprite);
  if (static_cast<float>(target) == from.x) return target;
  // The move takes the view over: the speed the player gave it does not carry on after it.
  mPanorama.Halt();
  // While disabled, the scroller's Update leaves the view to the move; its position is set to the
  // target so it resumes from where the move ends.
  mPanorama.Disable();
  mPanorama.position = static_cast<float>(target);
  auto* move =
      new KAnimMove<TSprite&>(*mSceneSprite, from, TVec2(static_cast<float>(target), from.y));
  move->SetDuration(mInventoryMoveToCenterDuration);
  move->SetTimer(10, true, true, false);
  move->SetBias(bias);
  if (TClock* clock = GetAnimClock()) move->SetClock(clock);
  queue->Add(move);
  KReleaseRef(move);
  return target;
}

// The background sound starts only on the first call, while mStarted is false; the stopwatch is
// marked on every call.
void QMSearch::BeginPlay() {
  if (!mSolved) {
    if (QMSearchList* list = FindSearchListWindow(this, "searchListWindow")) {
      list->StartGameTimer();
      list->StartHintTimer();
    }
  }
  if (!mStarted && mBackgroundAudio) mBackgroundAudio->Play(true);
  mClickStopwatch.Mark();
  mStarted = true;
}

void QMSearch::AddSpriteFromLua(TLuaTable* table, bool searchable, str name) {
  if (!table) return;
  const str image = table->GetString("image", str());
  if (image.IsEmpty()) return;
  boost::shared_ptr<TTexture> texture = TTexture::Get(image);
  if (!texture) return;
  boost::shared_ptr<TSprite> sprite =
      TSprite::Create(NumberToInt(table->GetNumber("layer", 1)), texture);
  if (searchable) {
    mSceneSprite->AddSprite(sprite, name);
  } else {
    mSceneSprite->AddChild(sprite);
  }
  if (RuntimeSettings().searchSprites)
    DrawTextureBorder(texture, searchable ? 0xFFFF0000u : 0xFF0000FFu, 2);
  const TVec2 position = GetTableVec2(*table, "position", TVec2(0, 0));
  const float w = static_cast<float>(texture->GetWidth());
  const float h = static_cast<float>(texture->GetHeight());
  // The table gives the top-left, but the sprite is placed by its centre: a 100 by 60 picture at
  // (10, 20) with scale 1 stands at (60, 50).
  KSetSpritePosition(*sprite, TVec2(position.x + mBackgroundScale.x * w * 0.5f,
                                    position.y + mBackgroundScale.y * h * 0.5f));
  sprite->SetVisible(true);
  sprite->GetDrawState().transform.Scale(mBackgroundScale.x, mBackgroundScale.y);
  // The script learns the picture's size through its own table.
  lua_State* L = table->GetState();
  // Sets size = {width, height}, unscaled, on the table; settable pops key and value, and the last
  // pop leaves the Lua stack as it was.
  table->Push();
  lua_pushstring(L, "size");
  lua_newtable(L);
  lua_pushnumber(L, texture->GetWidth());
  lua_rawseti(L, -2, 1);
  lua_pushnumber(L, texture->GetHeight());
  lua_rawseti(L, -2, 2);
  lua_settable(L, -3);
  lua_pop(L, 1);
}
