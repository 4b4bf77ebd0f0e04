/*
 * Runs one photo of the layer puzzle: a window as large as the puzzle window whose picture is a
 * sprite added to the puzzle's root sprite. A press on the picture selects the piece and captures
 * the pointer. Each move either follows the pointer, held inside the puzzle window, or jumps to
 * the grid's LayerSnapPoint. The release drops the piece: on the grid it takes a free layer, a
 * sound plays and the puzzle checks its round. A piece counts as solved at its target cell above
 * every piece it covers. Position and layer are saved as user data under the piece's
 * round-qualified name.
 */
#include "game/puzzles/layer/QMLayerPuzzlePiece.h"

#include <cstring>

#include "core/EngineLog.h"
#include "core/TColor.h"
#include "game/puzzles/layer/QMLayerGrid.h"
#include "game/puzzles/layer/QMLayerPieceSpiders.h"
#include "game/puzzles/layer/QMLayerPuzzleRounds.h"
#include "game/puzzles/layer/QMLayerPuzzleWindow.h"
#include "game/shell/QMGameManager.h"
#include "render/TRenderer.h"
#include "render/TSprite.h"
#include "render/TTexture.h"
#include "script/binding/LuaBinding.h"
#include "script/binding/TLuaObjectWrapper.h"
#include "window/TWindowManager.h"
#include "window/TWindowStyle.h"

// Shared by all pieces; the destructor of any one piece clears it.
TAssetMap QMLayerPuzzlePiece::sAssets;

namespace {

// Used for bounds, so picture rectangles are in the picture's own parent coordinates without the
// root's transform.
const TDrawParams kIdentity(TVec2(0, 0), 1, 1, 0);

// The draw state the pictures' parent gives them: the puzzle's root sprite.
TDrawParams RootState(QMLayerPuzzleWindow* puzzle) {
  if (puzzle)
    if (TSprite* root = puzzle->GetRootSprite()) return root->GetDrawState();
  return kIdentity;
}

}  // namespace

QMLayerPuzzlePiece::QMLayerPuzzlePiece() {
  SetPosition(0, 0);
  // This size holds until Init resizes the piece to its puzzle window.
  SetSize(kWidth, kHeight);
}

QMLayerPuzzlePiece::~QMLayerPuzzlePiece() {
  // Clears the assets shared by every piece, not just this one's.
  sAssets.Clear();
  if (mSprite) {
    // Children such as highlight overlays are dropped before the picture leaves the puzzle's root
    // sprite.
    mSprite->RemoveAllChildren();
    if (TSprite* parent = mSprite->GetParent()) parent->RemoveChild(mSprite);
  }
  mSprite.reset();
  mCoveredCells.clear();
  mPiecesCovered.reset();
}

void QMLayerPuzzlePiece::Init(TWindowStyle& style) {
  sAssets.SetAutoLoad(true);
  boost::shared_ptr<TTexture> texture;
  sAssets.GetTexture(texture, style.GetString("art", ""));
  mStartingLayer = NumberToInt(style.GetNumber("startingLayer", 0));
  mLayer = mStartingLayer;
  mSprite = TSprite::Create(mLayer, texture);
  mOffsetY = NumberToInt(style.GetNumber("offsetY", 100));
  mOffsetX = NumberToInt(style.GetNumber("offsetX", 100));
  TDrawParams& state = mSprite->GetDrawState();
  // With a zero origin in use, the transform's translation is the picture's top-left corner, which
  // GetPicturePosition and the clamping in OnMouseMove rely on.
  state.origin = TVec2(0, 0);
  state.flags |= TDrawParams::kUseOrigin;
  SetPicturePosition(mOffsetX, mOffsetY);
  // Without a puzzle-window parent the picture is never added to any scene, and most actions below
  // then do nothing.
  mPuzzleWindow = WindowCast<QMLayerPuzzleWindow>(GetParent());
  if (mPuzzleWindow) {
    mPuzzleWindow->AddPieceSprite(mSprite);
    // A picture dragged to the table's lowest strip is still pressed there.
    SetSize(mPuzzleWindow->GetWidth(), mPuzzleWindow->GetHeight());
  }
  mPiecesCovered.reset(style.GetTable("piecesCovered"));
  mGridPosition = NumberToInt(style.GetNumber("gridPosition", 0));
  mRound = style.GetString("round", "");
}

void QMLayerPuzzlePiece::PostCreate(TWindowStyle&) {
  // Names carry the round, so that pieces of several rounds may share a layout
  // name.
  SetName(str::Format("%s_%s", GetName().CStr(), mRound.CStr()));
}

TRect QMLayerPuzzlePiece::GetPictureBounds() const {
  TRect b;
  if (mSprite) mSprite->GetBounds(b, kIdentity, 0);
  return b;
}

TPoint QMLayerPuzzlePiece::GetPicturePosition() const {
  if (!mSprite) return TPoint();
  const TMat3& m = mSprite->GetDrawState().transform;
  // The float translation is turned into integers with NumberToInt.
  return TPoint(NumberToInt(m(2, 0)), NumberToInt(m(2, 1)));
}

void QMLayerPuzzlePiece::SetPicturePosition(int32_t x, int32_t y) {
  if (!mSprite) return;
  TMat3& m = mSprite->GetDrawState().transform;
  m(2, 0) = static_cast<float>(x);
  m(2, 1) = static_cast<float>(y);
}

// Keeps mLayer and the sprite's layer equal.
void QMLayerPuzzlePiece::SetLayer(int32_t layer) {
  mLayer = layer;
  if (mSprite) mSprite->SetLayer(layer);
}

QMLayerGrid* QMLayerPuzzlePiece::FindGrid() const {
  if (!mPuzzleWindow) return nullptr;
  return WindowCast<QMLayerGrid>(mPuzzleWindow->FindChild("QMLAYERGRID", -1));
}

bool QMLayerPuzzlePiece::RoundOver() const { return mPuzzleWindow && mPuzzleWindow->IsRoundOver(); }

QMLayerPuzzlePiece* QMLayerPuzzlePiece::PieceOfLayer(int32_t layer) const {
  if (!mPuzzleWindow) return nullptr;
  GetPieceByLayerSpider spider(this, layer);
  mPuzzleWindow->ForEachChild(spider, false);
  return spider.mFound;
}

bool QMLayerPuzzlePiece::OnMouseDown(const TPoint& point) {
  mMoved = false;
  // mMoved is reset on every press, even one that is refused.
  if (mDragging || !mSprite || RoundOver()) return false;
  if (!mSprite->HitTest(point, RootState(mPuzzleWindow), 1, 0)) return false;
  TWindowHandle self(this);
  if (!mSelected && mPuzzleWindow) {
    mPuzzleWindow->SelectPiece(this);
    // Marking a first press on an unselected piece as moved keeps its release from deselecting it
    // again.
    mMoved = true;
  }
  mDragging = true;
  // Every move and the release are this piece's until the release, wherever the pointer goes:
  // over another photo, a button or past the table's edge.
  if (TWindowManager* wm = TWindowManager::Instance()) wm->SetCapture(this);
  if (mPuzzleWindow) mPuzzleWindow->PlayPickupSound();
  const TPoint at = GetPicturePosition();
  // Worked example: a picture at (200, 150) pressed at (230, 170) gives an offset of (-30, -20),
  // so the pointer at (300, 200) places it at (270, 180).
  mDragOffset = TPoint(at.x - point.x, at.y - point.y);
  if (QMLayerGrid* grid = FindGrid()) grid->SetDragOffset(mDragOffset);
  if (mPuzzleWindow) mPuzzleWindow->ShowLayerButtons(true, at);
  SetZOrder(1);
  SetZOrder(3);
  if (mPuzzleWindow) mPuzzleWindow->RaiseLayerButtons();
  return true;
}

bool QMLayerPuzzlePiece::OnMouseMove(const TPoint& point) {
  // Set on any move, even when no drag is under way.
  mMoved = true;
  if (!mDragging) return false;
  // The release may have gone to a window the pointer stood on (a button) and never reached
  // this piece: the picture follows the pointer only while the button is held.
  if (DropIfReleased()) return false;
  // A drag under way when its round was won holds the photo where it won.
  if (RoundOver()) return true;
  // The grid sees none of the moves this piece holds: it is asked for the snap point here.
  if (QMLayerGrid* grid = FindGrid()) {
    TPoint at = point;
    // The point goes from the piece's coordinates through the screen into the grid's.
    ClientToScreen(at);
    grid->ScreenToClient(at);
    grid->TrackDrag(at);
  }
  // No snap point: the picture follows the pointer freely.
  if (LayerSnapPoint == TPoint(0, 0)) {
    int32_t x = point.x + mDragOffset.x, y = point.y + mDragOffset.y;
    SetPicturePosition(x, y);
    if (mPuzzleWindow) {
      // Keep the picture inside the puzzle window on all four sides.
      TRect w;
      mPuzzleWindow->GetClientRect(w);
      const TRect b = GetPictureBounds();
      if (b.left < w.left) x = w.left;
      if (b.top < w.top) y = w.top;
      // Example: in a window 800 wide, a 120-wide picture reaching 850 on the right is placed at x
      // = 680.
      if (b.right > w.right) x = w.right - b.Width();
      if (b.bottom > w.bottom) y = w.bottom - b.Height();
      SetPicturePosition(x, y);
      mPuzzleWindow->ShowLayerButtons(true, GetPicturePosition());
    }
    return true;
  }
  // The picture moves and the snap sound plays only when the snap point differs from where the
  // picture already stands.
  if (GetPicturePosition() != LayerSnapPoint) {
    SetPicturePosition(LayerSnapPoint.x, LayerSnapPoint.y);
    if (mPuzzleWindow) {
      mPuzzleWindow->ShowLayerButtons(true, LayerSnapPoint);
      mPuzzleWindow->PlaySnapSound();
    }
  }
  // A pointer left of the snap point's x clears it; the grid gives a new one on the next move it
  // tracks.
  if (point.x < LayerSnapPoint.x) LayerSnapPoint = TPoint(0, 0);
  return true;
}

bool QMLayerPuzzlePiece::OnMouseUp(const TPoint&) {
  bool answer = false;
  // A press and release with no move deselects the piece; StopDragging then clears mDragging, so
  // no drop follows.
  if (!mMoved) {
    if (mPuzzleWindow) mPuzzleWindow->SelectPiece(nullptr);
    StopDragging();
    answer = true;
  }
  if (!mDragging) return answer;
  Drop();
  return true;
}

bool QMLayerPuzzlePiece::DropIfReleased() {
  TWindowManager* wm = TWindowManager::Instance();
  // Only acts while a drag is under way and the window manager reports the left button as up.
  if (!mDragging || !wm || wm->IsLeftButtonHeld()) return false;
  Drop();
  return true;
}

void QMLayerPuzzlePiece::StopDragging() {
  mDragging = false;
  if (TWindowManager* wm = TWindowManager::Instance()) wm->ReleaseCapture(this);
}

void QMLayerPuzzlePiece::Drop() {
  StopDragging();
  if (!mPuzzleWindow || RoundOver()) return;
  if (!mInStack) {
    // FindFreeLayer writes the chosen layer into mLayer itself; the sprite is then set to match.
    mInStack = FindFreeLayer(mLayer);
    if (mInStack && mSprite) mSprite->SetLayer(mLayer);
  }
  // A piece dropped off the grid leaves the stack, so its next drop on the grid looks for a layer
  // again.
  if (!IsOnGrid()) mInStack = false;
  TWindowHandle self(this);
  QMLayerPuzzleWindow* puzzle = mPuzzleWindow;
  if (IsAtTarget()) {
    puzzle->PlayCorrectSound();
  } else {
    puzzle->PlayDropSound();
  }
  // Runs after every drop that is not refused, whether the piece landed at its target or not.
  puzzle->CheckRoundComplete();
}

bool QMLayerPuzzlePiece::FindFreeLayer(int32_t& layer) {
  if (!IsOnGrid() || !mPuzzleWindow) return false;
  const int32_t count = mPuzzleWindow->GetLayerCount();
  // Takes the first free layer from 1 up, and counts this piece's own layer as held. Example: with
  // three layers, this piece on 1 and another on 2, it picks 3. When none is free, layer is left
  // unchanged.
  for (int32_t i = 1; i <= count; ++i) {
    const bool held = mLayer == i || PieceOfLayer(i);
    if (!held) {
      layer = i;
      return true;
    }
  }
  return false;
}

bool QMLayerPuzzlePiece::IsOnGrid() {
  QMLayerGrid* grid = FindGrid();
  if (!grid) return false;
  const TRect& g = grid->GetRect();
  const TRect b = GetPictureBounds();
  // The picture must lie wholly inside the grid's rectangle.
  return b.left >= g.left && b.right <= g.right && b.top >= g.top && b.bottom <= g.bottom;
}

bool QMLayerPuzzlePiece::IsAtTarget() {
  QMLayerGrid* grid = mPuzzleWindow ? mPuzzleWindow->GetGrid() : nullptr;
  // The cell rounding has no bounds: a photo hanging off the frame would count as on its cell.
  if (!grid || !IsOnGrid()) return false;
  const TRect b = GetPictureBounds();
  // The target is judged by the cell of the picture's top-left corner.
  return grid->GetCellIndex(TPoint(b.left, b.top)) == mGridPosition;
}

bool QMLayerPuzzlePiece::IsSolved() {
  // A hidden piece always counts as solved.
  if (!IsVisible()) return true;
  const bool ok = IsAtTarget() || mHintPlaced;
  if (mPiecesCovered && mPuzzleWindow && mSprite) {
    const int n = LuaTableLength(*mPiecesCovered);
    for (int i = 1; i <= n; ++i) {
      const str name = mPiecesCovered->GetStringAt(i, "") + "_" + mRound;
      auto* other = WindowCast<QMLayerPuzzlePiece>(mPuzzleWindow->FindChild(name, -1));
      // Any covered piece on the same layer or a higher one fails the check; a listed name with no
      // matching piece is skipped.
      if (other && other->mSprite && other->mSprite->GetLayer() >= mSprite->GetLayer())
        return false;
    }
  }
  return ok;
}

void QMLayerPuzzlePiece::Highlight() {
  if (!mSprite) return;
  boost::shared_ptr<TTexture> picture = mSprite->GetTexture();
  TRenderer* renderer = TRenderer::Instance();
  if (picture && renderer) {
    const int w = picture->GetWidth(), h = picture->GetHeight();
    // A texture without width or height gets no overlay, but the piece is still marked selected.
    boost::shared_ptr<TTexture> glow = w > 0 && h > 0 ? TTexture::Create(w, h, true) : nullptr;
    if (glow) {
      // The overlay is a half-transparent yellow the size of the picture.
      renderer->FillRect(TRect(0, 0, w, h), TColor(1, 1, 0, 0.5f), glow);
      boost::shared_ptr<TSprite> overlay = TSprite::Create(0, glow);
      overlay->GetDrawState().origin = TVec2(0, 0);
      overlay->GetDrawState().flags |= TDrawParams::kUseOrigin;
      mSprite->AddChild(overlay);
    }
  }
  mSelected = true;
}

void QMLayerPuzzlePiece::SaveState() {
  QMGameManager* game = QMGameManager::Instance();
  if (!game) return;
  const TPoint at = GetPicturePosition();
  const int32_t values[3] = {at.x, at.y, mLayer};
  uint8_t bytes[12];
  // The record is 12 bytes: x, y and layer as native 32-bit integers, in that order.
  std::memcpy(bytes, values, sizeof bytes);
  game->SetUserData(GetName(), bytes);
}

bool QMLayerPuzzlePiece::LoadState() {
  QMGameManager* game = QMGameManager::Instance();
  std::unique_ptr<uint8_t[]> bytes = game ? game->GetUserData(GetName()) : nullptr;
  if (!bytes) return false;
  int32_t values[3];
  std::memcpy(values, bytes.get(), sizeof values);
  // The position is restored before the layer is checked, so a record with a bad layer still moves
  // the picture.
  SetPicturePosition(values[0], values[1]);
  // A damaged record may hold any number: a layer beyond the puzzle's pieces
  // would never take part in the stacking again.
  const int32_t pieces = mPuzzleWindow ? mPuzzleWindow->CountPieces() : 0;
  // Valid layers run from 0 to the number of pieces. Example: with 5 pieces a saved 7 is logged,
  // the current layer is kept, and the load still counts as done.
  if (values[2] < 0 || values[2] > pieces) {
    EngineLog("Layer puzzle: saved layer %d of piece %s is out of range, kept %d", values[2],
              GetName().CStr(), mLayer);
    return true;
  }
  SetLayer(values[2]);
  return true;
}
