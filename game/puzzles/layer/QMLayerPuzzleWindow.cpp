/*
 * Runs the layer puzzle as one window. PostCreate reads the buttons, sounds, delays, grid and
 * rounds from the layout style, restores a saved round and its pieces, then begins the round.
 * Pieces call back into the window: AddPieceSprite hangs their pictures under the root sprite,
 * SelectPiece and ShowLayerButtons handle the picked photo, and CheckRoundComplete tests the win
 * and re-stacks everything through ArrangeLayers. Animate runs on each animation tick: it ends
 * stray drags, plays the win sound after one delay and runs the round-end script after another. A
 * hint lends a piece's sprite to the overlay in screen coordinates, and ReleaseHintSprite takes it
 * back.
 */
#include "game/puzzles/layer/QMLayerPuzzleWindow.h"

#include "anim/KSpriteWindow.h"
#include "core/EngineLog.h"
#include "game/puzzles/QMPuzzleSound.h"
#include "game/puzzles/layer/QMLayerGrid.h"
#include "game/puzzles/layer/QMLayerPieceSpiders.h"
#include "game/puzzles/layer/QMLayerPuzzlePiece.h"
#include "game/puzzles/layer/QMLayerPuzzleRounds.h"
#include "game/shell/QMGameManager.h"
#include "online/TGameState.h"
#include "render/TRenderer.h"
#include "render/TSprite.h"
#include "render/TTexture.h"
#include "script/binding/LuaBinding.h"
#include "script/binding/TLuaObjectWrapper.h"
#include "script/binding/TScript.h"
#include "sound/TSound.h"
#include "sound/TSoundInstance.h"
#include "window/TButton.h"
#include "window/TModalWindow.h"
#include "window/TWindowManager.h"
#include "window/TWindowStyle.h"

namespace {

const char kRoundBeginScript[] = "scripts/common/round_begin.lua";
const char kHintScript[] = "scripts/common/layer/qm_layer_hint_anim.lua";
const char kNoHintScript[] = "scripts/common/layer/qm_layer_hint_anim_02.lua";
const char kHintSpriteName[] = "layer_anim_hint_sprite";

// Zero or negative style values become 0, so a delay is never negative; for example 1500 stays
// 1500 and -20 becomes 0.
uint32_t Milliseconds(double value) {
  const int ms = NumberToInt(value);
  return ms > 0 ? static_cast<uint32_t>(ms) : 0;
}

class CountPiecesSpider : public TWindowSpider {
public:
  // Counts every piece window among the children, hidden ones of other rounds too, and always
  // returns true so the walk goes on.
  bool Process(TWindow* w) override {
    if (WindowCast<QMLayerPuzzlePiece>(w)) ++mCount;
    return true;
  }
  int32_t mCount = 0;
};

// The first piece in child order, of the current round only or of any: a hidden piece of
// another round may hold the same layer number, and arranging it would leave the round's own
// piece out of order.
class FirstPieceSpider : public TWindowSpider {
public:
  explicit FirstPieceSpider(bool visibleOnly) : mVisibleOnly(visibleOnly) {}
  // Returning false once a piece is found stops the walk at the first match in child order.
  bool Process(TWindow* w) override {
    QMLayerPuzzlePiece* piece = WindowCast<QMLayerPuzzlePiece>(w);
    if (piece && (!mVisibleOnly || piece->IsVisible())) mFound = piece;
    return !mFound;
  }
  bool mVisibleOnly;
  QMLayerPuzzlePiece* mFound = nullptr;
};

}  // namespace

QMLayerPuzzleWindow::QMLayerPuzzleWindow() {
  mSceneSprite = TSprite::Create(0);
  mSceneSprite->GetDrawState().origin = TVec2(0, 0);
  mSceneSprite->GetDrawState().flags |= TDrawParams::kUseOrigin;
}

QMLayerPuzzleWindow::~QMLayerPuzzleWindow() {
  // The pictures may still be held by the overlay or by pieces: they leave the
  // tree here.
  if (mSceneSprite) mSceneSprite->RemoveAllChildren();
  // Also cleared on every mouse move over this window.
  LayerSnapPoint = TPoint(0, 0);
  if (mLayerChangeInstance) mLayerChangeInstance.reset();
}

TSprite* QMLayerPuzzleWindow::GetRootSprite() const { return mSceneSprite.get(); }

QMLayerPuzzlePiece* QMLayerPuzzleWindow::HeldPiece() const {
  // A picked piece holds the pointer until it is let go.
  TWindowManager* wm = TWindowManager::Instance();
  // Only a visible piece of this window that is mid-drag counts; a capture held by any other
  // window gives null.
  auto* piece = wm ? WindowCast<QMLayerPuzzlePiece>(wm->GetCapture()) : nullptr;
  return piece && piece->GetParent() == this && piece->IsDragging() && piece->IsVisible() ? piece
                                                                                          : nullptr;
}

QMLayerGrid* QMLayerPuzzleWindow::GetGrid() const { return static_cast<QMLayerGrid*>(mGrid.Get()); }

QMLayerPuzzleRounds* QMLayerPuzzleWindow::GetRounds() const {
  return static_cast<QMLayerPuzzleRounds*>(mRounds.Get());
}

QMLayerPuzzlePiece* QMLayerPuzzleWindow::GetSelectedPiece() const {
  return static_cast<QMLayerPuzzlePiece*>(mSelectedPiece.Get());
}

int32_t QMLayerPuzzleWindow::CountPieces() const {
  CountPiecesSpider spider;
  // ForEachChild is not const, hence the cast; the count is only read.
  const_cast<QMLayerPuzzleWindow*>(this)->ForEachChild(spider, false);
  return spider.mCount;
}

boost::shared_ptr<TSound> QMLayerPuzzleWindow::LoadSound(TWindowStyle& style, const char* key) {
  return LoadPuzzleSound(style.GetString(key, ""));
}

void QMLayerPuzzleWindow::CountMetric(const char* key) {
  // The value written is always 0; the key alone names the metric.
  if (TGameState* state = TGameState::GetInstance()) state->SetIntState(key, 0);
}

void QMLayerPuzzleWindow::PostCreate(TWindowStyle& style) {
  // Both buttons start with all flags cleared, so they stay hidden until ShowLayerButtons shows
  // them. The first letter picks the slot, and a missing or non-button child leaves that slot
  // empty.
  for (const char* name : {"PlusButton", "MinusButton"}) {
    TWindow* w = FindChild(name, -1);
    if (w) w->SetFlags(0);
    TWindowHandle& slot = name[0] == 'P' ? mPlusButton : mMinusButton;
    slot = TWindowHandle(WindowCast<TButton>(w));
  }
  BindScriptFunctions();
  QMPuzzleWindow::PostCreate(style);

  const str background = style.GetString("bgPath", "");
  // An empty bgPath or a texture that fails to load leaves the root sprite without a background.
  if (!background.IsEmpty())
    if (boost::shared_ptr<TTexture> texture = TTexture::Get(background, 0))
      mSceneSprite->SetTexture(texture);
  mLayerChangeSound = LoadSound(style, "layerChangeSound");
  mPickupPieceSound = LoadSound(style, "pickupPieceSound");
  mDropPieceSound = LoadSound(style, "dropPieceSound");
  mSnapToGridSound = LoadSound(style, "snapToGridSound");
  mRoundCompleteSound = LoadSound(style, "roundCompleteSound");
  mLevelCompleteSound = LoadSound(style, "levelCompleteSound");
  mCorrectSlotSound = LoadSound(style, "correctSlotSound");
  mDelayToPlayWinSound = Milliseconds(style.GetNumber("delayToPlayWinSound", 0));
  mDelayBeforeDialog = Milliseconds(style.GetNumber("delayBeforeDialog", 0));
  // The window takes ownership of the returned table.
  if (TLuaTable* target = style.GetTable("eventTarget")) mEventTarget.reset(target);

  // Focus moves here only when the top modal is a TModalWindow.
  if (TWindowManager* wm = TWindowManager::Instance())
    if (TModalWindow* modal = WindowCast<TModalWindow>(wm->GetTopModal())) modal->SetFocus(this);
  SetAnimTimer(16, true, true, false);

  mGrid = TWindowHandle(WindowCast<QMLayerGrid>(FindChild("QMLAYERGRID", -1)));
  TWindow* rounds = FindChild("QMRounds", -1);
  mRounds = TWindowHandle(WindowCast<QMLayerPuzzleRounds>(rounds));
  // The rounds window stays a child but is hidden by clearing its shown flag.
  if (rounds) rounds->SetFlags(rounds->GetFlags() & ~kWindowShown);
  // The puzzle still runs without them, but cannot be solved as its designer meant.
  if (!mGrid) EngineLog("Layer puzzle %s: the layout has no grid (QMLayerGrid)", GetName().CStr());
  if (!mRounds || GetRounds()->GetRoundCount() == 0)
    EngineLog("Layer puzzle %s: the layout has no rounds (QMLayerPuzzleRounds named QMRounds)",
              GetName().CStr());
  if (!mPlusButton || !mMinusButton)
    EngineLog("Layer puzzle %s: the layout lacks the buttons PlusButton and MinusButton",
              GetName().CStr());
  // The win delays, the hint timing and the layer-change sound's busy time are all measured on
  // this clock in milliseconds.
  mPlayClock.Start();

  QMGameManager* game = QMGameManager::Instance();
  const int saved = game ? game->GetLayerPuzzleRound() : -1;
  // -1 means no saved round. A saved index that SetRound refuses is only logged, and the pieces
  // are then not restored.
  if (saved != -1) {
    QMLayerPuzzleRounds* list = GetRounds();
    if (list && list->SetRound(saved)) {
      LoadLayerPiecesSpider restore;
      ForEachChild(restore, false);
    } else {
      EngineLog(
          "Layer puzzle: saved round %d is not one of its rounds; "
          "starting at the first",
          saved);
    }
  }
  // CheckRoundComplete runs right away because restored pieces may already solve the round; it
  // also saves the round and stacks the layers.
  BeginRound();
  CheckRoundComplete();
  if (TGameState* state = TGameState::GetInstance()) state->SetIntState("InstructionTimeViewed", 0);
}

KSpriteWindow* QMLayerPuzzleWindow::FindOverlay() const {
  TWindow* parent = GetParent();
  return parent ? WindowCast<KSpriteWindow>(parent->FindChild("overlaywindow", -1)) : nullptr;
}

void QMLayerPuzzleWindow::BeginRound() {
  // From here on, mLayerCount counts the sprites that pieces add through AddPieceSprite;
  // ArrangeLayers walks layers 1 to this count.
  mLayerCount = 0;
  mRoundOver = false;
  QMLayerPuzzleRounds* rounds = GetRounds();
  DeactivateRoundsSpider spider(rounds ? rounds->GetCurrentRoundName() : str());
  ForEachChild(spider, false);
  if (KSpriteWindow* overlay = FindOverlay()) {
    const int32_t index = rounds ? rounds->GetCurrentRound() : 0;
    if (TScript* script = overlay->GetScript())
      script->SetGlobalString("round_bubble_round_string", str::Format("round%d", index + 1));
    overlay->SetZOrder(1);
    overlay->RunAnimScript(kRoundBeginScript);
  }
}

void QMLayerPuzzleWindow::AddPieceSprite(const boost::shared_ptr<TSprite>& sprite) {
  if (!sprite || !mSceneSprite) return;
  mSceneSprite->AddChild(sprite);
  // RemovePieceSprite does not lower this count; only BeginRound resets it.
  ++mLayerCount;
}

void QMLayerPuzzleWindow::RemovePieceSprite(const boost::shared_ptr<TSprite>& sprite) {
  if (sprite && mSceneSprite) mSceneSprite->RemoveChild(sprite);
}

void QMLayerPuzzleWindow::CheckRoundComplete() {
  if (mHintActive) return;
  QMLayerPuzzleRounds* rounds = GetRounds();
  if (QMGameManager* game = QMGameManager::Instance())
    game->SetLayerPuzzleRound((rounds ? rounds->GetCurrentRound() : 0) + 1);
  const bool won = CheckWin();
  ArrangeLayers();
  // mRoundOver makes a win count once per round. mWonAt is the start from which Animate measures
  // both delays.
  if (won && !mRoundOver) {
    // Settled: a photo moved while the end dialog waits would un-solve a round already won.
    mRoundOver = true;
    mRoundWon = true;
    mWonAt = mPlayClock.GetTime();
    mWinSoundDue = true;
    // Deselecting also hides the layer buttons.
    SelectPiece(nullptr);
  }
}

bool QMLayerPuzzleWindow::CheckWin() {
  CheckWindowsForWinSpider spider;
  ForEachChild(spider, false);
  return spider.mResult;
}

void QMLayerPuzzleWindow::ArrangeLayers() {
  // The selected piece is the reference if there is one, else the first visible piece; with
  // neither, nothing is re-stacked.
  QMLayerPuzzlePiece* reference = GetSelectedPiece();
  if (!reference) {
    FirstPieceSpider first(true);
    ForEachChild(first, false);
    reference = first.mFound;
  }
  if (!reference) return;
  // Layers go in ascending order, so each higher layer is placed later and ends in front of the
  // lower ones. With layers 1, 2 and 3, piece 3 ends front-most of the three. A layer number that
  // no piece holds is skipped.
  for (int32_t i = 1; i <= mLayerCount; ++i) {
    QMLayerPuzzlePiece* piece = reference;
    if (piece->GetLayer() != i) {
      GetPieceByLayerSpider spider(reference, i);
      ForEachChild(spider, false);
      piece = spider.mFound;
    }
    if (!piece) continue;
    // To the front, then one step back: the front-most child (the grid) keeps
    // its place and higher layers end nearer the front.
    piece->SetZOrder(1);
    piece->SetZOrder(3);
    if (piece->GetSprite()) piece->GetSprite()->SetLayer(i);
    // Every arranged piece saves its position and layer, so each re-stack is also a save.
    piece->SaveState();
  }
  RaiseLayerButtons();
}

void QMLayerPuzzleWindow::RaiseLayerButtons() {
  // The buttons stand beside the picked photo, often over another one; the pieces' windows
  // cover the whole table, so only in front of them do the buttons take their clicks.
  FirstPieceSpider first(false);
  ForEachChild(first, false);
  if (!first.mFound) return;
  for (TWindow* button : {mMinusButton.Get(), mPlusButton.Get()})
    if (button && button->GetParent() == this) button->PlaceAbove(first.mFound);
}

void QMLayerPuzzleWindow::SelectPiece(QMLayerPuzzlePiece* piece) {
  // The highlight lives as child sprites of the old picture, so clearing them removes it. Passing
  // null only deselects.
  if (QMLayerPuzzlePiece* old = GetSelectedPiece()) {
    if (old->GetSprite()) old->GetSprite()->RemoveAllChildren();
    old->SetSelected(false);
    ShowLayerButtons(false, TPoint());
  }
  mSelectedPiece = TWindowHandle(piece);
  if (piece) piece->Highlight();
}

void QMLayerPuzzleWindow::ShowLayerButtons(bool show, const TPoint& at) {
  TWindow* plus = mPlusButton.Get();
  TWindow* minus = mMinusButton.Get();
  // Buttons move only when shown at a nonzero point; at (300,200) plus goes to (280,200) and minus
  // to (280,220). Showing at (0,0) keeps their last place.
  if (show && at != TPoint(0, 0)) {
    if (plus) plus->SetPosition(at.x - 20, at.y);
    if (minus) minus->SetPosition(at.x - 20, at.y + 20);
  }
  for (TWindow* button : {plus, minus}) {
    if (!button) continue;
    const uint32_t flags = button->GetFlags();
    button->SetFlags(show ? flags | kWindowShown : flags & ~kWindowShown);
  }
}

void QMLayerPuzzleWindow::PlayPickupSound() {
  if (mPickupPieceSound) mPickupPieceSound->Play(false);
}

void QMLayerPuzzleWindow::PlaySnapSound() {
  if (mSnapToGridSound) mSnapToGridSound->Play(false);
}

void QMLayerPuzzleWindow::PlayCorrectSound() {
  if (mCorrectSlotSound) mCorrectSlotSound->Play(false);
  CountMetric("++CorrectPhotoPlacements");
}

void QMLayerPuzzleWindow::PlayDropSound() {
  if (mDropPieceSound) mDropPieceSound->Play(false);
  CountMetric("++IncorrectPhotoPlacements");
}

bool QMLayerPuzzleWindow::PlayLayerChangeSound() {
  // With no sound loaded, a layer change is always allowed.
  if (!mLayerChangeSound) return true;
  const float now = static_cast<float>(mPlayClock.GetTime());
  // Written as a negation so a click at exactly the busy time is refused too.
  if (!(mLayerChangeBusyUntil < now)) return false;
  mLayerChangeInstance = mLayerChangeSound->Play(false);
  // The duration is scaled by 1000 to clock milliseconds: a 0.4 sound started at 1000 blocks until
  // 1400, and a click at 1300 does not move the piece.
  mLayerChangeBusyUntil = now + mLayerChangeSound->GetDuration() * 1000.0f;
  return true;
}

void QMLayerPuzzleWindow::LayerPlusButton() {
  // The click is counted even when the sound is busy and the piece does not move.
  CountMetric("++LayerUpDownClicks");
  QMLayerPuzzlePiece* piece = GetSelectedPiece();
  if (piece && PlayLayerChangeSound()) piece->MoveUp();
}

void QMLayerPuzzleWindow::LayerMinusButton() {
  CountMetric("++LayerUpDownClicks");
  QMLayerPuzzlePiece* piece = GetSelectedPiece();
  if (piece && PlayLayerChangeSound()) piece->MoveDown();
}

void QMLayerPuzzleWindow::RunRoundEnd() {
  QMLayerPuzzleRounds* rounds = GetRounds();
  const str name = rounds ? rounds->GetCurrentRoundName() : str();
  // The round is the last when there is no rounds list or index plus one reaches the count; with 3
  // rounds, index 2 gives 3 >= 3.
  const bool last =
      !rounds || static_cast<size_t>(rounds->GetCurrentRound()) + 1 >= rounds->GetRoundCount();
  const str text = str::Format(
      "layer_round_end_modal_round = 'scripts/common/layer/round_end_%s.lua' "
      "DoModal('scripts/common/layer/round_end_modal.lua') %s",
      name.CStr(), last ? "setComplete() puzzleComplete()" : "ChangeRound()");
  // The script may destroy this window, so the handle checks it still lives before the saved round
  // is reset to -1.
  TWindowHandle self(this);
  if (TWindowManager* wm = TWindowManager::Instance()) wm->RunScriptString(this, text);
  if (self && last)
    if (QMGameManager* game = QMGameManager::Instance()) game->SetLayerPuzzleRound(-1);
}

bool QMLayerPuzzleWindow::Animate() {
  // A drag whose release went to another window ends at the next tick, not at the next move
  // over the photos: a press on that button (Hint, Leave) must neither take the photo up again
  // nor leave it unsaved. Only the picked piece is dragged: a press picks the piece it takes.
  if (QMLayerPuzzlePiece* picked = GetSelectedPiece()) picked->DropIfReleased();
  const uint32_t now = mPlayClock.GetTime();
  // The win sound plays once per win, the last round taking the level sound instead of the round
  // sound.
  if (mRoundWon && mWinSoundDue && now >= mWonAt + mDelayToPlayWinSound) {
    mWinSoundDue = false;
    QMLayerPuzzleRounds* rounds = GetRounds();
    const bool last =
        !rounds || static_cast<size_t>(rounds->GetCurrentRound()) + 1 >= rounds->GetRoundCount();
    const boost::shared_ptr<TSound>& sound = last ? mLevelCompleteSound : mRoundCompleteSound;
    if (sound)
      if (boost::shared_ptr<TSoundInstance> playing = sound->Play(false))
        playing->HoldSoundUntilEnd();
  }
  if (mRoundWon && now >= mWonAt + mDelayBeforeDialog) {
    // Cleared before the script runs so the round end starts only once; if the script destroyed
    // this window, the tick returns false.
    mRoundWon = false;
    TWindowHandle self(this);
    RunRoundEnd();
    if (!self) return false;
  }
  if (!mSceneSprite) return false;
  // The whole screen is invalidated on every tick, so the tree redraws each frame.
  if (TWindowManager* wm = TWindowManager::Instance()) wm->Invalidate();
  return true;
}

void QMLayerPuzzleWindow::Draw() {
  if (!mSceneSprite) return;
  TRenderer* renderer = TRenderer::Instance();
  if (!renderer) return;
  // End2d runs only when this call started the 2D pass.
  const bool began = renderer->Begin2d();
  const TDrawParams base(TVec2(0, 0), 1, 1, 0);
  // The photo in the player's hand lies above every other while held, though its layer in the
  // stack stays what it is: the tree draws without it, then it alone on top. A round won while
  // a photo is held shows its whole picture, every photo in its layer.
  boost::shared_ptr<TSprite> held;
  QMLayerPuzzlePiece* piece = mRoundOver ? nullptr : HeldPiece();
  if (piece) held = piece->GetSprite();
  // A sprite no longer under the root, such as one lent to the overlay, or one already hidden, is
  // not drawn on top.
  if (held && (held->GetParent() != mSceneSprite.get() || !held->IsVisible())) held.reset();
  if (held) held->SetVisible(false);
  mSceneSprite->Draw(base, -1);
  if (held) {
    held->SetVisible(true);
    // Drawn with the root's state combined with the base, so it lands where the tree would have
    // put it.
    held->Draw(TSprite::CombineState(mSceneSprite->GetDrawState(), base), -1);
  }
  if (began) renderer->End2d();
}

bool QMLayerPuzzleWindow::OnMouseMove(const TPoint&) {
  LayerSnapPoint = TPoint(0, 0);
  return true;
}

bool QMLayerPuzzleWindow::LayerShowHint() {
  TWindowManager* wm = TWindowManager::Instance();
  TWindow* top = wm ? wm->GetTopModal() : nullptr;
  // A visible "disableHint" child of the top modal refuses the hint.
  TWindow* disable = top ? top->FindChild("disableHint", -1) : nullptr;
  if (disable && disable->IsVisible()) return false;

  // One hint at a time: the photo of the running one is still the overlay's.
  if (mHintActive) return false;

  FindLayerHintPieceSpider spider;
  ForEachChild(spider, false);
  QMLayerPuzzlePiece* piece = spider.mFound;
  KSpriteWindow* overlay = FindOverlay();
  // With no piece to hint, the no-hint animation plays and the call returns false.
  if (!piece) {
    if (overlay) overlay->RunAnimScript(kNoHintScript);
    return false;
  }
  // With no overlay or picture, the call reports success but shows nothing.
  if (!overlay || !piece->GetSprite()) return true;

  SelectPiece(nullptr);
  mHintPiece = TWindowHandle(piece);
  boost::shared_ptr<TSprite> sprite = piece->GetSprite();
  const TRect bounds = piece->GetPictureBounds();
  // The overlay places its sprites on the screen; the puzzle's pictures sit in
  // its own area.
  TPoint origin(0, 0);
  // For a window at screen (100,50), a picture at (30,40) goes to (130,90) in the overlay.
  ClientToScreen(origin);
  mSceneSprite->RemoveChild(sprite);
  piece->SetPicturePosition(bounds.left + origin.x, bounds.top + origin.y);
  // If the overlay refuses the sprite, the picture returns to its old place and parent and no hint
  // runs.
  if (overlay->AddSprite(sprite, kHintSpriteName, 5, "") < 0) {
    piece->SetPicturePosition(bounds.left, bounds.top);
    mSceneSprite->AddChild(sprite);
    mHintPiece = TWindowHandle();
    return false;
  }
  mHintSprite = sprite;
  TPoint dest(0, 0);
  // The destination is the piece's target cell, shifted to screen like the start point; with no
  // grid it stays at the window's corner.
  if (QMLayerGrid* grid = GetGrid()) dest = grid->GetCellPosition(piece->GetGridPosition());
  if (TScript* script = overlay->GetScript()) {
    script->SetGlobalNumber("hintspriteX", bounds.left + origin.x);
    script->SetGlobalNumber("hintspriteY", bounds.top + origin.y);
    script->SetGlobalNumber("hsDestX", dest.x + origin.x);
    script->SetGlobalNumber("hsDestY", dest.y + origin.y);
  }
  BindReleaseHintSprite(overlay);
  overlay->SetZOrder(1);
  // The flag is set only around CheckWin, so the win test treats the piece as placed. The tutorial
  // flag becomes 1 when placing it would still not win the round.
  piece->SetHintPlaced(true);
  const bool wouldWin = CheckWin();
  piece->SetHintPlaced(false);
  if (TScript* script = overlay->GetScript())
    script->SetGlobalNumber("hsPlayTutorial", wouldWin ? 0 : 1);
  mHintActive = true;
  overlay->RunAnimScript(kHintScript);
  // The lent picture is out of the tree, but the other pieces are still re-stacked and saved.
  ArrangeLayers();
  return true;
}

void QMLayerPuzzleWindow::ReleaseHintSprite() {
  KSpriteWindow* overlay = FindOverlay();
  boost::shared_ptr<TSprite> sprite;
  // The swap empties mHintSprite first, so a second call finds no sprite and does not move it
  // again.
  sprite.swap(mHintSprite);
  if (sprite && mHintPiece) {
    // Given back by the sprite lent, whatever the overlay now holds under the hint's name.
    if (overlay && overlay->GetSprite(kHintSpriteName) == sprite) {
      overlay->RemoveSprite(kHintSpriteName);
    } else if (TSprite* parent = sprite->GetParent()) {
      parent->RemoveChild(sprite);
    }
    TPoint origin(0, 0);
    ClientToScreen(origin);
    TMat3& m = sprite->GetDrawState().transform;
    // Row 2 of the transform holds the translation; subtracting the window's screen origin undoes
    // the shift made in LayerShowHint, so (130,90) returns to (30,40).
    m(2, 0) -= static_cast<float>(origin.x);
    m(2, 1) -= static_cast<float>(origin.y);
    mSceneSprite->AddChild(sprite);
  }
  mHintPiece = TWindowHandle();
  mHintActive = false;
  // CheckRoundComplete returns early while a hint plays, so the round is tested here once the hint
  // ends.
  CheckRoundComplete();
}
