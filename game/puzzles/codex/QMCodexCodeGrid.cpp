/*
 * Lays out the codex board's icon sprites in rows and gives each icon a text window. Build claims
 * one "unused" TText child per icon and renames it "<puzzle>_icon_<m>"; SetCellWord later finds
 * texts by that name and writes the word that WordText looks up. Update applies the level script's
 * words, while SyncFromChecks asks the script's puzzle object which word and icon each checked
 * solve cell gives, writes the result back to it, and clears words whose checks are gone.
 * mCheckedIcons is shared by all three: Build empties it, Update removes icons from it,
 * SyncFromChecks replaces it.
 */
#include "game/puzzles/codex/QMCodexCodeGrid.h"

#include <map>
#include <vector>

#include "assets/TStringTable.h"
#include "core/EngineLog.h"
#include "core/TPlatform.h"
#include "game/puzzles/codex/QMCodexSolveGrid.h"
#include "game/puzzles/codex/QMCodexTables.h"
#include "render/TSprite.h"
#include "render/TTexture.h"
#include "script/LuaApi.h"
#include "script/binding/LuaBinding.h"
#include "script/binding/TLuaObjectWrapper.h"
#include "script/binding/TScript.h"
#include "window/TText.h"

namespace {

// Prepended to every chunk run against the puzzle object: the locals it binds live only inside the
// chunk, so the statements that use curPuzzle must be in the same string.
const char kPuzzleChunk[] =
    "local curLevel = gGameState:getCurrentLevel();\t"
    "local curGroup = curLevel:getCurrentGroup();\t"
    "local curPuzzle = curGroup:getCurrentPuzzle();\t";

// Only direct children are visited; a TText nested deeper is never seen.
template <class Fn>
void ForEachText(TWindow* owner, Fn fn) {
  for (TWindow* child : owner->GetChildren())
    if (TText* text = WindowCast<TText>(child)) fn(text);
}

}  // namespace

QMCodexCodeGrid::QMCodexCodeGrid(TWindow* owner, boost::shared_ptr<TSprite> iconSprite)
    : mOwner(owner), mIconSprite(std::move(iconSprite)) {}

str QMCodexCodeGrid::WordText(int32_t w) const {
  if (w == kCodexConflictWord) return "????";
  if (w < 0) return str();
  const str label = str::Format("%s_word_%i", mPuzzleId.CStr(), w);
  TPlatform* p = TPlatform::Instance();
  TStringTable* strings = p ? p->GetStringTable() : nullptr;
  return strings ? strings->GetString(label) : label;
}

void QMCodexCodeGrid::Build(TLuaTable& icons, TLuaTable& cells) {
  mCheckedIcons.clear();
  const QMCodexCodeLayout& l = mLayout;
  const int32_t count = LuaTableSize(icons);
  int32_t col = 0, row = 0;
  // Icons fill a row left to right and wrap after columnCount, e.g. with 4 columns the fifth icon
  // goes to column 0 of row 1; with columnCount 0 the count never matches, so every icon stays on
  // row 0.
  for (int32_t i = 1; i <= count; ++i) {
    const int32_t m = NumberToInt(icons.GetNumberAt(i, 0));
    boost::shared_ptr<TTexture> texture = TTexture::Get(str::Format("%s%i", mIconPrefix.CStr(), m));
    boost::shared_ptr<TSprite> icon = TSprite::Create(0, texture);
    const float x = l.gridX + static_cast<float>(col) * l.columnWidth;
    const float y = l.gridY + static_cast<float>(row) * l.rowHeight;
    PlaceSpriteTopLeft(*icon, x, y);
    icon->GetDrawState().transform.Scale(l.iconScale, l.iconScale);
    // Scaling turns the translation too; the icon's corner stays where it was placed.
    icon->GetDrawState().transform.m[2].x = x;
    icon->GetDrawState().transform.m[2].y = y;
    mIconSprite->AddChild(icon);
    if (texture) {
      // The text is renamed at once, so the next search finds a different unused one; once none
      // are left, icons get no text. An icon whose texture is missing gets no text either.
      if (TText* text = WindowCast<TText>(mOwner->FindChild("unused", -1))) {
        text->SetName(str::Format("%s_icon_%i", mPuzzleId.CStr(), m));
        // Centres the text under the scaled icon, e.g. x 100, a 64-pixel texture at scale 0.6
        // (about 19 to its middle) and a 40-pixel text give about 99.
        const int32_t tx =
            NumberToInt(x + NumberToInt(static_cast<float>(texture->GetWidth() / 2) * l.iconScale) -
                        static_cast<float>(text->GetWidth() / 2));
        const int32_t ty = NumberToInt(y + l.iconTextOffset);
        text->SetPosition(tx, ty);
      }
    }
    if (++col == NumberToInt(l.columnCount)) {
      ++row;
      col = 0;
    }
  }
  lua_State* L = cells.GetState();
  const int top = lua_gettop(L);
  cells.Push();
  lua_pushnil(L);
  // Words of the cell table are set without highlight, as a restored board.
  while (lua_next(L, -2) != 0) {
    if (lua_isstring(L, -2) && lua_isnumber(L, -1)) {
      // The key is copied before it is read as text: converting the key lua_next walks with
      // would break the walk.
      lua_pushvalue(L, -2);
      const str key = LuaToStr(L, -1);
      lua_pop(L, 1);
      // Skips the "cell_" prefix: "cell_3" gives position 3, which SetCellWord shows on the text
      // named icon 4.
      const int32_t position = key.Substr(5).ToInt();
      SetCellWord(position, NumberToInt(lua_tonumber(L, -1)), false);
    }
    lua_pop(L, 1);
  }
  // Drops the table that Push left and anything lua_next left behind.
  lua_settop(L, top);
}

bool QMCodexCodeGrid::SetCellWord(int32_t k, int32_t w, bool highlight) {
  // Positions count from 0 and icon numbers from 1, so position k uses icon number k + 1.
  const str name = str::Format("%s_icon_%i", mPuzzleId.CStr(), k + 1);
  const str word = WordText(w);
  bool found = false;
  // Every text with the name gets the word; highlighting only recolours, it never restores the old
  // colour.
  ForEachText(mOwner, [&](TText* text) {
    if (!(text->GetName() == name)) return;
    found = true;
    text->SetText(word);
    if (highlight) text->SetColor(mActiveColor);
  });
  if (!found)
    EngineLog("Codex puzzle: no word text %s for icon position %d; ignored", name.CStr(), k);
  return found;
}

void QMCodexCodeGrid::Update(TLuaTable& updates) {
  // A word the level script sets is no longer counted as a check's word, so a later recomputation
  // never clears it.
  ForEachNumberPair(updates, [&](int32_t k, int32_t w) {
    SetCellWord(k, w, true);
    mCheckedIcons.erase(k);
  });
}

void QMCodexCodeGrid::ResetWordColors() {
  ForEachText(mOwner, [&](TText* text) { text->SetColor(mFoundColor); });
}

void QMCodexCodeGrid::SyncFromChecks(const QMCodexSolveGrid& grid, TScript* script,
                                     const RTFHookFunction& doubleRowHook,
                                     const RTFHookFunction& doubleColumnHook) {
  // Without a script nothing changes, and the restored checks are kept for the next call.
  if (!script) return;
  std::map<int32_t, int32_t> words;
  std::vector<int32_t> seen;
  bool wordUsedTwice = false;
  // The puzzle object's word and icon position of cell i; false when it cannot tell.
  auto ask = [&](int32_t i, int32_t& w, int32_t& m) {
    // Cleared first: a chunk that fails part-way must not leave the previous cell's numbers.
    script->DoLuaStringWithoutWaking(
        str("codexwindowwordnumber = nil codexwindowiconnumber = nil\t") + kPuzzleChunk +
        str::Format("curPuzzle:getCodeGridCellWord(%d)\t"
                    "codexwindowwordnumber = curPuzzle:getWordNumber(%d)\t"
                    "codexwindowiconnumber = curPuzzle:getIconNumber(%d)",
                    i, i, i));
    // An empty global means the chunk failed or the puzzle object gave nil, and the cell is
    // skipped.
    if (script->GetGlobalString("codexwindowwordnumber").IsEmpty() ||
        script->GetGlobalString("codexwindowiconnumber").IsEmpty())
      return false;
    w = NumberToInt(script->GetGlobalNumber("codexwindowwordnumber"));
    m = NumberToInt(script->GetGlobalNumber("codexwindowiconnumber"));
    return true;
  };
  // A restored check already gone takes its icon's word with it as any other check does.
  for (int32_t i : mRestoredChecks) {
    int32_t w = 0, m = 0;
    if (!grid.ShowsCheck(i) && ask(i, w, m)) mCheckedIcons.insert(m);
  }
  mRestoredChecks.clear();
  // Cells are read from last to first, so an icon's first word comes from its highest checked
  // cell; any further check of that icon turns its word into the conflict and fires the
  // double-column hook again.
  for (int32_t i = static_cast<int32_t>(grid.GetCellCount()) - 1; i >= 0; --i) {
    if (!grid.ShowsCheck(i)) continue;
    int32_t w = 0, m = 0;
    if (!ask(i, w, m)) continue;
    auto found = words.find(m);
    if (found == words.end()) {
      words[m] = w;
      // seen holds each icon's first word; the same word arriving for another icon sets
      // wordUsedTwice, and it is tracked only when the hook is set.
      if (doubleRowHook && !wordUsedTwice) {
        for (int32_t s : seen)
          if (s == w) wordUsedTwice = true;
        seen.push_back(w);
      }
    } else {
      found->second = kCodexConflictWord;
      if (doubleColumnHook) doubleColumnHook();
    }
  }
  auto tell = [&](int32_t m, int32_t w) {
    script->DoLuaStringWithoutWaking(str(kPuzzleChunk) +
                                     str::Format("curPuzzle:setCodeGridCellWord(%d, %d)", m, w));
  };
  std::set<int32_t> shown;
  for (const auto& [m, w] : words) {
    // Only icons whose text was found count as showing a check's word afterwards.
    if (SetCellWord(m, w, true)) shown.insert(m);
    tell(m, w);
  }
  // The board shows a check's word only while the check is there: a word whose checks were all
  // taken away (turned to an X, cleared, resolved) leaves the board with them.
  for (int32_t m : mCheckedIcons) {
    if (words.count(m)) continue;
    // Cleared without highlight, and the puzzle object is told the cell now has no word.
    SetCellWord(m, kCodexNoWord, false);
    tell(m, kCodexNoWord);
  }
  mCheckedIcons = std::move(shown);
  if (wordUsedTwice && doubleRowHook) doubleRowHook();
}
