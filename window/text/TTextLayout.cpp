// The layout pass of marked-up text: tags, runs of one style, measuring with the vector fonts,
// fallback to the default font per character, line breaking and alignment.
#include "window/text/TTextLayout.h"

#include <algorithm>
#include <cmath>

#include "core/EngineLog.h"
#include "core/TSettings.h"
#include "window/text/TFontCache.h"
#include "window/text/TVecFont.h"

namespace {

// Design units to quarter pixels for a run of `size` pixels; a font with no extent (no glyphs,
// or nothing but blanks) measures nothing rather than dividing by zero.
float RunScale(const TVecFont* font, int size) {
  float extent = font ? font->GetAscent() + font->GetDescent() : 0.0f;
  return extent > 0.0f ? 0.8f * float(size) * 4.0f / extent : 0.0f;
}

// Rounds the quarter-pixel pen to the nearest whole quarter, then divides by 4, which cuts toward
// zero: a pen of 13.6 gives 14 and then 3 pixels, and -5 gives -1.
int PenPixels(float pen) { return int(std::lround(pen)) / 4; }

}  // namespace

// Returns how many bytes the character takes. An unknown or overrunning sequence length counts as
// one byte, and a code of 0 falls back to the raw byte. A multi-byte sequence that decodes below
// 0x80 also steps one byte, so the next byte is read on its own.
int DecodeTextChar(const char* text, int pos, int len, uint32_t& code) {
  int n = Utf8SequenceLength(text + pos);
  if (n <= 0 || pos + n > len) n = 1;
  code = DecodeUTF8(text + pos);
  if (code == 0) code = static_cast<unsigned char>(text[pos]);
  if (n > 1 && code < 0x80) n = 1;
  return n;
}

// Lays the text out at once. The caller owns the result and frees it with Delete. A null or empty
// font name becomes "__DEFAULT", as in SetFont.
TTextLayout* TTextLayout::Create(str text, int width, int height, unsigned flags,
                                 const char* fontName, int size, const TColor& colour) {
  TTextLayout* t = new TTextLayout();
  t->mText = text;
  t->mBoxWidth = width;
  t->mBoxHeight = height;
  t->mFlags = flags;
  t->mFontName = fontName && *fontName ? str(fontName) : str("__DEFAULT");
  t->mFontSize = size;
  t->mColour = colour;
  t->mTextSprite = GetConfig("textspriterender").ToFloat() > 0.0f ? 1 : 0;
  t->Layout();
  return t;
}

void TTextLayout::Delete(TTextLayout* layout) { delete layout; }

// Each setter lays out again only when its value changes; SetRotation always does.
void TTextLayout::SetText(const str& text) {
  if (text == mText) return;
  mText = text;
  Layout();
}

void TTextLayout::SetFont(const char* name) {
  str n = name && *name ? str(name) : str("__DEFAULT");
  if (n == mFontName) return;
  mFontName = n;
  Layout();
}

void TTextLayout::SetColor(const TColor& colour) {
  // Tests equality through the inequality operator alone.
  if (!(colour != mColour)) return;
  mColour = colour;
  Layout();
}

void TTextLayout::SetRotation(float degrees, int originX, int originY) {
  float rad = degrees * 3.14159265358979f / 180.0f;
  mCos = std::cos(rad);
  mSin = std::sin(rad);
  // An angle that comes back to a whole turn, such as 360 degrees, gives a cosine just off 1 and a
  // tiny sine. These are snapped to exactly 1 and 0.
  if (std::fabs(mCos - 1.0f) < 0.0001f && std::fabs(mSin) < 0.0001f) {
    mCos = 1.0f;
    mSin = 0.0f;
  }
  mRotationX = originX;
  mRotationY = originY;
  Layout();
}

// Hands out a spare line reset to empty, keeping its runs vector's capacity. A spare that is still
// shared is popped and not kept, so it stays only with its other holder.
std::shared_ptr<TTextLine> TTextLayout::TakeLine() {
  while (!mSpareLines.empty()) {
    std::shared_ptr<TTextLine> line = std::move(mSpareLines.back());
    mSpareLines.pop_back();
    // A line still held elsewhere stays as it is, with its holder.
    if (line.use_count() != 1) continue;
    std::vector<TTextRun> runs = std::move(line->runs);
    runs.clear();
    *line = TTextLine();
    line->runs = std::move(runs);
    return line;
  }
  return std::make_shared<TTextLine>();
}

// Bumps the pass count and marks the drawn result stale. Then it rebuilds the lines from the text,
// starting the markup over from the base font.
void TTextLayout::Layout() {
  ++mPasses;
  mDrawnValid = false;
  // The lines of the last pass are kept for this one: laying out again takes no memory.
  for (std::shared_ptr<TTextLine>& l : mLines) mSpareLines.push_back(std::move(l));
  mLines.clear();
  mLeft = mTop = mTotalHeight = 0;
  mVerticalOffset = 0.0f;
  mMarkup.Reset();
  TTextFontSpec& base = mMarkup.BaseFont();
  base.face = mFontName;
  base.size = mFontSize;
  base.colour = mColour;
  TFontCache* cache = TFontCache::Instance();
  TVecFont* fallback = cache ? cache->GetFont(mFallbackFace) : nullptr;
  const char* text = mText.CStr();
  const int len = int(mText.Length());
  bool missingLogged = false;
  // -1 means the flags choose the alignment. An alignment tag changes it only from the next line
  // on.
  int align = -1;
  bool haveLeft = false;

  int pos = 0;
  while (pos < len) {
    std::shared_ptr<TTextLine> line = TakeLine();
    // Pen, carry and margin are in quarter pixels. Carry holds back the part of a glyph's ink that
    // lies past its advance, and the next character adds it.
    float pen = 0.0f, carry = 0.0f, margin = 0.0f;
    bool ended = false, alignChanged = false, prevItalic = false;
    // blank is the last space after the line's first character, where the line may break.
    int pad = 0, firstChar = -1, blank = -1, nextTab = 0;
    float blankPen = 0.0f;
    bool haveSnapshot = false;
    TTextMarkup snapshot;

    // A non-null requested font makes a fallback run that draws with the fallback font but
    // remembers the font asked for. When italic turns on or off, the pen moves by a third of the
    // descent or ascent. For example, scale 0.064 with ascent 800 moves it about 17 quarter
    // pixels.
    auto startRun = [&](int at, TVecFont* requested) {
      TTextRun r;
      const TTextFontSpec& spec = mMarkup.Font();
      r.font = requested ? fallback : (cache ? cache->GetFont(spec.face) : nullptr);
      r.requestedFont = requested;
      r.size = spec.size;
      r.scale = RunScale(r.font, r.size);
      r.baseline = r.font ? int((r.font->GetMargin(true) + r.font->GetAscent()) * r.scale) : 0;
      r.colour = spec.colour;
      r.bold = mMarkup.bold;
      r.italic = mMarkup.italic;
      r.underline = mMarkup.underline;
      r.first = at;
      r.linkId = mMarkup.linkId;
      r.linkColour = mMarkup.linkColour;
      r.outlineSize = mMarkup.outlineSize;
      r.outlineColour = mMarkup.outlineColour;
      r.tabPosition = nextTab;
      nextTab = 0;
      r.startX = PenPixels(pen);
      if (bool(r.italic) != prevItalic && r.font)
        pen += r.scale / 3.0f * (r.italic ? r.font->GetDescent() : r.font->GetAscent());
      prevItalic = r.italic;
      line->runs.push_back(r);
    };
    // A run that ends at the caret keeps its font's height even without characters: a line
    // holding only the caret (an empty field) is as tall as its font, the caret on its baseline.
    auto closeRun = [&](int last, bool caret = false) {
      // A last of -2 marks a run still open, so only the first close sets its end; later closes
      // can only mark the caret. A closed run with no characters and no caret gets zero height and
      // baseline, so it cannot raise the line.
      TTextRun& r = line->runs.back();
      if (caret) r.cursor = 1;
      if (r.last != -2) return;
      r.last = last;
      r.endX = PenPixels(pen);
      if (r.last < r.first && !r.cursor) r.size = r.baseline = 0;
    };

    startRun(pos, nullptr);
    while (pos < len && !ended) {
      char c = text[pos];
      if (c == '<') {
        // Tags after a blank change the state; a break at that blank must undo them.
        if (blank >= 0 && !haveSnapshot) {
          snapshot = mMarkup;
          haveSnapshot = true;
        }
        int consumed = 0, tagPad = 0, tab = 0;
        bool lineBreak = false, cursor = false, alignTag = false;
        // An unrecognised tag leaves the '<' to be drawn as a character.
        if (mMarkup.ParseTag(text + pos, &consumed, &lineBreak, &tagPad, &cursor, &alignTag,
                             &tab)) {
          closeRun(pos - 1, cursor);
          // A tab puts the pen at an absolute pixel position. It is held in quarter pixels for the
          // next run.
          if (tab) {
            pen = float(tab) * 4.0f;
            carry = 0.0f;
            nextTab = tab * 4;
          }
          pos += consumed;
          if (alignTag) alignChanged = true;
          if (lineBreak) {
            pad += tagPad;
            ended = true;
            break;
          }
          startRun(pos, nullptr);
          continue;
        }
      }
      int charStart = pos;
      // A backslash escapes the next byte: an escaped '<' is never parsed as a tag, and an escaped
      // newline does not end the line.
      if (c == '\\' && pos + 1 < len) ++pos;
      uint32_t code = 0;
      int n = DecodeTextChar(text, pos, len, code);
      if (code == '\n' && c != '\\') {
        closeRun(charStart - 1);
        pos += n;
        ended = true;
        break;
      }
      TTextRun* run = &line->runs.back();
      // Characters of a run without a font are skipped, and the error is logged once per layout
      // pass.
      if (!run->font) {
        if (!missingLogged)
          EngineLog("ERROR: FONT missing in text when attempting to render string %s.", text);
        missingLogged = true;
        pos += n;
        continue;
      }
      // A fallback run ends as soon as the requested font has the character again.
      if (run->requestedFont && run->requestedFont->FindGlyph(code) >= 0) {
        closeRun(charStart - 1);
        startRun(charStart, nullptr);
        run = &line->runs.back();
      }
      int g = run->font->FindGlyph(code);
      // A missing glyph is dropped when the run is already a fallback run, when there is no
      // fallback font, or when the fallback lacks it too. Otherwise a fallback run starts here.
      if (g < 0) {
        if (run->requestedFont || !fallback || run->font == fallback ||
            fallback->FindGlyph(code) < 0) {
          pos += n;
          continue;
        }
        TVecFont* requested = run->font;
        closeRun(charStart - 1);
        startRun(charStart, requested);
        run = &line->runs.back();
        g = fallback->FindGlyph(code);
      }
      if (c == ' ' && firstChar >= 0) {
        blank = charStart;
        blankPen = pen;
        haveSnapshot = false;
      }
      float penBefore = pen, carryBefore = carry;
      pen += carry;
      carry = 0.0f;
      // The line's first glyph is shifted so its left edge falls one pixel in. A left bearing of
      // -50 at scale 0.064 gives a margin of 7.2.
      if (firstChar < 0) {
        firstChar = charStart;
        margin = 4.0f - run->font->GetLeft(g) * run->scale;
        pen += margin;
      }
      float advance = run->font->GetAdvance(g), right = run->font->GetRight(g);
      // For example, advance 500, right 600 and scale 0.064 add 38.4 now and carry -6.4, so the
      // width test sees the full ink.
      if (right > advance) {
        pen += right * run->scale;
        carry = (advance - right) * run->scale;
      } else {
        pen += advance * run->scale;
      }
      pos += n;

      // Room is kept for the first and current runs' outlines plus one pixel. The line fits while
      // the rounded pen plus this stays within the box width in quarter pixels.
      float outline = line->runs.front().outlineSize + 1.0f + run->outlineSize;
      if (std::lround(pen + outline * 4.0f) <= long(mBoxWidth) * 4) continue;
      // Breaking at the blank drops the runs begun after it and reopens the last one to end before
      // the space. It also restores the saved markup, and the next line resumes after the space.
      if (blank >= 0) {
        pen = blankPen;
        carry = 0.0f;
        while (line->runs.size() > 1 && line->runs.back().first > blank) line->runs.pop_back();
        TTextRun& cut = line->runs.back();
        // A caret tag past the blank goes to the next line with the text after it.
        if (cut.last >= blank) cut.cursor = 0;
        cut.last = -2;
        closeRun(blank - 1);
        if (haveSnapshot) mMarkup = snapshot;
        pos = blank + 1;
        ended = true;
      } else if (charStart != firstChar) {
        if (!IsOldLineWrap()) {
          pen = penBefore;
          carry = carryBefore;
          pos = charStart;
        }
        closeRun(pos - 1);
        ended = true;
      }
    }
    closeRun(pos - 1);

    for (const TTextRun& r : line->runs) {
      line->height = std::max(line->height, r.size);
      line->baseline = std::max(line->baseline, r.baseline);
    }
    line->height += pad;
    int w = PenPixels(pen);
    // Centred lines hang half their width left of the middle. Right-aligned lines end one pixel
    // inside the last run's outline.
    int a = align >= 0 ? align : (mFlags & kCentre) ? 1 : (mFlags & kRight) ? 2 : 0;
    if (a == 1) {
      line->x = mBoxWidth / 2;
      line->xOffset = -float(w) / 2.0f;
    } else if (a == 2) {
      line->x = mBoxWidth - int(std::lround(line->runs.back().outlineSize)) - 1;
      line->xOffset = -float(w);
    } else {
      line->x = int(std::lround(line->runs.front().outlineSize));
      line->xOffset = 0.0f;
    }
    line->xOffset += margin / 4.0f + 0.5f;
    if (alignChanged) align = mMarkup.Alignment();
    // mLeft ends as the smallest line x.
    if (!haveLeft || line->x < mLeft) mLeft = line->x;
    haveLeft = true;
    mTotalHeight += line->height;
    mLines.push_back(std::move(line));
  }

  if (mFlags & kMiddle) {
    mTop = mBoxHeight / 2;
    mVerticalOffset = -float(mTotalHeight) / 2.0f;
  } else if (mFlags & kBottom) {
    mTop = mBoxHeight;
    mVerticalOffset = -float(mTotalHeight);
  }
}

// Sums line heights from the bottom up and returns the first line of the last page that fits. For
// example, box 100, heights 30, spacing 10 and scale 1 reach 120 on the third line from the end,
// so the result is the second from the end. It returns 0 when all lines fit.
int TTextLayout::GetLastPageStart(float scale, int spacing) const {
  float sum = 0.0f;
  for (int i = int(mLines.size()) - 1; i >= 0; --i) {
    sum += float(mLines[size_t(i)]->height + spacing) * scale;
    if (sum > float(mBoxHeight)) return i + 1;
  }
  return 0;
}

TRect TTextLayout::GetBounds(float scale) const {
  TRect r(0, 0, 0, 0);
  bool any = false;
  // Lines before the first visible one are skipped. The bottom still adds the whole text's height.
  for (size_t i = size_t(std::max(0.0f, mFirstVisible)); i < mLines.size(); ++i) {
    const TTextLine& l = *mLines[i];
    if (l.runs.empty()) continue;
    int left = int(float(l.runs.front().startX) * scale + float(l.x) + l.xOffset * scale);
    int right = int(float(l.runs.back().endX) * scale + float(l.x) + l.xOffset * scale);
    r.left = any ? std::min(r.left, left) : left;
    r.right = std::max(r.right, right);
    any = true;
  }
  r.top = mTop + int(mVerticalOffset * scale);
  r.bottom = int(float(mTotalHeight) * scale + float(r.top));
  return r;
}

// A line's band reaches lineSpacing above its top. The first run under the point gives its link
// id, which may be empty.
str TTextLayout::HitTestLink(const TPoint& p, int lineSpacing) const {
  float top = float(mTop) + mVerticalOffset;
  for (size_t i = size_t(std::max(0.0f, mFirstVisible)); i < mLines.size(); ++i) {
    const TTextLine& l = *mLines[i];
    if (float(p.y) >= top - float(lineSpacing) && float(p.y) < top + float(l.height))
      for (const TTextRun& r : l.runs) {
        float x0 = float(l.x) + l.xOffset + float(r.startX),
              x1 = float(l.x) + l.xOffset + float(r.endX);
        if (float(p.x) >= x0 && float(p.x) < x1) return r.linkId;
      }
    top += float(l.height + lineSpacing);
  }
  return str();
}

// Returns true only when the hovered link changes; a null point clears it.
bool TTextLayout::UpdateHover(const TPoint* p, int lineSpacing) {
  str id = p ? HitTestLink(*p, lineSpacing) : str();
  if (id == mHovered) return false;
  mHovered = id;
  return true;
}

// A null layout draws nothing. The height passed on is the rectangle's height.
void DrawTextBlock(TTextLayout* layout, const TRect& r, float scale, int lineSpacing, float alpha,
                   int flags, boost::shared_ptr<TTexture> target) {
  if (!layout) return;
  boost::shared_ptr<TTexture> held = target;
  layout->Render(TVec2(float(r.left), float(r.top)), r.bottom - r.top, scale, lineSpacing, alpha,
                 flags, held);
}
