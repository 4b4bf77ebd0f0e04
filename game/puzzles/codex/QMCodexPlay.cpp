// The codex window's play: the solve and code grids as the scripts drive them,
// the clue slides, and the instruction tables with their round changes and
// completion.
#include "anim/KAnimBias.h"
#include "anim/KAnimProperties.h"
#include "anim/KAnimQueue.h"
#include "anim/KSpriteWindow.h"
#include "core/EngineLog.h"
#include "game/puzzles/codex/QMCodexTables.h"
#include "game/puzzles/codex/QMCodexWindow.h"
#include "online/TGameState.h"
#include "render/TAnimatedSprite.h"
#include "script/binding/TScript.h"
#include "script/binding/TWindowScript.h"
#include "sound/TSound.h"
#include "window/TModalWindow.h"
#include "window/TText.h"
#include "window/TWindowManager.h"

namespace {

TWindow* FindInTopModal(const char* name) {
  TWindowManager* wm = TWindowManager::Instance();
  TWindow* top = wm ? wm->GetTopModal() : nullptr;
  return top ? top->FindChild(name, -1) : nullptr;
}

void ShowWindow(TWindow* w, bool show) {
  if (w) w->SetFlags(show ? (w->GetFlags() | kWindowShown) : (w->GetFlags() & ~kWindowShown));
}

// The completion record: the names of its fields, then their values.
const char* const kCompletionNames[] = {"LevelNumber",           "LevelPlayTime",
                                        "LevelEndState",         "LevelTotalCheckPlacements",
                                        "LevelTotalXPlacements", "LevelTotalClueClicks",
                                        "LevelTotalClicks",      "LevelHintsUsed",
                                        "InstructionTimeViewed", "LevelEndTime"};
// The values of the completion record: Complete writes the first three itself (level number, play
// timer, 0 for the end state) and these seven after them, so together they match kCompletionNames
// in count and order.
const char* const kCompletionStates[] = {"LevelTotalCheckPlacements",
                                         "LevelTotalXPlacements",
                                         "LevelTotalClueClicks",
                                         "LevelTotalClicks",
                                         "LevelHintsUsed",
                                         "InstructionTimeViewed",
                                         "LevelEndTime"};

}  // namespace

// --- Solve grid

void QMCodexWindow::SetSolveGrid(int count, int offset, TLuaTable* cells) {
  // A rebuilt grid starts without checks; a saved round's cells then put them back.
  mSolveGrid.Build(count, offset, mPuzzleId, mClueImagePrefix);
  // The words on the board stay; the checks they came from are gone with the old grid.
  mCodeGrid.ForgetCheckedWords();
  if (cells && cells->IsTable()) {
    std::vector<int32_t> checks;
    for (size_t i = 0; i < mSolveGrid.GetCellCount(); ++i) {
      // Each cell is read from the key "cell_<index>"; a missing key gives -1 and leaves the cell
      // as built.
      const int32_t state =
          NumberToInt(cells->GetNumber(str::Format("cell_%d", int(i)).CStr(), -1));
      // Restoring goes through SetSolveCellState, so the check and X hooks fire for restored cells
      // too.
      if (state >= 0) SetSolveCellState(static_cast<int32_t>(i), state);
      if (mSolveGrid.ShowsCheck(static_cast<int32_t>(i))) checks.push_back(static_cast<int32_t>(i));
    }
    // The restored checks are handed over so that the next recomputation can take away their words
    // once those checks are gone.
    mCodeGrid.NoteRestoredChecks(std::move(checks));
  }
  mSceneSprite->AddChild(mCoverHolder);
}

void QMCodexWindow::SetSolveCellState(int32_t cell, int32_t state) {
  if (cell < 0 || static_cast<size_t>(cell) >= mSolveGrid.GetCellCount()) {
    EngineLog("Codex puzzle: no solve-grid cell %d (the grid has %u); ignored", cell,
              unsigned(mSolveGrid.GetCellCount()));
    return;
  }
  // When the grid does not take the state, no hook fires.
  if (!mSolveGrid.SetCellState(cell, state)) return;
  if (state == kCodexCellCheck && greenCheckHook) greenCheckHook();
  if (state == kCodexCellX && redXHook) redXHook();
}

void QMCodexWindow::UpdateSolveGrid(TLuaTable& updates) {
  // Pairs of cell index and state, each range-checked by SetSolveCellState.
  ForEachNumberPair(updates, [&](int32_t cell, int32_t state) { SetSolveCellState(cell, state); });
}

void QMCodexWindow::ResetPuzzle() {
  mSolveGrid.ClearCells();
  mCodeGrid.ForgetCheckedWords();
  // Empties every direct TText child, the board's word texts among them.
  for (TWindow* child : GetChildren())
    if (TText* text = WindowCast<TText>(child)) text->SetText(str());
}

void QMCodexWindow::ResolveConflictedColumn(int cell) {
  // A cell without a check is left alone.
  if (!mSolveGrid.ShowsCheck(cell)) return;
  mSolveGrid.SetCellState(cell, kCodexCellBlank);
  // The board is recomputed at once, and the next code-grid update of the instructions is dropped,
  // so it does not overwrite this result.
  SyncCodeGridFromChecks();
  mSkipNextCodeGridUpdate = true;
}

// --- Code grid

void QMCodexWindow::SetCodeGrid(TLuaTable* icons, TLuaTable* cells) {
  // Both tables must be present and tables; otherwise the board is not built.
  if (!icons || !cells || !icons->IsTable() || !cells->IsTable()) return;
  mCodeGrid.Build(*icons, *cells);
}

void QMCodexWindow::UpdateCodeGridState(TLuaTable* updates) {
  if (updates && updates->IsTable()) mCodeGrid.Update(*updates);
}

void QMCodexWindow::SyncCodeGridFromChecks() {
  // The window manager's script runs the chunks; without one SyncFromChecks changes nothing.
  mCodeGrid.SyncFromChecks(mSolveGrid, TWindowScript::Of(TWindowManager::Instance()), doubleRowHook,
                           doubleColumnHook);
}

// --- Clue slides

void QMCodexWindow::NewSlideGroup() { mSlides.NewSlideGroup(); }

void QMCodexWindow::NewSlide() { mSlides.NewSlide(); }

void QMCodexWindow::AddClueSlideText(TLuaTable* description) {
  if (description && description->IsTable()) mSlides.AddClueSlideText(*description);
}

void QMCodexWindow::AddClueImage(str texture, int x, int y) {
  mSlides.AddClueImage(texture, static_cast<float>(x), static_cast<float>(y));
}

int QMCodexWindow::GetSlideCount() { return mSlides.GetSlideCount(); }

void QMCodexWindow::SetCurrentSlide(int slide) {
  const int32_t count = mSlides.GetSlideCount();
  // The unsigned compare also catches negatives: slide -1 becomes 0xFFFFFFFF and is logged; the
  // slide is passed on all the same.
  if (static_cast<uint32_t>(slide) >= static_cast<uint32_t>(count < 0 ? 0 : count))
    EngineLog("Codex puzzle: no clue slide %d in group %u (%d slides); none shown", slide,
              mSlides.GetCurrentGroup(), count);
  mSlides.SetCurrentSlide(slide);
}

void QMCodexWindow::SetCurrentGroup(int group) {
  const uint32_t g = static_cast<uint32_t>(group);
  // A missing group is only logged; it still becomes the current group.
  if (!mSlides.GetGroup(g))
    EngineLog("Codex puzzle: no clue slide group %u; the slides stay empty", g);
  mSlides.SetCurrentGroup(g);
  // A new group starts on its first slide: no previous button, a next button.
  ShowWindow(FindInTopModal("prevButton"), false);
  ShowWindow(FindInTopModal("nextButton"), true);
  TWindow* parent = GetParent();
  auto* overlay =
      WindowCast<KSpriteWindow>(parent ? parent->FindChild("overlaywindow", -1) : nullptr);
  if (!overlay) return;
  if (TScript* script = overlay->GetScript())
    script->SetGlobalString("round_bubble_round_string",
                            str::Format("round%d", static_cast<int>(g + 1)));
  overlay->SetZOrder(1);
  overlay->RunAnimScript("scripts/common/round_begin.lua");
}

// --- Instructions

void QMCodexWindow::ProcessInstructions(TLuaTable* t) {
  if (!t || !t->IsTable()) return;
  // The solve-grid hooks run outside code and may destroy this window; the handle tells whether to
  // go on touching members.
  TWindowHandle alive(this);
  if (std::unique_ptr<TLuaTable> updates{t->GetTable("solveGridUpdate")}) UpdateSolveGrid(*updates);
  if (!alive) return;
  if (std::unique_ptr<TLuaTable> updates{t->GetTable("codeGridUpdate")}) {
    if (mSkipNextCodeGridUpdate) {
      mSkipNextCodeGridUpdate = false;
    } else {
      mCodeGrid.Update(*updates);
    }
  }
  // A solved puzzle completes at once; the group and the board recomputation are skipped.
  if (t->GetBool("solved", false)) {
    Complete();
    return;
  }
  const uint32_t current = mSlides.GetCurrentGroup();
  // Without a group the current one is kept; only a higher group changes the round, an equal or
  // lower one recomputes the board.
  const uint32_t g = static_cast<uint32_t>(NumberToInt(t->GetNumber("group", current)));
  if (g > current) {
    ChangeRound(g, *t);
  } else {
    SyncCodeGridFromChecks();
  }
}

void QMCodexWindow::Complete() {
  PlayOnce(mPuzzleSolvedSound);
  StopPointerEffect();
  ResetWordColors();
  // The completion modal and puzzleComplete run later, from gCommandQueue, not inside this call.
  RunHostText(
      "gTemporaryFunction = function() round_bubble_complete_string = 'round "
      "complete'"
      "\t\t\t\t\t\t\tDoModal('scripts/common/codex/codex_complete_modal.lua') "
      "puzzleComplete()"
      "\t\t\t\t\t\t\tend table.insert(gCommandQueue,gTemporaryFunction) ");
  // Writes the record's field names as one status and its values as another, in the same order,
  // then resets the click count.
  TGameState* state = TGameState::GetInstance();
  if (!state) return;
  state->SetState("begin-status", "CodexPuzzleCompleteNames");
  for (const char* name : kCompletionNames) state->SetState("add-value", name);
  state->SetState("end-status", "CodexPuzzleCompleteNames");
  state->SetState("begin-status", "CodexPuzzleComplete");
  state->SetState("add-state", "LevelNumber");
  state->SetState("add-timer", "LevelPlayTime");
  state->SetIntState("add-value", 0);
  for (const char* name : kCompletionStates) state->SetState("add-state", name);
  state->SetState("end-status", "CodexPuzzleComplete");
  state->SetIntState("LevelTotalClicks", 0);
}

void QMCodexWindow::ChangeRound(uint32_t group, TLuaTable& t) {
  // A second change before the first has faded out would queue a second round-end dialog and
  // leave the new grid faded out.
  if (mRoundChanging) {
    // The round asked for is dropped, not queued.
    EngineLog("Codex puzzle: round %u asked for while the change to round %u runs; ignored",
              unsigned(group), unsigned(mPendingGroup));
    return;
  }
  mRoundChanging = true;
  mPendingGroup = group;
  // Missing sizes default to 0; the grid is built from these only when the fade-out ends.
  mPendingGridSize = NumberToInt(t.GetNumber("gridSize", 0));
  mPendingGridOffset = NumberToInt(t.GetNumber("gridOffset", 0));
  PlayOnce(mGroupSolvedSound);
  // Only this fade-out is listened to, so its end calls OnProcessFinished, which builds the new
  // grid.
  FadeSolveGrid(1, 0, 2000, true);
  StopPointerEffect();
  RunHostText(
      "gTemporaryFunction = function() round_bubble_complete_string = "
      "'round complete' "
      "DoModal('scripts/common/round_end_modal.lua') end "
      "table.insert(gCommandQueue,gTemporaryFunction) ");
}

void QMCodexWindow::OnProcessFinished(KAnimProcess*) {
  mRoundChanging = false;
  ResetWordColors();
  // No saved cells: a new round's grid starts empty.
  SetSolveGrid(mPendingGridSize, mPendingGridOffset, nullptr);
  SetCurrentGroup(static_cast<int>(mPendingGroup));
  // Not listened to, so the fade-in does not start another round change.
  FadeSolveGrid(0, 1, 500, false);
}

// Fades the solve grid's opacity with an ease-in-ease-out curve, on the modal parent's clock when
// there is one. The creating reference of each object is dropped once it has been attached: the
// bias to the fade, the fade to the queue, the queue to the runner.
void QMCodexWindow::FadeSolveGrid(float from, float to, float ms, bool listen) {
  auto* queue = new KAnimQueue();
  auto* fade = new KAnimOpacity<boost::shared_ptr<TSprite>>(mSolveGridSprite, from, to);
  fade->SetDuration(ms);
  auto* ease = new KEaseInEaseOutSineBias();
  fade->SetBias(ease);
  KReleaseRef(ease);
  if (TModalWindow* modal = GetModalParent()) fade->SetClock(&modal->GetClock());
  queue->Add(fade);
  KReleaseRef(fade);
  if (listen) queue->AddListener(mFadeListener);
  mFades.Run(queue);
  KReleaseRef(queue);
}
