// The scanline rasteriser of the vector-font renderer, its glyph span cache and the span
// output through the renderer or into a locked texture.
#include "window/text/THwMiniVecDraw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/TPlatform.h"
#include "core/TPlatformData.h"
#include "render/TRenderer.h"
#include "render/TTexture.h"
#include "window/text/TLayoutTextBlock.h"

namespace {

// Cells are counted from here so that quarter-pixel positions left of or above the glyph's origin
// still index a cell at zero or above.
constexpr int kCellOrigin = 1600;  // cell of the glyph's pixel origin
constexpr int kQuarterOrigin = kCellOrigin * 4;
// EmitSpan picks a span's block by shifting its index right by 13, so the store grows one block of
// 8192 spans at a time.
constexpr int kSpansPerBlock = 8192;
// A span with this coverage marks the end of a glyph's recorded spans: it is stored but never
// output.
constexpr uint8_t kEndOfGlyph = 255;
// Pens and glyph offsets (pixels) at or past this are off every display.
constexpr float kFarOut = 1 << 28;

// Rounds toward minus infinity, unlike plain division: -3 and -4 give -1 and -5 gives -2, so a
// quarter position left of zero lands in the pixel to its left.
int FloorDiv4(int v) { return v >= 0 ? v / 4 : -((-v + 3) / 4); }

// Maps a style to one of four coverage tables: 255 and 254 are what the scan gives the outer and
// inner stroke layers, style 1 has a table of its own, and every other fill style shares slot 2.
int SlotOf(int style) {
  if (style == 255) return 0;
  if (style == 254) return 1;
  if (style == 1) return 3;
  return 2;
}

// Packs the colour as ARGB bytes with the given alpha; each channel is clamped to 0..1 and scaled
// to 255, truncating.
uint32_t Pack(const TColor& c, unsigned alpha) {
  auto ch = [](float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
  return uint32_t(alpha) << 24 | ch(c.r) << 16 | ch(c.g) << 8 | ch(c.b);
}

uint32_t Hash(const uint8_t* p, size_t n) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}

// Reads a glyph's commands without ever stepping past their end.
struct Reader {
  const uint8_t* p;
  const uint8_t* end;
  // Callers check Has before they read a command's operands; Byte and Coord do not check.
  bool Has(size_t n) const { return size_t(end - p) >= n; }
  uint8_t Byte() { return *p++; }
  // Operands are little-endian signed 16-bit values in 1/128 units: the bytes 0x80 0x00 read as
  // 1.0.
  float Coord() {
    int16_t v = static_cast<int16_t>(uint16_t(p[0] | p[1] << 8));
    p += 2;
    return float(v) / 128.0f;
  }
};

}  // namespace

// The head table starts with 4096 sub-scanline buckets and grows only for a taller glyph; every
// style colour is opaque black until SetStyleColor changes it.
THwMiniVecDraw::THwMiniVecDraw() : mHeads(4096, -1), mBuckets(kBuckets, -1) {
  for (auto& c : mCells) c.assign(kCells, 0);
  mEdges.reserve(512);
  for (auto& c : mStyleColours) c = TColor(0, 0, 0, 1);
  // Text can be drawn from now on, so the renderer's overlay gets its text.
  if (TRenderer* r = TRenderer::Existing()) r->SetTextFactory(&MakeLayoutTextBlock);
}

// Pending spans are written and a locked target is unlocked before the text factory is taken back.
THwMiniVecDraw::~THwMiniVecDraw() {
  EndText();
  if (TRenderer* r = TRenderer::Existing()) r->SetTextFactory(nullptr);
}

// Null when no platform exists; otherwise whatever the platform data holds, which may itself be
// null.
THwMiniVecDraw* THwMiniVecDraw::Instance() {
  TPlatform* p = TPlatform::Instance();
  return p ? p->GetData()->mMiniVecDraw.get() : nullptr;
}

void THwMiniVecDraw::SetStrokes(float outline, float bold) {
  // The first stroke is the outer one; with an outline it also covers the bold stroke.
  if (outline > 0.0f) {
    // Example: outline 1 and bold 0.5 give strokes 1.5 and 0.5; bold 0.5 alone gives 0.5 and 0. A
    // negative bold counts as none. Piece stops at the first zero stroke, so the second stroke is
    // drawn only when the first is nonzero.
    mStrokes[0] = outline + std::max(bold, 0.0f);
    mStrokes[1] = std::max(bold, 0.0f);
  } else {
    mStrokes[0] = std::max(bold, 0.0f);
    mStrokes[1] = 0.0f;
  }
}

// Fills the slot's 32-entry table, indexed by coverage minus one. Coverage counts quarter-pixel
// samples, and 16 fill a pixel. Up to 16 the alpha grows as a*c/16; above 16 it stays at
// a*255/256. Example: with a = 255, c = 8 gives 127, c = 16 gives 255 and c = 20 gives 254. Styles
// outside 0..255 are ignored, and styles that share a slot overwrite one another's table.
void THwMiniVecDraw::SetStyleColor(int style, const TColor& colour, float alpha) {
  if (style < 0 || style > 255) return;
  mStyleColours[style] = colour;
  mAlpha = alpha;
  unsigned a = unsigned(std::lround(std::clamp(colour.a * 255.0f * alpha, 0.0f, 255.0f)));
  uint32_t* table = mCoverage[SlotOf(style)];
  for (int c = 1; c <= 32; ++c)
    table[c - 1] = Pack(colour, c <= 16 ? a * 16 * c / 256 : a * 255 / 256);
}

// Splits the pen into a whole-pixel origin and a quarter-pixel phase: x = 10.6 gives origin 10 and
// phase 2, and x = -2.3 gives origin -3 and phase 2. Always returns true.
bool THwMiniVecDraw::BeginRun(float x, float y, boost::shared_ptr<TTexture> target) {
  // A pen that is not a number, or so far out that pixel positions would not fit, draws
  // nothing.
  mOffside = !(std::fabs(x) < kFarOut && std::fabs(y) < kFarOut);
  float fx = mOffside ? 0.0f : std::floor(x), fy = mOffside ? 0.0f : std::floor(y);
  mOriginX = int(fx);
  mOriginY = int(fy);
  mRunPhaseX = mOffside ? 0 : int((x - fx) * 4.0f);
  mRunPhaseY = mOffside ? 0 : int((y - fy) * 4.0f);
  // A new target first ends the current one: pending spans are flushed into it and it is unlocked.
  // When the new target fails to lock, none is kept and spans go to the renderer.
  if (target != mTarget) {
    EndText();
    if (target) {
      uint32_t* px = nullptr;
      int32_t pitch = 0;
      if (target->Lock(px, pitch)) {
        mTarget = target;
        mPixels = px;
        mPitch = pitch;
        mTargetWidth = target->GetWidth();
        mTargetHeight = target->GetHeight();
      }
    }
  }
  return true;
}

void THwMiniVecDraw::EndText() {
  // Flushing comes first so that the batch lands in the pixels while they are still locked.
  Flush();
  if (mTarget) {
    mTarget->Unlock();
    mTarget.reset();
    mPixels = nullptr;
  }
}

// Floats are compared by their bits, so 0 and -0 differ and a NaN matches itself. A key with an id
// matches on that pointer alone; a key without one matches on its stored command bytes, which a
// hash collision cannot fool.
bool THwMiniVecDraw::SameKey(const Entry& e, const Key& k, const uint8_t* commands,
                             size_t length) const {
  const Key& o = e.key;
  if (o.id != k.id || o.hash != k.hash || o.xPhase != k.xPhase || o.yPhase != k.yPhase ||
      o.italic != k.italic)
    return false;
  auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  if (!same(o.xScale, k.xScale) || !same(o.yScale, k.yScale) || !same(o.stroke0, k.stroke0) ||
      !same(o.stroke1, k.stroke1) || !same(o.cosine, k.cosine) || !same(o.sine, k.sine))
    return false;
  return k.id ||
         (e.content.size() == length && std::memcmp(e.content.data(), commands, length) == 0);
}

// x and y are quarter pixels from the run's pen. A glyph found in the cache replays its recorded
// spans. Any other glyph is rasterised, and its spans are both output and recorded as a new entry
// at the head of its bucket's chain.
void THwMiniVecDraw::DrawGlyph(const uint8_t* commands, size_t length, int x, int y,
                               bool byContent) {
  if (!commands || length == 0 || mOffside) return;
  // The bound is in quarter pixels and is computed in 64 bits so that abs cannot overflow on the
  // most negative int.
  if (std::abs(int64_t(x)) >= int64_t(kFarOut) * 4 || std::abs(int64_t(y)) >= int64_t(kFarOut) * 4)
    return;
  // Example: run phase 2 and x = 7 give qx = 9, so the pixel is the origin plus 2 with phase 1; qx
  // = -3 gives the origin minus 1 with phase 1.
  int qx = mRunPhaseX + x, qy = mRunPhaseY + y;
  mGlyphX = mOriginX + FloorDiv4(qx);
  mGlyphY = mOriginY + FloorDiv4(qy);
  int xPhase = qx - FloorDiv4(qx) * 4, yPhase = qy - FloorDiv4(qy) * 4;

  // Only the bytes up to the first end command belong to the glyph.
  size_t used = 0;
  // Byte 8 is the end command; used includes it, or is all of length when no 8 is found.
  if (byContent) {
    const uint8_t* e = static_cast<const uint8_t*>(std::memchr(commands, 8, length));
    used = e ? size_t(e - commands) + 1 : length;
  }
  // By content, the key holds no pointer and the hash of the used bytes; otherwise the command
  // pointer itself names the glyph and the hash is 0.
  Key key{byContent ? nullptr : commands,
          byContent ? Hash(commands, used) : 0u,
          uint8_t(xPhase),
          uint8_t(yPhase),
          mItalic,
          mXScale,
          mYScale,
          mStrokes[0],
          mStrokes[1],
          mCos,
          mSin};
  // The phases and scales take part in the bucket too, so that one glyph drawn at many sizes
  // does not make one long chain.
  uint32_t mix[3] = {byContent ? key.hash : uint32_t(reinterpret_cast<uintptr_t>(commands) >> 2),
                     uint32_t(xPhase | yPhase << 2 | mItalic << 4), 0};
  // The scale's bits form the third word; the y scale, the strokes and the angle are left to
  // SameKey.
  std::memcpy(&mix[2], &mXScale, sizeof(float));
  size_t bucket = Hash(reinterpret_cast<const uint8_t*>(mix), sizeof mix) % kBuckets;
  for (int i = mBuckets[bucket]; i >= 0; i = mEntries[size_t(i)].next) {
    const Entry& e = mEntries[size_t(i)];
    if (!SameKey(e, key, commands, used)) continue;
    // Replay stops at the end marker, which is the entry's last span.
    for (size_t s = e.firstSpan; s < e.firstSpan + e.spanCount; ++s) {
      const Span& sp = SpanAt(s);
      if (sp.coverage == kEndOfGlyph) break;
      Output(sp);
    }
    return;
  }

  // An animated scale makes a new entry every frame: the store is emptied when full rather
  // than grown without end.
  if (mSpanCount >= mSpanLimit) FlushCache();
  // The chain link is read after any flush, so an emptied store gives the new entry no successor.
  Entry entry{key, {}, mSpanCount, 0, mBuckets[bucket]};
  if (byContent) entry.content.assign(commands, commands + used);
  // While recording, EmitSpan both stores each span and outputs it, so a glyph's first draw needs
  // no replay.
  mRecording = true;
  Rasterise(commands, length, xPhase, yPhase);
  EmitSpan(Span{0, 0, 0, kEndOfGlyph, 0});
  mRecording = false;
  entry.spanCount = mSpanCount - entry.firstSpan;
  // Chains link by index, so the bucket head takes the index that push_back is about to give.
  mBuckets[bucket] = int(mEntries.size());
  mEntries.push_back(std::move(entry));
  ++mRasterised;
}

// Every entry, chain and span block is dropped, and spans are numbered from 0 again.
void THwMiniVecDraw::FlushCache() {
  mEntries.clear();
  std::fill(mBuckets.begin(), mBuckets.end(), -1);
  mSpanCount = 0;
  mBlocks.clear();
}

void THwMiniVecDraw::EmitSpan(const Span& s) {
  if (mRecording) {
    // A block is added only when the next index falls past the last block.
    if ((mSpanCount >> 13) >= mBlocks.size())
      mBlocks.push_back(std::make_unique<Span[]>(kSpansPerBlock));
    SpanAt(mSpanCount++) = s;
  }
  if (s.coverage != kEndOfGlyph) Output(s);
}

void THwMiniVecDraw::Output(const Span& s) {
  // The coverage, clamped to 1..32, picks the slot's colour; the span moves from glyph coordinates
  // to target coordinates.
  uint32_t colour = mCoverage[s.slot & 3][std::clamp(int(s.coverage), 1, 32) - 1];
  mBatch[mBatchCount] = {mGlyphX + s.start, mGlyphX + s.end, mGlyphY + s.row, colour};
  if (mRecord) mRecord->push_back(mBatch[mBatchCount]);
  ++mBatchCount;
  // The batch is sent once half of mBatchSize is used, or after every span in direct mode.
  if (mBatchCount * 2 >= mBatchSize || mDirect) Flush();
}

// With a locked target, spans are blended into its pixels. Otherwise they are drawn untextured
// through the renderer: as spans when a span writer exists in 2D outside direct mode, else as
// lines. With neither a target nor a renderer the batch is dropped; the count is reset in every
// case.
void THwMiniVecDraw::Flush() {
  if (mBatchCount == 0) return;
  if (mPixels) {
    WriteSpans();
  } else if (TRenderer* r = TRenderer::Existing()) {
    r->SetTexture(boost::shared_ptr<TTexture>());
    // The calibration measures the lines themselves.
    if (mSpanWriter && !mDirect && r->IsIn2d())
      r->DrawSpans(mBatch, mBatchCount);
    else
      DrawLines(r);
  }
  mBatchCount = 0;
}

// Replay draws through the renderer's span and mask calls, which Flush only uses in 2D with a span
// writer.
bool THwMiniVecDraw::CanReplay() const {
  TRenderer* r = TRenderer::Existing();
  return mSpanWriter && r && r->IsIn2d();
}

// Every span output from here on is copied into the vector (null stops recording); the pending
// batch is drawn first.
void THwMiniVecDraw::Record(std::vector<platform::display::FlatSpan>* into) {
  Flush();
  mRecord = into;
}

// Pending spans are drawn first so that the kept ones land above them. Masks go before the spans
// kept apart, the same order Spans returns.
void THwMiniVecDraw::Replay(const TKeptSpans& kept) {
  Flush();
  TRenderer* r = TRenderer::Existing();
  if (!r) return;
  r->SetTexture(boost::shared_ptr<TTexture>());
  if (!kept.masks.empty()) r->DrawMasks(kept.masks.data(), int(kept.masks.size()));
  if (!kept.after.empty()) r->DrawSpans(kept.after.data(), int(kept.after.size()));
}

// Turns recorded spans into alpha masks, one per colour and layer, keeping the drawing order
// wherever spans overlap; spans that cannot be layered stay spans. Empty spans are ignored, and
// all three outputs start empty.
void TKeptSpans::Keep(const std::vector<platform::display::FlatSpan>& spans,
                      TKeepScratch& scratch) {
  masks.clear();
  alphas.clear();
  after.clear();
  int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN, pixels = 0;
  for (const platform::display::FlatSpan& s : spans) {
    if (s.x1 <= s.x0) continue;
    left = std::min<int64_t>(left, s.x0), right = std::max<int64_t>(right, s.x1);
    top = std::min<int64_t>(top, s.y), bottom = std::max<int64_t>(bottom, int64_t(s.y) + 1);
    pixels += int64_t(s.x1) - s.x0;
  }
  if (pixels == 0) return;
  // Spans scattered far apart (or a huge text) stay spans: masks would be mostly empty.
  const int64_t width = right - left, area = width * (bottom - top);
  // Example: 1000 pixels in a 100 by 50 box give an area of 5000, under 8 * 1000 + 4096 = 12096,
  // so masks are made.
  if (width > (1 << 16) || area > 8 * pixels + 4096 || area > (int64_t(1) << 24)) {
    for (const platform::display::FlatSpan& s : spans)
      if (s.x1 > s.x0) after.push_back(s);
    return;
  }
  // Each pixel holds the layer of the last span over it, plus one (0: none yet). A span goes
  // one layer above the highest under it, so the spans over a pixel keep their order when the
  // layers are drawn one after another, and the spans of a layer never meet. Spans of alpha 0
  // (which a copy still writes) and spans past the last layer are drawn after the masks, and
  // so is every span that meets one of them.
  constexpr uint8_t kLayers = 8, kAfter = 255;
  std::vector<uint8_t>& covered = scratch.covered;
  std::vector<uint32_t>& keys = scratch.keys;
  std::vector<std::pair<uint32_t, uint32_t>>& members = scratch.members;
  covered.assign(size_t(area), 0);
  keys.clear();
  members.clear();
  for (size_t i = 0; i < spans.size(); ++i) {
    const platform::display::FlatSpan& s = spans[i];
    if (s.x1 <= s.x0) continue;
    uint8_t* row = covered.data() + size_t((s.y - top) * width + (s.x0 - left));
    const size_t n = size_t(int64_t(s.x1) - s.x0);
    // The highest mark under the span gives its layer: over empty pixels it is 0, and over pixels
    // a layer-0 span marked with 1 it is 1.
    const uint8_t layer = *std::max_element(row, row + n);
    // A pixel marked kAfter yields 255, past the last layer, so any span that meets an after span
    // also goes after.
    if (layer >= kLayers || (s.colour >> 24) == 0) {
      after.push_back(s);
      std::memset(row, kAfter, n);
      continue;
    }
    const uint32_t key = uint32_t(layer) << 24 | (s.colour & 0xFFFFFFu);
    // A linear search over the keys gives one group per colour and layer, numbered by first use.
    const uint32_t k = uint32_t(std::find(keys.begin(), keys.end(), key) - keys.begin());
    if (k == keys.size()) keys.push_back(key);
    members.push_back({k, uint32_t(i)});
    std::memset(row, layer + 1, n);
  }
  // The groups of a colour and layer, layer by layer, each layer's in the order of first use.
  std::vector<uint32_t>& order = scratch.order;
  order.resize(keys.size());
  for (uint32_t k = 0; k < keys.size(); ++k) order[k] = k;
  // (A plain sort with the first use breaking ties: a stable sort would take a buffer.)
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    return (keys[a] >> 24) != (keys[b] >> 24) ? (keys[a] >> 24) < (keys[b] >> 24) : a < b;
  });
  for (uint32_t k : order) {
    const uint32_t key = keys[k];
    int x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
    // Each group's mask covers the union of its spans' rows and columns, with zeros between the
    // spans.
    for (const auto& [group, i] : members) {
      if (group != k) continue;
      x0 = std::min(x0, spans[i].x0), x1 = std::max(x1, spans[i].x1);
      y0 = std::min(y0, spans[i].y), y1 = std::max(y1, spans[i].y + 1);
    }
    const size_t at = alphas.size();
    const int w = x1 - x0;
    alphas.resize(at + size_t(w) * size_t(y1 - y0), 0);
    for (const auto& [group, i] : members) {
      if (group != k) continue;
      const platform::display::FlatSpan& s = spans[i];
      // Spans of one layer never meet, so each pixel of a group's mask is written at most once.
      std::memset(alphas.data() + at + size_t(s.y - y0) * size_t(w) + size_t(s.x0 - x0),
                  int(s.colour >> 24), size_t(s.x1 - s.x0));
    }
    // The offset for now: the alphas move while they grow.
    masks.push_back({reinterpret_cast<const uint8_t*>(at), w, w, y1 - y0, x0, y0, key & 0xFFFFFFu});
  }
  // Once alphas no longer grows, each stored offset becomes a pointer into it.
  for (platform::display::AlphaMask& m : masks)
    m.alphas = alphas.data() + reinterpret_cast<size_t>(m.alphas);
}

// Expands the masks back into one-pixel spans, skipping zero alphas, and appends the after spans;
// masks come first, as in Replay.
std::vector<platform::display::FlatSpan> TKeptSpans::Spans() const {
  std::vector<platform::display::FlatSpan> out;
  for (const platform::display::AlphaMask& m : masks)
    for (int y = 0; y < m.height; ++y)
      for (int x = 0; x < m.width; ++x)
        if (uint32_t a = m.alphas[size_t(y) * size_t(m.pitch) + size_t(x)])
          out.push_back({m.x + x, m.x + x + 1, m.y + y, m.rgb | a << 24});
  out.insert(out.end(), after.begin(), after.end());
  return out;
}

// Each span becomes a pair of vertices on its row carrying its colour; the bias members shift both
// ends and the row.
void THwMiniVecDraw::DrawLines(TRenderer* r) {
  // The biases put the ends where the display lights exactly the span's pixels.
  TLitVertex v[kBatchCapacity * 2];
  for (int i = 0; i < mBatchCount; ++i) {
    const platform::display::FlatSpan& s = mBatch[i];
    float y = float(s.y) + mYBias;
    v[2 * i].x = float(s.x0) + mXStartBias;
    v[2 * i + 1].x = float(s.x1) + mXEndBias;
    v[2 * i].y = v[2 * i + 1].y = y;
    v[2 * i].diffuse = v[2 * i + 1].diffuse = s.colour;
  }
  TVertexList list;
  list.InitLit(v, mBatchCount * 2);
  r->DrawVertices(2, list);
}

// Spans are clipped to the target's rows and columns. Accumulate takes the alpha-weighted mean of
// the colours and adds the alphas, capped at 255: destination alpha 100 and red 200 with source
// alpha 50 and red 50 give red 150 and alpha 150. Replace copies the span's pixel. Otherwise the
// colour is blended over by the source alpha and the destination alpha is kept.
void THwMiniVecDraw::WriteSpans() {
  for (int i = 0; i < mBatchCount; ++i) {
    const platform::display::FlatSpan& s = mBatch[i];
    int y = s.y;
    if (y < 0 || y >= mTargetHeight) continue;
    int x0 = std::max(0, s.x0);
    int x1 = std::min(mTargetWidth, s.x1);
    uint32_t c = s.colour;
    uint32_t sa = c >> 24, sr = (c >> 16) & 0xFF, sg = (c >> 8) & 0xFF, sb = c & 0xFF;
    uint32_t* row = mPixels + size_t(y) * size_t(mPitch);
    for (int x = x0; x < x1; ++x) {
      uint32_t p = row[x];
      uint32_t da = p >> 24, dr = (p >> 16) & 0xFF, dg = (p >> 8) & 0xFF, db = p & 0xFF;
      if (mAccumulate) {
        // Skipping alpha 0 also keeps t above zero, since da may be 0.
        if (sa == 0) continue;
        uint32_t t = da + sa;
        dr = (dr * da + sr * sa) / t;
        dg = (dg * da + sg * sa) / t;
        db = (db * da + sb * sa) / t;
        da = std::min<uint32_t>(t, 255);
      } else if (mReplace) {
        da = sa;
        dr = sr;
        dg = sg;
        db = sb;
      } else {
        dr = (dr * (255 - sa) + sr * sa) / 255;
        dg = (dg * (255 - sa) + sg * sa) / 255;
        db = (db * (255 - sa) + sb * sa) / 255;
      }
      row[x] = da << 24 | dr << 16 | dg << 8 | db;
    }
  }
}

// Maps a command segment into quarter-pixel sample space: the italic shear (x moves left by a
// third of y), then the scale, the rotation and the phase, in that order. Edges are kept pointing
// down; a stroke edge records whether it was turned (style 1) or not (style 0), which the scan
// counts as +1 or -1.
void THwMiniVecDraw::AddEdge(float x0, float y0, float x1, float y1, uint8_t style, uint8_t layer,
                             bool stroke) {
  if (mItalic) {
    x0 -= y0 / 3.0f;
    x1 -= y1 / 3.0f;
  }
  x0 *= mXScale;
  x1 *= mXScale;
  y0 *= mYScale;
  y1 *= mYScale;
  if (mSin != 0.0f || mCos != 1.0f) {
    float rx0 = x0 * mCos - y0 * mSin, ry0 = x0 * mSin + y0 * mCos;
    float rx1 = x1 * mCos - y1 * mSin, ry1 = x1 * mSin + y1 * mCos;
    x0 = rx0, y0 = ry0, x1 = rx1, y1 = ry1;
  }
  x0 += float(mXPhase);
  x1 += float(mXPhase);
  y0 += float(mYPhase);
  y1 += float(mYPhase);
  bool swapped = y0 > y1;
  if (swapped) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1)) return;
  // Sub-scanline s samples y = s + 0.5.
  float first = std::ceil(y0 - 0.5f), last = std::ceil(y1 - 0.5f) - 1.0f;
  // Example: y0 = 1.2 and y1 = 3.5 give first 1 and last 2, sampling at 1.5 and 2.5. A horizontal
  // edge, or one lying between two samples, gives first > last and is dropped; the 1e6 bound keeps
  // the int casts in range.
  if (first > last || first < -1e6f || last > 1e6f) return;
  Edge e;
  e.x0 = x0, e.y0 = y0, e.x1 = x1, e.y1 = y1;
  e.slope = (x1 - x0) / (y1 - y0);
  e.x = x0;
  e.first = int(first);
  e.last = int(last);
  e.style = stroke ? (swapped ? 1 : 0) : style;
  e.layer = layer;
  // mLowSub and mHighSub cover every edge of the glyph and size the bucket table.
  if (mEdges.empty()) {
    mLowSub = e.first;
    mHighSub = e.last;
  } else {
    mLowSub = std::min(mLowSub, e.first);
    mHighSub = std::max(mHighSub, e.last);
  }
  mEdges.push_back(e);
}

// Outlines a segment as a six-cornered polygon: its sides lie w pixels to either side of the
// segment, and each end comes to a point w beyond it. The width is turned from pixels (4 quarter
// samples each) into command units by dividing by each axis's scale, so a zero scale or a
// zero-length segment adds nothing.
void THwMiniVecDraw::StrokeSegment(float x0, float y0, float x1, float y1, uint8_t layer) {
  int index = layer;
  float w = mStrokes[index];
  float dx = x1 - x0, dy = y1 - y0, len = std::sqrt(dx * dx + dy * dy);
  if (len <= 0.0f || mXScale == 0.0f || mYScale == 0.0f) return;
  float ux = dx / len, uy = dy / len;
  float ddx = w * 4.0f / mXScale * ux, ddy = w * 4.0f / mYScale * uy;
  float nx = ddy, ny = -ddx;
  float c[6][2] = {{x0 + nx, y0 + ny}, {x0 - ddx, y0 - ddy}, {x0 - nx, y0 - ny},
                   {x1 - nx, y1 - ny}, {x1 + ddx, y1 + ddy}, {x1 + nx, y1 + ny}};
  for (int i = 0; i < 6; ++i) {
    int j = (i + 1) % 6;
    AddEdge(c[i][0], c[i][1], c[j][0], c[j][1], 0, layer, true);
  }
}

void THwMiniVecDraw::Piece(float x0, float y0, float x1, float y1, uint8_t fill, uint8_t layer) {
  // Each stroke's edges go in before the fill edge, outer stroke first, stopping at the first
  // stroke of width 0.
  for (uint8_t s = 0; s < 2 && mStrokes[s] > 0.0f; ++s) StrokeSegment(x0, y0, x1, y1, s);
  AddEdge(x0, y0, x1, y1, fill, layer, false);
}

// Reads the glyph's commands into edges, then scans them one quarter-pixel sub-scanline at a time.
// Each covered stretch adds to the coverage cells of its style's slot, and a pixel row's spans are
// emitted when the scan leaves that row.
void THwMiniVecDraw::Rasterise(const uint8_t* commands, size_t length, int xPhase, int yPhase) {
  mXPhase = xPhase;
  mYPhase = yPhase;
  mEdges.clear();
  // Fill layers start at 2 because layers 0 and 1 hold the two strokes. Styles named by commands 2
  // and 3 count from the styles defined before the current layer began.
  int layer = 2, styleBase = 0, defined = 0, left = 0, right = 0;
  float px = 0, py = 0;
  Reader r{commands, commands + length};
  bool done = false;
  while (!done && r.Has(1)) {
    switch (r.Byte()) {
      case 1:
        layer = std::min(layer + 1, 255);
        styleBase = defined;
        left = right = 0;
        break;
      case 2:
      case 3: {
        if (!r.Has(1)) {
          done = true;
          break;
        }
        // The opcode byte just read tells a left style (2) from a right one (3); a style of 0
        // means none.
        bool isLeft = r.p[-1] == 2;
        int s = r.Byte();
        int v = s ? std::min(s + styleBase, 255) : 0;
        (isLeft ? left : right) = v;
        break;
      }
      case 4:
        if (!r.Has(4)) {
          done = true;
          break;
        }
        px = r.Coord();
        py = r.Coord();
        break;
      case 5: {
        if (!r.Has(4)) {
          done = true;
          break;
        }
        float x = r.Coord(), y = r.Coord();
        // A piece fills with the left style when one is set, else with the right.
        Piece(px, py, x, y, uint8_t(left ? left : right), uint8_t(layer));
        px = x, py = y;
        break;
      }
      case 6: {
        if (!r.Has(8)) {
          done = true;
          break;
        }
        float cx = r.Coord(), cy = r.Coord(), x = r.Coord(), y = r.Coord();
        float qx = px, qy = py;
        // A quadratic curve is cut into three lines at t = 1/3, 2/3 and 1; the last end is set
        // exactly to the end point, so rounding leaves no gap.
        for (int i = 1; i <= 3; ++i) {
          float t = float(i) / 3.0f;
          float nx = px + 2 * t * (cx - px) + t * t * (x - 2 * cx + px);
          float ny = py + 2 * t * (cy - py) + t * t * (y - 2 * cy + py);
          if (i == 3) nx = x, ny = y;
          Piece(qx, qy, nx, ny, uint8_t(left ? left : right), uint8_t(layer));
          qx = nx, qy = ny;
        }
        px = x, py = y;
        break;
      }
      case 7:
        if (!r.Has(3)) {
          done = true;
          break;
        }
        // Up to 253 colours can be defined per glyph; the bytes of any further colour are skipped.
        if (defined < 253) {
          ++defined;
          uint8_t cr = r.Byte(), cg = r.Byte(), cb = r.Byte();
          SetStyleColor(defined, TColor::FromBytes(cr, cg, cb, 255), mAlpha);
        } else {
          r.p += 3;
        }
        break;
      default:  // 8 ends the glyph; anything else is damage and ends it too
        done = true;
        break;
    }
  }
  if (mEdges.empty()) return;

  // Bucket the edges by their first sub-scanline.
  size_t needed = size_t(mHighSub - mLowSub + 1);
  if (mHeads.size() < needed) {
    size_t n = mHeads.size();
    while (n < needed) n *= 2;
    mHeads.assign(n, -1);
  }
  mNext.assign(mEdges.size(), -1);
  // Walking backwards leaves each bucket's edges in ascending order.
  for (size_t i = mEdges.size(); i-- > 0;) {
    int h = mEdges[i].first - mLowSub;
    mNext[i] = mHeads[size_t(h)];
    mHeads[size_t(h)] = int(i);
  }

  mActive.clear();
  int layerState[256];
  int row = FloorDiv4(mLowSub);
  for (int s = mLowSub; s <= mHighSub; ++s) {
    // Four sub-scanlines make one pixel row; entering the next row emits the finished one.
    if (FloorDiv4(s) != row) {
      FlushRow(row);
      row = FloorDiv4(s);
    }
    int& head = mHeads[size_t(s - mLowSub)];
    for (int i = head; i >= 0; i = mNext[size_t(i)]) mActive.push_back(i);
    // Clearing each head as it is taken leaves the table empty for the next glyph.
    head = -1;
    float ys = float(s) + 0.5f;
    size_t kept = 0;
    for (int i : mActive) {
      Edge& e = mEdges[size_t(i)];
      if (e.last < s) continue;
      // x is recomputed from the edge's start rather than stepped, so rounding does not build up.
      e.x = e.x0 + (ys - e.y0) * e.slope;
      mActive[kept++] = i;
    }
    mActive.resize(kept);
    // Insertion sort by x: the order barely changes between sub-scanlines, so this stays close to
    // linear.
    for (size_t i = 1; i < mActive.size(); ++i)
      for (size_t j = i; j > 0 && mEdges[size_t(mActive[j])].x < mEdges[size_t(mActive[j - 1])].x;
           --j)
        std::swap(mActive[j], mActive[j - 1]);

    int topLayer = -1;
    for (int i : mActive) topLayer = std::max(topLayer, int(mEdges[size_t(i)].layer));
    std::fill_n(layerState, topLayer + 1, 0);  // none when no edge is active (topLayer -1)
    for (size_t k = 0; k < mActive.size(); ++k) {
      const Edge& e = mEdges[size_t(mActive[k])];
      int& st = layerState[e.layer];
      // Stroke layers count winding, +1 or -1 per edge; a fill layer toggles between none and the
      // edge's style at each crossing.
      if (e.layer < 2)
        st += e.style ? 1 : -1;
      else
        st = st ? 0 : e.style;
      if (k + 1 == mActive.size()) break;
      int style = 0;
      // Between this edge and the next, the highest layer that is inside wins: fills cover
      // strokes, and the inner stroke (layer 1, style 254) covers the outer one (layer 0, style
      // 255).
      for (int l = topLayer; l >= 0; --l) {
        if (!layerState[l]) continue;
        style = l < 2 ? 255 - l : layerState[l];
        break;
      }
      if (style) AddStretch(SlotOf(style), e.x, mEdges[size_t(mActive[k + 1])].x);
    }
  }
  FlushRow(row);
}

// Adds to the slot's cells every quarter sample i + 0.5 with xa <= i + 0.5 < xb, four samples per
// cell. Example: xa = 1.2 and xb = 6.0 give samples 1 to 5, which with the origin offset put 3 in
// one cell and 2 in the next. Over a row's four sub-scanlines, a fully covered pixel reaches 16.
void THwMiniVecDraw::AddStretch(int slot, float xa, float xb) {
  float fa = std::ceil(xa - 0.5f), fb = std::ceil(xb - 0.5f);
  // The clamp keeps the indices within the cells around the glyph's origin; a stretch lying fully
  // outside collapses to nothing.
  int i0 = int(std::clamp(fa, float(-kQuarterOrigin), float(kCells * 4 - kQuarterOrigin)));
  int i1 = int(std::clamp(fb, float(-kQuarterOrigin), float(kCells * 4 - kQuarterOrigin)));
  if (i0 >= i1) return;
  std::vector<uint8_t>& cells = mCells[slot];
  int a = i0 + kQuarterOrigin, b = i1 + kQuarterOrigin;  // quarter samples [a, b)
  int p0 = a >> 2, p1 = (b - 1) >> 2;
  if (p0 == p1) {
    cells[size_t(p0)] = uint8_t(cells[size_t(p0)] + (b - a));
  } else {
    cells[size_t(p0)] = uint8_t(cells[size_t(p0)] + 4 - (a & 3));
    for (int p = p0 + 1; p < p1; ++p) cells[size_t(p)] = uint8_t(cells[size_t(p)] + 4);
    cells[size_t(p1)] = uint8_t(cells[size_t(p1)] + ((b - 1) & 3) + 1);
  }
  // The dirty range tells FlushRow which cells to scan and clear.
  if (!mDirty[slot]) {
    mDirty[slot] = true;
    mLow[slot] = p0;
    mHigh[slot] = p1;
  } else {
    mLow[slot] = std::min(mLow[slot], p0);
    mHigh[slot] = std::max(mHigh[slot], p1);
  }
}

// Turns each dirty slot's cells into runs of equal coverage and emits the nonzero runs as spans in
// the glyph's pixel coordinates, coverage capped at 32. It then zeroes only the dirty range, which
// keeps every cell at 0 between rows.
void THwMiniVecDraw::FlushRow(int row) {
  for (int slot = 0; slot < 4; ++slot) {
    if (!mDirty[slot]) continue;
    std::vector<uint8_t>& cells = mCells[slot];
    int p = mLow[slot];
    while (p <= mHigh[slot]) {
      uint8_t c = cells[size_t(p)];
      int q = p + 1;
      while (q <= mHigh[slot] && cells[size_t(q)] == c) ++q;
      if (c)
        EmitSpan(Span{int16_t(p - kCellOrigin), int16_t(q - kCellOrigin), int16_t(row),
                      uint8_t(std::min<int>(c, 32)), uint8_t(slot)});
      p = q;
    }
    std::fill(cells.begin() + mLow[slot], cells.begin() + mHigh[slot] + 1, uint8_t(0));
    mDirty[slot] = false;
  }
}
