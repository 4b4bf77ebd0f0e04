/*
 * Implements the input field: typed characters, editing keys and pastes change mText and the byte
 * caret mCursor, and each change calls Refresh, which rebuilds the shown text from them and hands
 * it to TText. An insert check passes through CanInsertChar, which applies the UTF-8 character
 * limit and the glyph test, and then through CanEdit, which applies the byte limit. Both are
 * virtual, and kEditRefused calls let overrides react to refusals. Text edits under one modal
 * share a vector of handles, built as each one joins, and that vector gives the Tab order.
 * Positions are byte offsets, and the UTF-8 helpers step over whole sequences.
 */
#include "window/TTextEdit.h"

#include <algorithm>

#include "core/TPlatform.h"
#include "core/TPlatformEvent.h"
#include "window/TMessage.h"
#include "window/TModalWindow.h"
#include "window/TWindowAnim.h"
#include "window/TWindowManager.h"
#include "window/TWindowSpider.h"
#include "window/TWindowStyle.h"
#include "window/text/TFontCache.h"
#include "window/text/TTextLayout.h"
#include "window/text/TTextMarkup.h"
#include "window/text/TVecFont.h"

namespace {

// Depth first, front to back: the first other text edit found lends its group.
class TextSpider : public TWindowSpider {
public:
  explicit TextSpider(TTextEdit* joining) : mJoining(joining) {}
  // Returning false stops the walk at the first other text edit. The joining edit itself is passed
  // over without a visit to its children. Any other window is walked into, and its children's
  // answer is passed up.
  bool Process(TWindow* w) override {
    if (TTextEdit* edit = TTextEdit::Cast(w)) {
      if (edit != mJoining) {
        mFound = TWindowHandle(edit);
        return false;
      }
      return true;
    }
    return w->ForEachChild(*this, false);
  }
  TTextEdit* Found() const { return static_cast<TTextEdit*>(mFound.Get()); }

private:
  TTextEdit* mJoining;
  TWindowHandle mFound;
};

// The byte length of the sequence starting at pos. It is never below 1, so loops always advance,
// and never runs past the end: a lead byte announcing 3 bytes with 2 left gives 2. Outside the
// text it is 1.
int SequenceLength(const str& text, int pos) {
  if (pos < 0 || static_cast<unsigned>(pos) >= text.Length()) return 1;
  int n = Utf8SequenceLength(text.CStr() + pos);
  int left = static_cast<int>(text.Length()) - pos;
  return std::clamp(n, 1, left);
}

// A lead byte whose sequence is cut short stands alone, so no control byte hides inside it.
int PastedCharLength(const str& text, int pos) {
  int n = SequenceLength(text, pos);
  // Every byte after the lead must be a continuation byte (10xxxxxx). One that isn't, such as a
  // tab, makes the lead a one-byte character, so the next step reads that byte on its own.
  for (int i = 1; i < n; ++i)
    if ((static_cast<unsigned char>(text[static_cast<unsigned>(pos + i)]) & 0xC0) != 0x80) return 1;
  return n;
}

// Accepts ASCII and lone continuation bytes. A zero byte, or a byte of 0xC0 and up (which leads a
// multi-byte UTF-8 sequence), rejects the text.
bool SingleByteText(const str& text) {
  for (unsigned i = 0; i < text.Length(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == 0 || c >= 0xC0) return false;
  }
  return true;
}

}  // namespace

// Counts steps of SequenceLength, so a cut-off sequence at the end counts as one character; "aé"
// (61 C3 A9) gives 2.
int Utf8CharCount(const str& text) {
  int count = 0;
  int len = static_cast<int>(text.Length());
  for (int pos = 0; pos < len; pos += SequenceLength(text, pos)) ++count;
  return count;
}

// Walks sequences from the start and keeps the length of the last one beginning before pos: in
// "aé", pos 3 gives 2 and pos 1 gives 1. A pos inside a sequence gives that whole sequence's
// length, so callers cap it at the caret.
int Utf8LengthBefore(const str& text, int pos) {
  if (pos <= 0) return 1;
  int at = 0, last = 1;
  while (at < pos) {
    last = SequenceLength(text, at);
    at += last;
  }
  return last;
}

// Marked focusable; the caret clock starts here, and its time sets the blink phase in Refresh.
TTextEdit::TTextEdit() {
  AddLowFlags(kWindowFocusable);
  mCaretClock.Reset();
  mCaretClock.Start();
}

// Removes its handle from the shared group, so Tab no longer reaches it.
TTextEdit::~TTextEdit() { LeaveGroup(); }

bool TTextEdit::OnActivate() {
  JoinGroup();
  return true;
}

// Joins its modal's group first, then reads the style: password, length (the maximum, default 10),
// the characters to ignore and utf8.
void TTextEdit::Init(TWindowStyle& style) {
  JoinGroup();
  bool password = style.GetBool("password", false);
  int length = style.GetInt("length", 10);
  str ignore = style.GetString("ignore", str());
  bool utf8 = style.GetBool("utf8", false);
  SetUtf8(utf8);
  TWindowManager* wm = TWindowManager::Instance();
  // The edited text is the player's own: its label is never translated.
  bool localised = wm ? wm->SetScriptHostMode(false) : false;
  if (password) SetPassword(true);
  TText::Init(style);
  // SetScriptHostMode returned the previous mode, so this puts it back for everything initialised
  // afterwards.
  if (wm) wm->SetScriptHostMode(localised);
  mMaxLength = length;
  mIgnore = ignore;
}

// Draw and each key press retry the join, which does nothing once grouped; a field built before it
// had a modal parent joins on its first draw.
void TTextEdit::Draw() {
  JoinGroup();
  TText::Draw();
}

// Each call rebuilds the shown text, which is how the caret's blink phase reaches the screen.
bool TTextEdit::Animate() {
  Refresh();
  return true;
}

void TTextEdit::SetPassword(bool on) {
  mPassword = on;
  Refresh();
}

void TTextEdit::SetText(const str& text) {
  mText = text;
  mCursor = static_cast<int>(mText.Length());
  Refresh();
}

void TTextEdit::SetCursor(int at) {
  mCursor = std::clamp(at, 0, static_cast<int>(mText.Length()));
  Refresh();
}

void TTextEdit::Refresh() {
  // A password shows one star per byte, so a two-byte character shows two stars.
  str base = mPassword ? str(std::string(mText.Length(), '*').c_str()) : mText;
  TWindowManager* wm = TWindowManager::Instance();
  // What was typed is shown as typed; only the caret is markup.
  str shown = EscapeMarkup(base);
  if (wm && wm->GetFocus() == this) {
    uint32_t t = mCaretClock.GetTime();
    // The cycle is 800 of the clock's units: times 0–400 hide the caret and 401–799 show it.
    // MarkRedraw fires only when the phase flips, so steady ticks cost no redraw.
    if (t % 800 < 401) {
      if (mCaretShown) MarkRedraw();
      mCaretShown = false;
    } else {
      if (!mCaretShown) MarkRedraw();
      mCaretShown = true;
      unsigned at = std::min(static_cast<unsigned>(mCursor), base.Length());
      // Each side is escaped separately so the caret tag stays markup. A non-editable field shows
      // no tag but still records the shown phase.
      shown = EscapeMarkup(base.Substr(0, at)) + (mEditable ? "<cursor>" : "") +
              EscapeMarkup(base.Substr(at));
    }
  }
  TText::SetText(shown);
}

bool TTextEdit::CanEdit(int kind, uint32_t code) {
  switch (kind) {
    case kEditInsert:
      // The byte limit applies only without UTF-8: with mMaxLength 10, an insert is allowed while
      // the text is at most 8 bytes, so the field stops at 9. UTF-8 fields are limited by
      // character count in CanInsertChar.
      if (mUtf8 || static_cast<int>(mText.Length()) + 1 < mMaxLength) return true;
      // The refusal is reported through the virtual call; the base class answers kEditRefused,
      // kEditEnter and kEditTab with false.
      CanEdit(kEditRefused, code);
      return false;
    case kEditMove:
    case kEditPaste: return true;
    default: return false;
  }
}

bool TTextEdit::CanInsertChar(int kind, uint32_t code) {
  if (kind == kEditInsert) {
    // Full counts characters, not bytes, and only for UTF-8 fields.
    bool full = mUtf8 && Utf8CharCount(mText) >= mMaxLength;
    bool refused = full;
    if (!full) {
      TFontCache* cache = TFontCache::Instance();
      TVecFont* font = cache && mLayout ? cache->GetFont(mLayout->GetFontName()) : nullptr;
      // A glyph missing from the layout's font is looked up in the default font. With no cache,
      // layout or font, nothing is refused.
      if (font && font->FindGlyph(code) < 0) {
        TVecFont* fallback = cache->GetFont("fonts/default.mvec");
        refused = !fallback || fallback->FindGlyph(code) < 0;
      }
    }
    if (refused) {
      // Non-ASCII refusals go through CanInsertChar, so overrides see the real code point; that
      // call then reaches CanEdit with a space.
      if (code >= 128) {
        CanInsertChar(kEditRefused, code);
      } else {
        CanEdit(kEditRefused, code);
      }
      return false;
    }
  }
  // CanEdit is never given a code of 128 or more: such codes arrive as a space.
  return CanEdit(kind, code >= 128 ? ' ' : code);
}

// Only the first UTF-8 character of c is decoded and checked.
bool TTextEdit::Check(int kind, const str& c) { return CanInsertChar(kind, DecodeUTF8(c.CStr())); }

bool TTextEdit::OnChar(unsigned char c) {
  char text[2] = {static_cast<char>(c), 0};
  return OnWideChar(str(text, 1));
}

bool TTextEdit::OnWideChar(str c) {
  if (!mEditable || c.Length() == 0) return false;
  unsigned char first = static_cast<unsigned char>(c[0]);
  bool handled = false;
  // Backspace removes the whole character before the caret. Its length is capped at the caret, so
  // nothing before byte 0 is taken.
  if (first == 8) {
    if (mCursor == 0) return Check(kEditRefused, c);
    if (!CanEdit(kEditMove, first)) return false;
    int n = std::min(Utf8LengthBefore(mText, mCursor), mCursor);
    mText = mText.Substr(0, static_cast<unsigned>(mCursor - n)) +
            mText.Substr(static_cast<unsigned>(mCursor));
    mCursor -= n;
    Refresh();
    handled = true;
  } else if (first == 9) {
    // Tab moves the focus unless a derived CanEdit accepts kEditTab. The next member of the group
    // gets the focus, wrapping from the last to the first. Tab is always reported unhandled.
    if (!Check(kEditTab, c) && mGroup) {
      std::vector<TTextEdit*> group = GetGroup();
      auto it = std::find(group.begin(), group.end(), this);
      if (it != group.end() && group.size() > 1) {
        ++it;
        TTextEdit* next = it == group.end() ? group.front() : *it;
        if (TWindowManager* wm = TWindowManager::Instance()) wm->SetFocus(next);
      }
    }
    return false;
  } else if (first == 13) {
    // Enter is handled only if CanEdit accepts kEditEnter, which the base class does not.
    return Check(kEditEnter, c);
  } else if (first < 32) {
    return false;
  } else if (first >= 128 && !mUtf8 && !mPassword) {
    return false;
  } else if (mIgnore.Find(c) >= 0) {
    handled = true;
  } else {
    if (!Check(kEditInsert, c)) return false;
    unsigned at = std::min(static_cast<unsigned>(mCursor), mText.Length());
    mText = mText.Substr(0, at) + c + mText.Substr(at);
    // The caret moves past all the bytes of c.
    mCursor = static_cast<int>(at + c.Length());
    Refresh();
    handled = true;
  }
  if (handled) PostChanged();
  return handled;
}

void TTextEdit::PostChanged() {
  if (TWindowManager* wm = TWindowManager::Instance())
    wm->PostMessage(new TMessage(kTextEditChanged, GetName()));
}

bool TTextEdit::OnKeyDown(unsigned char key, int modifiers) {
  JoinGroup();
  // Keys are compared as signed bytes with the low byte of each key code. Codes of 128 and up
  // therefore read negative and pass the test against 90 below.
  signed char k = static_cast<signed char>(key);
  int length = static_cast<int>(mText.Length());
  switch (k) {
    case static_cast<signed char>(kKeyLeft & 0xFF):
      if (mCursor == 0) {
        CanEdit(kEditRefused, 0);
      } else if (CanEdit(kEditMove, 0)) {
        mCursor -= std::min(Utf8LengthBefore(mText, mCursor), mCursor);
        Refresh();
      } else if (ModifiersHeld(modifiers)) {
        return false;
      }
      return true;
    case static_cast<signed char>(kKeyRight & 0xFF):
      if (mCursor >= length) {
        CanEdit(kEditRefused, 0);
      } else if (CanEdit(kEditMove, 0)) {
        mCursor += SequenceLength(mText, mCursor);
        Refresh();
      } else if (ModifiersHeld(modifiers)) {
        return false;
      }
      return true;
    case static_cast<signed char>(kKeyDelete & 0xFF):
      // Delete removes the character after the caret without asking CanEdit, and the caret stays
      // where it is.
      if (mCursor < length) {
        int n = SequenceLength(mText, mCursor);
        mText = mText.Substr(0, static_cast<unsigned>(mCursor)) +
                mText.Substr(static_cast<unsigned>(mCursor + n));
        Refresh();
        PostChanged();
      } else {
        CanEdit(kEditRefused, 0);
      }
      return true;
    default: break;
  }
  if (k > 90) return false;
  bool paste =
      ((modifiers & kModCtrl) && key == 'V') || k == static_cast<signed char>(kKeyInsert & 0xFF);
  if (paste && Paste()) return true;
  // A plain key is consumed even when it does nothing here; with a modifier bit (2, 4 or 8) held,
  // it is passed on.
  return !ModifiersHeld(modifiers);
}

bool TTextEdit::Paste() {
  // The base class allows kEditPaste; an override can refuse it, which leaves the key unhandled.
  if (!CanInsertChar(kEditPaste, 0)) return false;
  TPlatform* platform = TPlatform::Instance();
  str clip = platform ? platform->GetClipboardText() : str();
  // A field without UTF-8 rejects a clipboard holding multi-byte lead bytes instead of cutting it.
  if (clip.IsEmpty() || (!mUtf8 && !SingleByteText(clip))) return false;
  // Cut after the maximum length in characters, or at a zero byte; ignored and control
  // characters are dropped whole, as typing drops them.
  str kept;
  int chars = 0;
  // Dropped characters still count toward the limit: with a maximum of 3, the clipboard a, tab, b,
  // c keeps "ab".
  for (int pos = 0; pos < static_cast<int>(clip.Length()) && chars < mMaxLength; ++chars) {
    if (clip[static_cast<unsigned>(pos)] == 0) break;
    int n = mUtf8 ? PastedCharLength(clip, pos) : 1;
    str c = clip.Substr(static_cast<unsigned>(pos), static_cast<unsigned>(n));
    pos += n;
    if (static_cast<unsigned char>(c[0]) < 32 || mIgnore.Find(c) >= 0) continue;
    kept += c;
  }
  // A paste replaces the whole text rather than inserting at the caret, and SetText leaves the
  // caret at the end.
  SetText(str());
  if (!kept.IsEmpty()) {
    // An insert check with a space runs against the now empty text; overrides see it, and its
    // answer is not used.
    CanInsertChar(kEditInsert, ' ');
    SetText(kept);
  }
  // Posted even when nothing was kept, since the old text was cleared.
  PostChanged();
  return true;
}

void TTextEdit::JoinGroup() {
  // If it is already grouped, or not yet under a modal, there is nothing to do, and later calls
  // retry.
  if (mGroup) return;
  TModalWindow* modal = GetModalParent();
  if (!modal) return;
  SetAnimTimer(200, true, true, false);
  TextSpider spider(this);
  modal->ForEachChild(spider, false);
  TTextEdit* other = spider.Found();
  // Sharing the found edit's vector makes join order the Tab order. A found edit with no group yet
  // is not added, and this one starts a fresh vector.
  if (other && other->mGroup) {
    mGroup = other->mGroup;
  } else {
    mGroup = std::make_shared<std::vector<TWindowHandle>>();
  }
  mGroup->push_back(TWindowHandle(this));
}

void TTextEdit::LeaveGroup() {
  if (mGroup) {
    auto& list = *mGroup;
    // Dead handles are pruned along with its own. The vector itself is freed with the last
    // member's reference.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [this](const TWindowHandle& h) { return !h || h.Refers(this); }),
               list.end());
    mGroup.reset();
  }
  DetachAnim();
}

std::vector<TTextEdit*> TTextEdit::GetGroup() const {
  std::vector<TTextEdit*> out;
  if (mGroup)
    for (TWindow* w : LiveWindows(*mGroup)) out.push_back(static_cast<TTextEdit*>(w));
  return out;
}
