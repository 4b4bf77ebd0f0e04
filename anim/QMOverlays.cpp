/*
 * Builds overlay sprites under a parent sprite from Lua tables and records each as an OverlayItem
 * entry of a QMOverlays owner. QMOverlayParser::Parse reads one entry table: it finds or makes the
 * sprite, applies the plain keys as it meets them, and keeps the "KText"/"KSprite" and "KAnim"
 * sub-tables for after the loop. It then builds the child's "sprites" list through
 * OverlayBuildContext, builds the animation into the entry's queue, runs the static filters once
 * over the sprite's picture, and starts the animated filters. OverlayBuildContext walks nested
 * lists through its mOuter chain and builds a list's pending "KAnim" item only when the context is
 * destroyed, after every sibling is placed.
 */
#include "anim/QMOverlays.h"

#include <algorithm>
#include <cmath>

#include "anim/KFloatPi.h"
#include "anim/KAnimFilterStack.h"
#include "anim/KAnimProperties.h"
#include "anim/KAnimQueue.h"
#include "anim/KFilter.h"
#include "anim/TTextSprite.h"
#include "core/EngineLog.h"
#include "render/QMSearchableSprite.h"
#include "render/TAnimatedSprite.h"
#include "render/TAnimatedTexture.h"
#include "render/TSprite.h"
#include "render/TTexture.h"
#include "render/TTextureData.h"
#include "script/LuaApi.h"
#include "script/binding/LuaBinding.h"
#include "script/binding/TLuaObjectWrapper.h"
#include "window/TImage.h"
#include "window/TWindowManager.h"

namespace {

// Gives null for a null sprite and for one that cannot hold named children, so callers fall back
// to plain children.
QMSearchableSprite* Searchable(TSprite* s) {
  return s && s->IsKindOf(QMSearchableSprite::GetClassId()) ? static_cast<QMSearchableSprite*>(s)
                                                            : nullptr;
}

// Registered under the name when the parent keeps named children, else a plain child.
void Place(TSprite* parent, const boost::shared_ptr<TSprite>& sprite, const str& name) {
  if (!parent) return;
  QMSearchableSprite* named = Searchable(parent);
  // An empty name makes a plain child even under a parent that keeps named children.
  if (named && !name.IsEmpty())
    named->AddSprite(sprite, name);
  else
    parent->AddChild(sprite);
}

// Gives (0, 0) for a sprite with no texture; the callers that divide by the size first check that
// a texture exists.
TVec2 PictureSize(const TSprite& s) {
  const auto t = s.GetTexture();
  return t ? TVec2(static_cast<float>(t->GetWidth()), static_cast<float>(t->GetHeight()))
           : TVec2(0, 0);
}

// The origin is the anchor's fraction of the picture's size: anchor (0.5, 0.5) on a 200×100
// picture gives origin (100, 50). With no texture nothing changes, which is why Parse calls this
// after both "image" and "anchorPoint", whichever comes later.
void SetOriginFromAnchor(TSprite& s, const TVec2& anchor) {
  if (!s.GetTexture()) return;
  const TVec2 size = PictureSize(s);
  s.GetDrawState().origin = TVec2(size.x * anchor.x, size.y * anchor.y);
  s.GetDrawState().flags |= TDrawParams::kUseOrigin;
}

// Four slots, enough for a "box" of x, y, width and height; keys with fewer values use only the
// front ones.
KFloatList Zeros() { return KFloatList(4, 0.0f); }

// The picture's own file (without the mask a masked picture's file name joins to it), cut at
// the first "." of the file's name: a folder's name may hold a dot too.
str FileWithoutExtension(const TTexture& picture) {
  const TTextureData* data = picture.GetData();
  const str source =
      data && !data->mSourceName.IsEmpty() ? data->mSourceName : picture.GetFileName();
  // The later of either separator wins, so the search for the dot starts in the file's own name:
  // "art/v1.2/pic.png" gives "art/v1.2/pic". With no separator slash is -1 and the search starts
  // at 0.
  const int slash = std::max(source.Find('/', str::kBackwards), source.Find('\\', str::kBackwards));
  const int dot = source.Find('.', 0, static_cast<unsigned>(slash + 1));
  return dot < 0 ? source : source.Substr(0, static_cast<unsigned>(dot));
}

// The picture of the named image window. A picture made at run time has no file: the entry
// then shows a filtered copy of it; otherwise its file is loaded again as a texture of its own.
boost::shared_ptr<TTexture> WindowPicture(const str& name, OverlayItem& item) {
  TWindowManager* wm = TWindowManager::Instance();
  TWindow* root = wm ? wm->GetRoot() : nullptr;
  TWindow* w = root ? root->FindChild(name, -1) : nullptr;
  if (!w || !w->IsKindOf(TImage::GetClassId())) return boost::shared_ptr<TTexture>();
  const boost::shared_ptr<TTexture>& picture = static_cast<TImage*>(w)->GetTexture();
  if (!picture) return picture;
  const str file = picture->GetFileName();
  // An empty or "." file name marks a picture made at run time: the unit scale makes the static
  // filter pass produce a copy, and the picture itself is returned as the source.
  if (file.IsEmpty() || file == ".") {
    auto* copy = new KScale(1.0f, 0);
    item.MakeFilterStack()->AddFilter(copy);
    KReleaseRef(copy);
    return picture;
  }
  str reload = FileWithoutExtension(*picture);
  // A picture over 1024 pixels on either side, such as 1500×800, is asked for with "?slow" added
  // to its name.
  if (picture->GetWidth() > 1024 || picture->GetHeight() > 1024) reload += "?slow";
  return TTexture::Get(reload, 2);
}

// The floats of the value on top of the stack over zeros.
KFloatList TopFloats(lua_State* L) {
  // Values the Lua side does not give stay 0; a single number lands in slot 0.
  KFloatList l = Zeros();
  KReadLuaFloats(L, -1, l, true);
  return l;
}

// A value that is not a finite number would leave the sprite's transform, origin or opacity
// unusable for good: the key is left out with a log line, and the sprite keeps what it has.
bool IsFiniteValue(const char* key, const KFloatList& values, size_t count) {
  // Only the first count values are checked, and never more than the list holds.
  for (size_t i = 0; i < count && i < values.size(); ++i) {
    if (std::isfinite(values[i])) continue;
    EngineLog("Overlays: a \"%s\" that is not a finite number is left out", key);
    return false;
  }
  return true;
}

}  // namespace

// The deleter runs when the last copy sharing the queue lets go, and it cancels the queue before
// releasing it.
OverlayItem::OverlayItem(boost::shared_ptr<TSprite> sprite)
    : mSprite(std::move(sprite)), mQueue(new KAnimQueue(), [](KAnimQueue* queue) {
        queue->Cancel();
        KReleaseRef(queue);
      }) {}

// Copies share the sprite, the queue and the stack; the stack is counted by hand, so each copy
// adds its own reference.
OverlayItem::OverlayItem(const OverlayItem& other)
    : mSprite(other.mSprite), mQueue(other.mQueue), mFilters(other.mFilters) {
  KAddRef(mFilters);
}

OverlayItem& OverlayItem::operator=(const OverlayItem& other) {
  if (this == &other) return *this;
  // The reference is added before Drop so that assigning from an entry that shares this stack
  // cannot free it in between.
  KAddRef(other.mFilters);
  Drop();
  mSprite = other.mSprite;
  mQueue = other.mQueue;
  mFilters = other.mFilters;
  return *this;
}

OverlayItem::~OverlayItem() { Drop(); }

void OverlayItem::Drop() {
  if (QMFilterStack* filters = mFilters) {
    mFilters = nullptr;
    // The last entry holding the stack takes it off the idle list.
    if (filters->GetRefCount() <= 2) filters->RemoveFromIdleList();
    KReleaseRef(filters);
  }
  // Resetting the queue may run its cancelling deleter when this was its last holder.
  mQueue.reset();
  mSprite.reset();
}

QMFilterStack* OverlayItem::MakeFilterStack() {
  if (!mFilters) {
    mFilters = new QMFilterStack();
    mFilters->AddToIdleList();
  }
  return mFilters;
}

QMOverlays::~QMOverlays() {
  while (!mOverlays.empty()) mOverlays.pop_back();
}

OverlayItem& QMOverlays::AppendOverlay(boost::shared_ptr<TSprite> sprite) {
  // A deque keeps references to its elements valid when appending at the end, so the returned
  // entry stays usable while later entries are added, as Parse needs while building child lists.
  mOverlays.emplace_back(std::move(sprite));
  return mOverlays.back();
}

void QMOverlays::VisitOverlayQueues(void (KAnimProcess::*operation)()) {
  // Entries without a queue are skipped.
  for (OverlayItem& item : mOverlays)
    if (KAnimProcess* q = item.GetQueue()) (q->*operation)();
}

namespace {

// The steps of the table at idx into the entry's queue, acting on the entry's sprite.
void BuildEntryAnimation(QMOverlays* owner, OverlayItem& item, TClock* clock,
                         PropertyRecord& record, KAnimFilterStack* filters, lua_State* L, int idx) {
  // A local copy, because the context stores its address and it must live through
  // BuildAnimSequence.
  boost::shared_ptr<TSprite> target = item.GetSprite();
  StepBuildContext c;
  c.container = item.GetQueue();
  c.target = &target;
  c.clock = clock;
  c.record = &record;
  c.filters = filters;
  c.assets = owner->GetOverlayAssets();
  BuildAnimSequence(c, L, idx);
}

// The "blur" and "darken" steps of an animation refilter the sprite's picture for their
// duration; a stack that got none is simply dropped.
void StartAnimatedFilters(KAnimFilterStack* animated, const boost::shared_ptr<TSprite>& sprite) {
  // A running stack is held by its task until it ends; one that cannot start ends at once.
  if (animated->GetFilterCount() > 0) {
    animated->SetTarget(sprite);
    animated->Start();
  }
  // The creating reference is released in both cases; a started stack stays alive through its
  // task.
  KReleaseRef(animated);
}

}  // namespace

void BuildOverlayAnimation(QMOverlays* owner, const boost::shared_ptr<TSprite>& sprite,
                           TClock* clock, PropertyRecord& record, lua_State* L, int idx) {
  // With no owner or no sprite no entry is added.
  if (!owner || !sprite) return;
  // Every call appends a new entry, so each animation gets a queue of its own.
  OverlayItem& item = owner->AppendOverlay(sprite);
  // "position" steps without "from" start at (0, 0).
  record["position"] = KFloatsOf(TVec2(0, 0));
  // Filter steps run here as they do for an overlay entry: dropping the stack they were
  // built into would silently lose every "blur" and "darken" a sprite's animation asks for.
  auto* filters = new KAnimFilterStack();
  BuildEntryAnimation(owner, item, clock, record, filters, L, idx);
  StartAnimatedFilters(filters, sprite);
}

OverlayBuildContext::OverlayBuildContext(boost::shared_ptr<TSprite> parent, TClock* clock,
                                         QMOverlays* owner)
    : mParent(std::move(parent)), mClock(clock), mOwner(owner) {}

OverlayBuildContext::~OverlayBuildContext() {
  // Runs only with an owner and a "KAnim" item seen; since each such item replaces the one before,
  // the last one met in the list is built.
  if (!mOwner || !mPendingAnim) return;
  lua_State* L = mPendingAnim->GetState();
  const int top = lua_gettop(L);
  mPendingAnim->Push();
  BuildOverlayAnimation(mOwner, mParent, mClock, mRecord, L, -1);
  // Restores the stack top, dropping the pushed table and anything left above it.
  lua_settop(L, top);
}

void OverlayBuildContext::BuildItems(const TLuaTable& table) {
  lua_State* L = table.GetState();
  const int top = lua_gettop(L);
  table.Push();
  BuildItems(L, -1);
  lua_settop(L, top);
}

void OverlayBuildContext::BuildItems(lua_State* L, int idx) {
  // An absolute index stays correct while lua_next pushes keys and values above it.
  const int list = KLuaAbsolute(L, idx);
  if (!lua_istable(L, list)) return;
  // Sprite items nest far less deep than this in any real overlay; a list deeper inside them,
  // like one that holds itself, is a mistake whose building would run the stack out.
  constexpr size_t kMaxDepth = 1000;
  // Lists are compared by the identity of the Lua table, so the same table reached again through
  // any outer item is caught.
  mList = lua_topointer(L, list);
  size_t depth = 0;
  // depth counts the enclosing contexts: a top-level list has depth 0, the list of an item in it
  // has depth 1.
  for (const OverlayBuildContext* outer = mOuter; outer; outer = outer->mOuter, ++depth) {
    if (outer->mList != mList) continue;
    EngineLog("Overlays: a \"sprites\" list holds itself; the inner one is left out");
    return;
  }
  if (depth > kMaxDepth) {
    EngineLog("Overlays: \"sprites\" lists nested deeper than %u are left out",
              static_cast<unsigned>(kMaxDepth));
    return;
  }
  lua_pushnil(L);
  while (lua_next(L, list)) {
    // Only table values are items; the Lua traversal order is unspecified, so items are placed in
    // no fixed order.
    if (lua_istable(L, -1)) BuildItem(L, lua_gettop(L));
    // Pops the value and keeps the key for the next lua_next.
    lua_pop(L, 1);
  }
}

boost::shared_ptr<TSprite> OverlayBuildContext::MakeSprite(lua_State* L, int item,
                                                           TVec2& defaultPosition) {
  const str type = KLuaString(L, item, "type");
  boost::shared_ptr<TSprite> sprite;
  if (type == "image") {
    const str image = KLuaString(L, item, "image");
    // An empty "image" gives a sprite with no texture, which then skips box sizing and anchor
    // origins.
    sprite = TSprite::Create(
        0, image.IsEmpty() ? boost::shared_ptr<TTexture>() : TTexture::Get(image, 0));
  } else if (type == "animation") {
    boost::shared_ptr<TAnimatedSprite> animated = TAnimatedSprite::Create(0);
    animated->SetTexture(TAnimatedTexture::Get(KLuaString(L, item, "animation")));
    sprite = animated;
  } else if (type == "sprite") {
    // A "sprite" item without a "sprites" list names an existing child of the parent: it is
    // returned as found, or null when missing, with no box sizing or nested build.
    if (!KLuaPushTable(L, item, "sprites")) {
      QMSearchableSprite* named = Searchable(mParent.get());
      const str name = KLuaString(L, item, "name");
      return named && !name.IsEmpty() ? named->GetSprite(name) : boost::shared_ptr<TSprite>();
    }
    lua_pop(L, 1);
    // The container keeps named children, so items of its own list can be found by name.
    auto container = boost::shared_ptr<QMSearchableSprite>(new QMSearchableSprite(0));
    const str image = KLuaString(L, item, "image");
    if (!image.IsEmpty()) container->SetTexture(TTexture::Get(image, 0));
    sprite = container;
  } else if (!type.IsEmpty() || KLuaHas(L, item, "text")) {
    // Any other item is a text item: a text sprite built from the item's own keys. A table
    // with neither a type nor a text (a position's pair of numbers beside the items) is a
    // value, not an item.
    lua_pushvalue(L, item);
    TLuaTable description(L);
    sprite = CreateTextSprite(description);
    if (KLuaHas(L, item, "box")) {
      KFloatList box = Zeros();
      KLuaFloats(L, item, "box", box);
      // Text items take only the box's corner, as their default position; they are not scaled by
      // it.
      if (IsFiniteValue("box", box, 4)) defaultPosition = TVec2(box[0], box[1]);
    }
  } else {
    return sprite;
  }
  const bool sizedByBox = type == "image" || type == "animation" || type == "sprite";
  if (sizedByBox && sprite && sprite->GetTexture()) {
    sprite->GetDrawState().flags |= TDrawParams::kUseOrigin;
    sprite->GetDrawState().origin = TVec2(0, 0);
    KFloatList box = Zeros();
    const bool boxed = KLuaHas(L, item, "box");
    if (boxed) KLuaFloats(L, item, "box", box);
    if (boxed && IsFiniteValue("box", box, 4)) {
      const TVec2 size = PictureSize(*sprite);
      // The box's width and height become a scale of the picture: box {10, 20, 50, 25} on a 100×50
      // picture gives scale (0.5, 0.5) and default position (10, 20).
      const TVec2 scale(box[2] / size.x, box[3] / size.y);
      sprite->GetDrawState().transform.Scale(scale.x, scale.y);
      mRecord["scale"] = KFloatsOf(scale);
      defaultPosition = TVec2(box[0], box[1]);
    }
  }
  if (type == "sprite" && sprite) {
    // The inner context is destroyed at the end of this block, so a pending "KAnim" of the nested
    // list animates the container before MakeSprite returns.
    OverlayBuildContext inner(sprite, mClock, mOwner);
    inner.mOuter = this;
    if (KLuaPushTable(L, item, "sprites")) {
      inner.BuildItems(L, -1);
      lua_pop(L, 1);
    }
  }
  return sprite;
}

void OverlayBuildContext::BuildItem(lua_State* L, int item) {
  // A "KAnim" item is kept for the context's destructor rather than built now; without an owner it
  // is dropped.
  if (KLuaString(L, item, "type") == "KAnim") {
    if (mOwner) {
      lua_pushvalue(L, item);
      mPendingAnim.reset(new TLuaTable(L));
    }
    return;
  }
  TVec2 defaultPosition(0, 0);
  boost::shared_ptr<TSprite> sprite = MakeSprite(L, item, defaultPosition);
  if (!sprite) return;
  mCurrent = sprite;
  TSpriteDrawState& state = sprite->GetDrawState();
  if (KLuaHas(L, item, "layer")) sprite->SetLayer(NumberToInt(KLuaNumber(L, item, "layer", 0)));
  state.flags |= TDrawParams::kUseOrigin;
  const float opacity = static_cast<float>(KLuaNumber(L, item, "opacity", 1.0));
  if (IsFiniteValue("opacity", KFloatsOf(opacity), 1)) state.alpha = opacity;
  KFloatList anchor = Zeros();
  KLuaFloats(L, item, "anchorPoint", anchor);
  // A non-finite anchor falls back to (0, 0) instead of being kept.
  if (!IsFiniteValue("anchorPoint", anchor, 2)) anchor = Zeros();
  if (sprite->GetTexture()) {
    const TVec2 size = PictureSize(*sprite);
    // This overrides the zero origin MakeSprite sets on boxed sprites.
    state.origin = TVec2(size.x * anchor[0], size.y * anchor[1]);
  }
  // The anchor is recorded even when it is the default zero.
  mRecord["anchorPoint"] = anchor;
  TVec2 position = defaultPosition;
  if (KLuaHas(L, item, "position")) {
    KFloatList p = Zeros();
    KLuaFloats(L, item, "position", p);
    if (IsFiniteValue("position", p, 2)) position = KVec2Of(p);
  }
  // The position is written straight into the transform's translation, replacing whatever was
  // there.
  state.transform.m[2].x = position.x;
  state.transform.m[2].y = position.y;
  const float degrees = static_cast<float>(KLuaNumber(L, item, "rotation", 0.0));
  // Degrees become radians here; 90 gives about 1.5708, while the record keeps the degrees.
  const float radians = degrees * kFloatPi / 180.0f;
  // A zero rotation neither rotates nor is recorded.
  if (degrees != 0.0f && IsFiniteValue("rotation", KFloatsOf(radians), 1)) {
    state.transform.Rotate(radians);
    mRecord["rotation"] = KFloatsOf(degrees);
  }
  if (KLuaHas(L, item, "scale")) {
    KFloatList s = Zeros();
    KLuaFloats(L, item, "scale", s);
    if (IsFiniteValue("scale", s, 2)) {
      const TVec2 scale = KNonZeroScale(KVec2Of(s));
      state.transform.Scale(scale.x, scale.y);
      mRecord["scale"] = KFloatsOf(scale);
    }
  }
  // A sprite found by name is already in place.
  if (sprite->GetParent() != mParent.get())
    Place(mParent.get(), sprite, KLuaString(L, item, "name"));
  // A "KAnim" sub-table animates this sprite as a new entry of the owner, using the context's
  // record.
  if (KLuaPushTable(L, item, "KAnim")) {
    BuildOverlayAnimation(mOwner, sprite, mClock, mRecord, L, -1);
    lua_pop(L, 1);
  }
}

void QMOverlayParser::Parse(const TLuaTable& entry, int32_t layer) {
  lua_State* L = entry.GetState();
  const int top = lua_gettop(L);
  entry.Push();
  Parse(L, -1, layer);
  lua_settop(L, top);
}

void QMOverlayParser::Parse(lua_State* L, int idx, int32_t layer) {
  const int table = KLuaAbsolute(L, idx);
  // Needs a table, an owner, a parent pointer and a non-null parent behind it.
  if (!lua_istable(L, table) || !mOverlays || !mParent || !*mParent) return;
  TSprite* parent = mParent->get();
  QMSearchableSprite* named = Searchable(parent);
  boost::shared_ptr<TSprite> sprite;
  str name;
  if (named) {
    // "sprite" is looked up first, then "name"; a sprite not found is made and placed under the
    // "name" value.
    if (KLuaHas(L, table, "sprite")) {
      name = KLuaString(L, table, "sprite");
      sprite = named->GetSprite(name);
    }
    if (!sprite) {
      name = KLuaString(L, table, "name");
      sprite = named->GetSprite(name);
    }
  }
  if (!sprite) {
    sprite = TSprite::Create(layer);
    Place(parent, sprite, name);
  }
  OverlayItem& item = mOverlays->AppendOverlay(sprite);
  PropertyRecord record;
  TVec2 anchor(0, 0);
  // A later "KText" or "KSprite" key replaces an earlier one in child.
  std::unique_ptr<TLuaTable> child, anim;
  // The entry's stack is made only when the first filter is added.
  auto filters = [&]() { return item.MakeFilterStack(); };
  auto addFilter = [&](KFilter* f) {
    filters()->AddFilter(f);
    KReleaseRef(f);
  };

  lua_pushnil(L);
  while (lua_next(L, table)) {
    // Non-string keys are skipped; lua_tostring on a number key would turn it into a string in
    // place and upset lua_next.
    if (lua_type(L, -2) != LUA_TSTRING) {
      lua_pop(L, 1);
      continue;
    }
    const str key = lua_tostring(L, -2);
    TSpriteDrawState& state = sprite->GetDrawState();
    // The sub-tables are kept by reference and handled after every plain key has been applied.
    if (key == "KText" || key == "KSprite" || key == "KAnim") {
      if (lua_istable(L, -1)) {
        lua_pushvalue(L, -1);
        (key == "KAnim" ? anim : child).reset(new TLuaTable(L));
      }
    } else if (key == "image") {
      const str image = lua_type(L, -1) == LUA_TSTRING ? str(lua_tostring(L, -1)) : str();
      // The 7 characters of "window:" are cut off: "window:Photo" looks up the window named
      // "Photo".
      sprite->SetTexture(image.Find("window:") == 0 ? WindowPicture(image.Substr(7), item)
                                                    : TTexture::Get(image, 0));
      SetOriginFromAnchor(*sprite, anchor);
    } else if (key == "position") {
      const KFloatList p = TopFloats(L);
      if (IsFiniteValue("position", p, 2)) {
        record["position"] = p;
        state.transform.m[2].x = p[0];
        state.transform.m[2].y = p[1];
      }
    } else if (key == "scale") {
      const KFloatList v = TopFloats(L);
      if (IsFiniteValue("scale", v, 2)) {
        const TVec2 s = KNonZeroScale(KVec2Of(v));
        record["scale"] = KFloatsOf(s);
        state.transform.Scale(s.x, s.y);
      }
    } else if (key == "rotation") {
      // Here rotation is taken as radians, with no conversion from degrees.
      const float r = TopFloats(L)[0];
      if (IsFiniteValue("rotation", KFloatsOf(r), 1)) {
        record["rotation"] = KFloatsOf(r);
        state.transform.Rotate(r);
      }
    } else if (key == "opacity") {
      const float o = TopFloats(L)[0];
      if (IsFiniteValue("opacity", KFloatsOf(o), 1)) {
        record["opacity"] = KFloatsOf(o);
        state.alpha = o;
      }
    } else if (key == "anchorPoint") {
      const KFloatList v = TopFloats(L);
      if (IsFiniteValue("anchorPoint", v, 2)) {
        anchor = KVec2Of(v);
        record["anchorPoint"] = KFloatsOf(anchor);
        SetOriginFromAnchor(*sprite, anchor);
      }
    } else if (key == "layer") {
      sprite->SetLayer(NumberToInt(lua_tonumber(L, -1)));
    } else if (key == "blur" || key == "darken") {
      const float v = TopFloats(L)[0];
      // Each "blur" or "darken" key adds its filter to the static stack in the order the keys are
      // met.
      if (IsFiniteValue(key.CStr(), KFloatsOf(v), 1)) {
        record[key] = KFloatsOf(v);
        if (key == "blur")
          addFilter(new KBlur(v));
        else
          addFilter(new KDarken(v));
      }
    } else if (key == "mask") {
      addFilter(new KMask(lua_type(L, -1) == LUA_TSTRING ? str(lua_tostring(L, -1)) : str()));
    }
    lua_pop(L, 1);
  }

  if (child) {
    // The child sprite is made on layer 0 under the entry's sprite, with the child table's "name".
    auto childSprite = TSprite::Create(0);
    lua_State* CL = child->GetState();
    const int top = lua_gettop(CL);
    child->Push();
    const int ct = lua_gettop(CL);
    Place(sprite.get(), childSprite, KLuaString(CL, ct, "name"));
    KFloatList p = Zeros();
    KLuaFloats(CL, ct, "position", p);
    if (!IsFiniteValue("position", p, 2)) p = Zeros();
    // The child's position replaces any recorded "position", so the animation's position steps
    // start from it.
    record["position"] = p;
    KSetSpritePosition(*childSprite, KVec2Of(p));
    const float opacity = static_cast<float>(KLuaNumber(CL, ct, "opacity", 1.0));
    if (IsFiniteValue("opacity", KFloatsOf(opacity), 1))
      childSprite->GetDrawState().alpha = opacity;
    {
      // The block ends the list context, building its pending "KAnim", before the Lua stack is
      // reset.
      OverlayBuildContext list(childSprite, mClock, mOverlays);
      list.BuildItems(CL, ct);
    }
    lua_settop(CL, top);
  }
  // Made even without "KAnim"; StartAnimatedFilters always releases it.
  auto* animated = new KAnimFilterStack();
  if (anim) {
    const int top = lua_gettop(L);
    anim->Push(L);
    BuildEntryAnimation(mOverlays, item, mClock, record, animated, L, -1);
    lua_settop(L, top);
  }
  // Static filters run once here: the current texture is the source and the output replaces it.
  // Without a texture the stack is left unrun.
  if (QMFilterStack* still = item.GetFilterStack()) {
    if (sprite->GetTexture()) {
      still->SetSource(sprite->GetTexture());
      still->DoTask();
      if (still->GetOutput()) sprite->SetTexture(still->GetOutput());
    }
  }
  StartAnimatedFilters(animated, sprite);
}
