// The arcade scene catalogue: the play order of the scenes, the items hidden in each, their
// multiple-copy groups and optional per-scene Lua data, and the showing of one scene.
#include <string>

#include "anim/KFilter.h"
#include "anim/KAnimProperties.h"
#include "core/EngineLog.h"
#include "core/TPlatform.h"
#include "game/scenes/QMAmbientScroll.h"
#include "game/scenes/QMArcadeGame.h"
#include "game/scenes/QMMagnifyGlass.h"
#include "render/TAnimatedSprite.h"
#include "render/TAnimatedTexture.h"
#include "render/TSprite.h"
#include "render/TTexture.h"
#include "script/LuaApi.h"
#include "script/binding/TLuaObjectWrapper.h"
#include "script/binding/TScript.h"
#include "window/TWindowManager.h"

namespace {

// Scene images that ReadPuzzleOrder marks with the "?slow" suffix; ShowSceneBackground treats that
// suffix as a magnifier scene. Each name must match the built image path exactly and fit in 32
// characters, terminator included.
const char kMagnifierScenes[][32] = {"gameobjects/2_1_gameback", "gameobjects/6_2_gameback"};
// Mask that MakeMagnifier applies to the magnifier scene's picture when building the glass.
const char kMagnifierMask[] = "backgrounds/bgmask";
// Where the glass first stands when the pointer has not been seen over the scene.
const TPoint kFirstGlassPoint(650, 300);

// Pushes the global name; answers whether it is a table (the value stays pushed either way).
bool PushGlobalTable(lua_State* L, const char* name) {
  lua_pushstring(L, name);
  lua_gettable(L, LUA_GLOBALSINDEX);
  return lua_istable(L, -1);
}

// The text of the value at idx without changing it in place (a number key stays a number).
str ValueText(lua_State* L, int idx) {
  // The copy is converted rather than the original, because lua_next needs its key left untouched
  // between calls.
  lua_pushvalue(L, idx);
  const char* text = lua_tostring(L, -1);
  str out = text ? str(text) : str();
  lua_pop(L, 1);
  return out;
}

// Element n of the table at idx as a number truncated toward zero; 0 when missing.
int32_t IntAt(lua_State* L, int idx, int n) {
  lua_rawgeti(L, idx, n);
  const int32_t v = static_cast<int32_t>(lua_tonumber(L, -1));
  lua_pop(L, 1);
  return v;
}

// Calls f(keyIndex, valueIndex) for each entry of the table at idx, in the table's order.
template <class F>
void ForEachEntry(lua_State* L, int idx, F f) {
  // A relative index is made absolute first, since the nil key and each key/value pair pushed
  // below would shift it; with 5 values on the stack, -1 becomes 5.
  if (idx < 0) idx = lua_gettop(L) + idx + 1;
  lua_pushnil(L);
  while (lua_next(L, idx)) {
    const int top = lua_gettop(L);
    f(top - 1, top);
    // Cuts the stack back to the key alone, dropping the value and anything f left pushed, so
    // lua_next finds its key on top.
    lua_settop(L, top - 1);
  }
}

// Only the first occurrence is erased; text without the part comes back unchanged.
std::string RemoveFirst(std::string text, const std::string& part) {
  const size_t at = text.find(part);
  if (at != std::string::npos) text.erase(at, part.size());
  return text;
}

}  // namespace

// Builds the table key for a scene image: the part after the last slash (the whole path without
// one), prefixed with '_', minus "?slow". For example, "gameobjects/2_1_gameback?slow" gives
// "_2_1_gameback". For a PuzzleOrder value starting with '_', this returns that value.
str QMArcadeGame::SceneKeyOf(const str& image) {
  const std::string path = image.CStr();
  const size_t slash = path.rfind('/');
  std::string key(1, '_');
  key.append(path, slash == std::string::npos ? 0 : slash + 1, std::string::npos);
  return str(RemoveFirst(key, "?slow").c_str());
}

// Fills mSceneOrder from the values of the global PuzzleOrder, in lua_next order. It must run
// before LoadSearchPuzzles and LoadMultiples, which both walk mSceneOrder.
void QMArcadeGame::ReadPuzzleOrder() {
  mSceneOrder.clear();
  lua_State* L = mSceneScript->GetState();
  const int top = lua_gettop(L);
  if (!PushGlobalTable(L, "PuzzleOrder")) {
    EngineLog("Arcade: the scene catalogue has no PuzzleOrder table; the run has no scenes");
  } else {
    ForEachEntry(L, -1, [&](int, int value) {
      const std::string key = ValueText(L, value).CStr();
      // The first character of the value is dropped: "_2_1_gameback" becomes
      // "gameobjects/2_1_gameback", and an empty value gives "gameobjects/".
      std::string image = "gameobjects/" + (key.empty() ? key : key.substr(1));
      for (const char* magnifier : kMagnifierScenes)
        if (image == magnifier) image += "?slow";
      mSceneOrder.push_back(str(image.c_str()));
    });
  }
  // Restores the saved top, which drops the pushed global whether or not it was a table.
  lua_settop(L, top);
  mScenePosition = 0;
}

// For each scene in mSceneOrder, reads SearchPuzzles[key] into an item list in mItemLists. If
// SearchPuzzleData[key] holds text, that text runs in the window manager's script host as the
// right side of an assignment to a global named key. The resulting table is kept in mSceneTables
// for GotoScene.
void QMArcadeGame::LoadSearchPuzzles() {
  lua_State* L = mSceneScript->GetState();
  const int top = lua_gettop(L);
  // Both globals stay pushed, whatever they hold, at the absolute indices puzzles and data. Every
  // loop pass leaves the stack as it found it, so these indices stay valid.
  PushGlobalTable(L, "SearchPuzzles");
  const int puzzles = lua_gettop(L);
  PushGlobalTable(L, "SearchPuzzleData");
  const int data = lua_gettop(L);
  TWindowManager* wm = TWindowManager::Instance();
  for (const str& image : mSceneOrder) {
    const str key = SceneKeyOf(image);
    const std::string k = key.CStr();
    const size_t back = k.find("_gameback");
    // The item folder comes from the key up to "_gameback": "_2_1_gameback" has it at 4, so
    // substr(1, 3) gives "2_1" and the folder is "gameobjects/2_1/".
    const str folder(("gameobjects/" +
                      k.substr(1, back == std::string::npos ? std::string::npos : back - 1) + "/")
                         .c_str());
    if (lua_istable(L, puzzles)) {
      lua_pushstring(L, key.CStr());
      lua_gettable(L, puzzles);
      std::unique_ptr<TLuaTable> scene;
      if (lua_istable(L, -1)) {
        scene = std::make_unique<TLuaTable>(L);  // takes the table off the stack
      } else {
        lua_pop(L, 1);
      }
      // A scene with no table yields no list, so nothing is stored for its key.
      if (std::unique_ptr<ItemList> items = ReadSceneItems(scene.get(), folder))
        mItemLists[key] = std::move(items);
    }
    if (!lua_istable(L, data) || !wm || !wm->GetScriptHost()) continue;
    lua_pushstring(L, key.CStr());
    lua_gettable(L, data);
    // Only a string or number gives text; any other value gives empty text, and the key is
    // skipped.
    const str value = lua_isnil(L, -1) ? str() : ValueText(L, -1);
    lua_pop(L, 1);
    if (value.IsEmpty()) continue;
    wm->RunScriptString(this, str::Format("%s = %s", key.CStr(), value.CStr()));
    // The data table lives in the host's Lua state, not in mSceneScript's, so it is wrapped from
    // H.
    lua_State* H = wm->GetScriptHost()->ScriptState();
    if (PushGlobalTable(H, key.CStr())) {
      mSceneTables[key] = std::make_unique<TLuaTable>(H);
    } else {
      // Pops the non-table that PushGlobalTable left on H's stack.
      lua_pop(H, 1);
      EngineLog("Arcade: SearchPuzzleData of %s gives no table", key.CStr());
    }
  }
  lua_settop(L, top);
}

// Makes one item per entry of the scene table: the key is the item's name, and the value may be a
// table of settings. With folder "gameobjects/2_1/" and name "cup", the image is
// "gameobjects/2_1/cup_gameobj". Index counts up from 0 in traversal order. Returns null only
// without a scene; an empty table gives an empty list.
std::unique_ptr<QMArcadeGame::ItemList> QMArcadeGame::ReadSceneItems(TLuaTable* scene,
                                                                     const str& folder) {
  if (!scene) return nullptr;
  lua_State* L = mSceneScript->GetState();
  const int top = lua_gettop(L);
  PushGlobalTable(L, "ExcludeItems");
  const int exclude = lua_gettop(L);
  auto items = std::make_unique<ItemList>();
  scene->Push(L);
  int32_t i = 0;
  ForEachEntry(L, -1, [&](int key, int value) {
    auto item = boost::shared_ptr<ArcadeSearchItem>(new ArcadeSearchItem());
    item->name = ValueText(L, key);
    item->imageName = folder + item->name + "_gameobj";
    if (lua_istable(L, value)) {
      ForEachEntry(L, value, [&](int field, int v) {
        const str name = ValueText(L, field);
        const bool table = lua_istable(L, v);
        // "position" and the offsets are read only from tables, but "layer" is read with
        // lua_tonumber, so a non-number layer becomes 0. When both "playOffset" and "offset"
        // appear, the one met later wins.
        if (name == "position" && table) {
          item->x = IntAt(L, v, 1);
          item->y = IntAt(L, v, 2);
        } else if (name == "layer") {
          item->layer = static_cast<int32_t>(lua_tonumber(L, v));
        } else if ((name == "playOffset" || name == "offset") && table) {
          item->playOffsetX = IntAt(L, v, 1);
          item->playOffsetY = IntAt(L, v, 2);
        }
      });
    }
    item->state = kArcadeItemIdle;
    item->index = i++;
    if (lua_istable(L, exclude)) {
      lua_pushstring(L, item->name.CStr());
      lua_gettable(L, exclude);
      // A nonzero number in ExcludeItems excludes the item; nil or a missing entry reads as 0, so
      // the item is not excluded. Without an ExcludeItems table, the flag keeps its constructed
      // value.
      item->excluded = lua_tonumber(L, -1) != 0;
      lua_pop(L, 1);
    }
    items->push_back(item);
  });
  // Drops both ExcludeItems and the scene table pushed above.
  lua_settop(L, top);
  return items;
}

// Runs scripts/multiples.lua in a TScript of its own. Each table-valued entry of ArcadeMultiple
// names a group; every member's text is appended to the items of that name. Item lists must
// already be loaded, or no item receives anything.
void QMArcadeGame::LoadMultiples() {
  TScript groups;
  if (!groups.DoFile("scripts/multiples.lua")) {
    EngineLog("Arcade: scripts/multiples.lua could not be run; levels have single items only");
    return;
  }
  lua_State* L = groups.GetState();
  const int top = lua_gettop(L);
  if (PushGlobalTable(L, "ArcadeMultiple")) {
    ForEachEntry(L, -1, [&](int key, int value) {
      if (!lua_istable(L, value)) return;
      const str name = ValueText(L, key);
      // Members are appended in traversal order with no separator, so members "a" and "b" add
      // "ab".
      ForEachEntry(L, value, [&](int, int member) { AddGroupMember(name, ValueText(L, member)); });
    });
  }
  lua_settop(L, top);
}

// Matches items by name across every scene in the play order, not only the current one.
void QMArcadeGame::AddGroupMember(const str& name, const str& member) {
  for (const str& image : mSceneOrder) {
    auto found = mItemLists.find(SceneKeyOf(image));
    if (found == mItemLists.end()) continue;
    for (const ItemPtr& item : *found->second)
      if (item->name == name) item->groupText += member;
  }
}

// Null when the current scene has no item list, including when mCurrentScene is empty.
QMArcadeGame::ItemList* QMArcadeGame::GetCurrentItems() {
  auto found = mItemLists.find(mCurrentScene);
  return found == mItemLists.end() ? nullptr : found->second.get();
}

// Level 1 or below starts at position 0; otherwise the position is (level - 1) modulo the scene
// count. With 5 scenes, level 7 gives 6 % 5 = 1. GotoScene(3) then shows that position without
// stepping, since 3 matches none of its moves.
void QMArcadeGame::GotoLevelScene(int level) {
  mScenePosition = 0;
  if (!mSceneOrder.empty() && level > 1)
    mScenePosition = static_cast<size_t>(level - 1) % mSceneOrder.size();
  GotoScene(3);
}

// how selects the move: 0 goes to the next scene, 1 to the previous, 2 to the first, and any other
// value keeps the position. With 4 scenes, position 3 and how 0 give 0; position 0 and how 1 give
// (0 + 3) % 4 = 3.
void QMArcadeGame::GotoScene(int how) {
  if (mSceneOrder.empty()) {
    mCurrentScene = str();
    mItemListReady = false;
    return;
  }
  const size_t n = mSceneOrder.size();
  // A position left beyond a shorter order falls back to the first scene.
  if (mScenePosition >= n) mScenePosition = 0;
  if (how == 0) mScenePosition = (mScenePosition + 1) % n;
  if (how == 1) mScenePosition = (mScenePosition + n - 1) % n;
  if (how == 2) mScenePosition = 0;
  const str& image = mSceneOrder[mScenePosition];
  mCurrentScene = SceneKeyOf(image);

  if (mSceneSprite) mSceneSprite->RemoveAllChildren();
  mFreshScene = true;
  if (ItemList* items = GetCurrentItems()) {
    for (const ItemPtr& item : *items) {
      item->state = kArcadeItemIdle;
      // Dropping the images makes RefreshMagnifier load them again for this visit.
      item->image.reset();
    }
  }
  // The old tool goes before ShowSceneBackground, which builds a new glass for a magnifier scene.
  ClearSearchTool();
  ShowSceneBackground(image);

  mAmbientLayer->RemoveAllChildren();
  mAmbientScrolls.clear();
  // Ambient animations come only from a scene whose SearchPuzzleData produced a table; non-table
  // entries of its ambientAnims are skipped.
  auto table = mSceneTables.find(mCurrentScene);
  if (table != mSceneTables.end()) {
    if (std::unique_ptr<TLuaTable> anims{table->second->GetTable("ambientAnims")}) {
      TLuaObjectWrapper* key = nullptr;
      while (std::unique_ptr<TLuaObjectWrapper> value{anims->Next(key)}) {
        if (!value->IsTable()) continue;
        TLuaTable entry(*value);
        AddAmbientAnimation(entry);
      }
    }
  }

  // Hides the parent's "overlaywindow" by clearing its shown flag.
  if (TWindow* parent = GetParent())
    if (TWindow* overlay = parent->FindChild("overlaywindow", -1))
      overlay->SetFlags(overlay->GetFlags() & ~kWindowShown);
  if (TWindowManager* wm = TWindowManager::Instance()) wm->Invalidate();
  // The item cursor restarts only when the scene has an item list.
  if (GetCurrentItems()) {
    mItemCursor = 0;
    mItemListReady = true;
  }
}

// For a magnifier scene whose picture differs in size from the window, the picture is scaled by
// the larger of the two ratios. A window of 800x600 and a picture of 1000x600 give 0.8 and 1.0, so
// 1.0 is used.
void QMArcadeGame::ShowSceneBackground(const str& image) {
  boost::shared_ptr<TTexture> background = GetAssetTexture(image);
  if (!background) EngineLog("Arcade: the scene picture %s could not be loaded", image.CStr());
  // Without a scene sprite, the function returns before mSceneImage is set or a glass is built.
  if (!mSceneSprite) return;
  const bool magnifier = std::string(image.CStr()).find("?slow") != std::string::npos;
  mSceneImage = magnifier ? image : str();
  if (magnifier && background &&
      (background->GetWidth() != GetWidth() || background->GetHeight() != GetHeight()) &&
      background->GetWidth() > 0 && background->GetHeight() > 0) {
    // Shown scaled to the window; the items are scaled with it.
    mSceneScale = TVec2(static_cast<float>(GetWidth()) / background->GetWidth(),
                        static_cast<float>(GetHeight()) / background->GetHeight());
    KScale scale(mSceneScale.x < mSceneScale.y ? mSceneScale.y : mSceneScale.x, 2);
    mBackground = background;
    if (boost::shared_ptr<TTexture> scaled = scale.ScaleTexture(background)) {
      background = scaled;
      // The refresher keeps the scaled texture and, as an idle task, copies a fresh scaling of
      // mBackground into it.
      mTextureRefresher = std::make_unique<TextureRefresher>(this, scaled);
      if (TPlatform* platform = TPlatform::Instance())
        platform->AddIdleTask(mTextureRefresher.get());
    }
    if (TWindowManager* wm = TWindowManager::Instance()) {
      TWindow* previous = wm->GetFocus();
      wm->SetFocusWindow(this);
      OnFocus(previous);
    }
  }
  mSceneSprite->SetTexture(background);
  // Anchored at its top-left corner at the window's origin.
  mSceneSprite->GetDrawState().flags |= TDrawParams::kUseOrigin;
  KSetSpriteAnchorPoint(*mSceneSprite, TVec2(0.0f, 0.0f));
  if (magnifier) {
    // mBackground is set to the unscaled picture, which TextureRefresher scales again.
    mBackground = GetAssetTexture(image);
    MakeMagnifier();
  }
}

// Replaces any glass. It loads mSceneImage under the mask, copies it into a new texture, builds
// the glass with mSceneScale and fills it through RefreshMagnifier. If the picture fails, the tool
// stays off.
void QMArcadeGame::MakeMagnifier() {
  mSearchTool.reset();
  mToolActive = false;
  const boost::shared_ptr<TTexture> masked =
      TTexture::GetWithMask(mSceneImage, kMagnifierMask, false);
  // Composing draws the items into the glass's picture: it gets a copy, so the loaded
  // picture stays as the file has it for the next time the scene comes round.
  boost::shared_ptr<TTexture> picture;
  if (masked)
    picture = TTexture::Create(masked->GetWidth(), masked->GetHeight(), masked->HasAlpha());
  if (picture) masked->CopyRect(0, 0, nullptr, picture);
  if (!picture) {
    EngineLog(
        "Arcade: the magnifier scene %s could not be loaded with the mask %s; it is played "
        "without the glass",
        mSceneImage.CStr(), kMagnifierMask);
    return;
  }
  mSearchTool = std::make_unique<QMMagnifyGlass>(picture, mSceneScale);
  mToolActive = true;
  RefreshMagnifier();
}

// Items that are idle, in the list or a copy in the list are layered into the glass; items in
// other states are left out. An item at (100, 50) with a 40x20 image at scale 0.5 gets the rect
// (100, 50, 120, 60), centred at (110, 55).
void QMArcadeGame::RefreshMagnifier() {
  SceneCompositor* compositor = mSearchTool ? mSearchTool->GetCompositor() : nullptr;
  if (!compositor) return;
  if (ItemList* items = GetCurrentItems()) {
    for (const ItemPtr& item : *items) {
      if (item->state != kArcadeItemInList && item->state != kArcadeItemIdle &&
          item->state != kArcadeCopyInList)
        continue;
      if (!item->image) item->image = GetAssetTexture(item->imageName);
      if (!item->image) continue;
      const float w = static_cast<float>(item->image->GetWidth()) * mSceneScale.x;
      const float h = static_cast<float>(item->image->GetHeight()) * mSceneScale.y;
      const float x = static_cast<float>(item->x), y = static_cast<float>(item->y);
      const TRect rect(item->x, item->y, item->x + static_cast<int32_t>(w),
                       item->y + static_cast<int32_t>(h));
      // The layer lies where the item's sprite is centred, whatever the scene's scale.
      compositor->AddLayer(item->image, TVec2(x + w * 0.5f, y + h * 0.5f), rect);
    }
  }
  compositor->Compose();
  // The glass stands under the pointer where it is now, with its crosshair: a screen over the
  // run (the pause panel opened as the last scene faded) had the pointer's moves, and the last
  // one seen here may be where the last scene's last find was.
  TPoint pointer;
  if (IQMSearchTool::StillPointerOver(this, pointer) &&
      !IQMSearchTool::IsSceneCoveredAt(this, pointer)) {
    OnMouseMove(pointer);
  } else {
    // The pointer position (-1, -1) means no pointer has been seen here, so the glass starts at
    // kFirstGlassPoint.
    if (mLastPointer == TPoint(-1, -1)) mLastPointer = kFirstGlassPoint;
    mSearchTool->MoveTo(mLastPointer);
  }
  if (TWindowManager* wm = TWindowManager::Instance()) wm->Invalidate();
}

bool QMArcadeGame::TextureRefresher::DoTask() {
  const TVec2 scale = mOwner->mSceneScale;
  // The texture is rebuilt only when the scene is scaled; the glass is rebuilt whenever one
  // exists.
  if ((scale.x != 1.0f || scale.y != 1.0f) && mOwner->mBackground && mTexture) {
    KScale filter(scale.x < scale.y ? scale.y : scale.x, 2);
    if (boost::shared_ptr<TTexture> scaled = filter.ScaleTexture(mOwner->mBackground))
      scaled->CopyRect(0, 0, nullptr, mTexture);
  }
  // A new glass rather than the layers handed a second time to the one there: a layer given
  // twice would keep a found item in the glass after its first copy was taken out.
  if (mOwner->mSearchTool) mOwner->MakeMagnifier();
  return true;
}

// The type "pano" adds a scrolling strip under a new parent sprite. The type "sprite" loads the
// animation at path, places it at x and y (0 by default) and plays "DoAnim". An empty type is
// skipped silently, and any other type is logged.
void QMArcadeGame::AddAmbientAnimation(TLuaTable& entry) {
  const str type = entry.GetString("type", str());
  if (type == "pano") {
    boost::shared_ptr<TSprite> parent = TSprite::Create(1);
    mAmbientLayer->AddChild(parent);
    mAmbientScrolls.push_back(
        boost::shared_ptr<QMAmbientScroll>(new QMAmbientScroll(&entry, mAnimClock, parent)));
    const QMAmbientScroll& scroll = *mAmbientScrolls.back();
    if (!parent->GetTexture() || !scroll.GetStripA() || !scroll.GetStripA()->GetTexture())
      EngineLog("Arcade: the ambient strip %s behind %s could not be loaded; it stays empty",
                entry.GetString("pano", str()).CStr(), entry.GetString("mask", str()).CStr());
    return;
  }
  if (type != "sprite") {
    if (!type.IsEmpty()) EngineLog("Arcade: ambient animation type %s is skipped", type.CStr());
    return;
  }
  const str path = entry.GetString("path", str());
  if (path.IsEmpty()) return;
  boost::shared_ptr<TAnimatedTexture> texture = TAnimatedTexture::Get(path);
  if (!texture) {
    EngineLog("Arcade: the ambient animation %s could not be loaded", path.CStr());
    return;
  }
  boost::shared_ptr<TAnimatedSprite> sprite = TAnimatedSprite::Create(1);
  sprite->SetTexture(texture);
  KSetSpritePosition(*sprite, TVec2(static_cast<float>(entry.GetNumber("x", 0.0)),
                                    static_cast<float>(entry.GetNumber("y", 0.0))));
  mAmbientLayer->AddChild(sprite);
  sprite->Play("DoAnim");
}
