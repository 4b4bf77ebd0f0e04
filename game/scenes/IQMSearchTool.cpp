/*
 * Keeps the cursor in step with a search tool: the crosshair inside the play area and the arrow
 * outside it, with mNormalCursor recording which was set last so the destructor can restore the
 * arrow. Static helpers tell whether another window covers the scene at a point, and where the
 * pointer stands over the scene.
 */
#include "game/scenes/IQMSearchTool.h"

#include <memory>

#include "anim/KPropertyParser.h"
#include "game/shell/ScriptUtilities.h"
#include "script/binding/TLuaObjectWrapper.h"
#include "window/TModalWindow.h"
#include "window/TWindow.h"
#include "window/TWindowManager.h"

IQMSearchTool::~IQMSearchTool() {
  if (!mNormalCursor) SetCursorImage(kArrowCursor);
}

void IQMSearchTool::UpdateSearchCursor(const TPoint& point, const TVec2* size) {
  TPoint test = point;
  if (size) {
    // For example, a 40 by 30 box at (790, 10) tests (810, 25), which lies past the right edge, so
    // the arrow shows.
    test.x += static_cast<int32_t>(size->x * 0.5f);
    test.y += static_cast<int32_t>(size->y * 0.5f);
  }
  const bool inside =
      test.x > 0 && test.x < kPlayAreaRight && test.y > 0 && test.y < kPlayAreaBottom;
  SetCursorImage(inside ? kCrosshairCursor : kArrowCursor);
  mNormalCursor = !inside;
}

bool IQMSearchTool::ReadToolDescription(const char* file, QMTableParserImpl& parser) {
  LuaDataState data;
  if (!data.LoadTable(file)) return false;
  // The table's registry reference goes before the state does.
  auto table = std::make_unique<TLuaTable>(data.GetState());
  parser.ApplyTable(*table);
  return true;
}

bool IQMSearchTool::IsSceneCoveredAt(TWindow* scene, const TPoint& point) {
  TWindow* parent = scene->GetParent();
  if (!parent) return false;
  const TRect& r = scene->GetRect();
  // The parent searches its children in its own coordinates, so the scene's offset is added to the
  // point.
  TWindow* at = parent->FindChildAtPoint(TPoint(point.x + r.left, point.y + r.top), -1);
  // The scene or any window inside it found at the point does not cover the scene.
  for (TWindow* w = at; w; w = w->GetParent())
    if (w == scene) return false;
  return at != nullptr && at != parent;
}

bool IQMSearchTool::StillPointerOver(const TWindow* scene, TPoint& at) {
  TWindowManager* wm = TWindowManager::Instance();
  TPoint pointer;
  if (!wm || !wm->GetLastPointer(pointer) || wm->GetTopModal() != scene->GetModalParent())
    return false;
  TRect area;
  scene->GetScreenRect(area);
  if (!area.Contains(pointer)) return false;
  // Converts the screen position into the scene's own coordinates.
  at = TPoint(pointer.x - area.left, pointer.y - area.top);
  return true;
}
