/*
 * Runs the high-score screen, which shows either the local table or an online table fetched
 * through the game manager's hiscores object. mState drives it all: a button press in OnMessage
 * changes the game mode, category, local or online view or scroll position, or opens the
 * submission dialog, and AfterAction then has UpdateText hide every managed child and show only
 * what the state calls for before the window script refreshes its buttons. Going online fetches
 * categories first and scores after; Animate polls each request while it waits and moves to the
 * server table, or to kFailed with a message.
 */
#include "game/shell/THiscore.h"

#include <memory>

#include "core/EngineLog.h"
#include "core/TPlatform.h"
#include "core/TSettings.h"
#include "game/shell/ChildWindows.h"
#include "game/shell/QMGameManager.h"
#include "game/shell/THiscoreSubmit.h"
#include "online/THwHiscores.h"
#include "script/binding/TWindowScript.h"
#include "window/TButton.h"
#include "window/TImage.h"
#include "window/TMessage.h"
#include "window/TText.h"
#include "window/TWindowManager.h"
#include "window/text/TTextMarkup.h"

namespace {

// Buffer size for names read from the score tables, terminating zero included.
constexpr int kNameSize = 64;
// Rows the online table moves for each press of a scroll button.
constexpr int kScrollStep = 10;
// The last page of the online table keeps at least this many rows in view.
constexpr int kLastPageRows = 5;
// Count of game modes the mode buttons cycle through; SetCurrentGameMode takes only 0 to 2.
constexpr int kGameModes = 3;
// Builds the submission dialog's children; OpenSubmitDialog closes the dialog when this script
// fails.
const char kSubmitScript[] = "scripts/ui/hiscoresubmit.lua";

// HideAll hides these so that each UpdateText starts from nothing and shows only what its state
// needs; the right panels are left out because UpdateText sets them both ways every time.
const char* const kHiddenByUpdate[] = {
    "eligible",  "eligibleasterisk", "serverstatus",    "info", "category", "local",
    "global",    "topplayers",       "congratulations", "dnq",  "yourrank", "yourrankglobalinfo",
    "rankvalue", "scrollup",         "scrolldown",
};

// With this flag only the local table is offered: the right panels, eligibility hints and player
// markers stay hidden.
bool LocalOnly() { return GetConfigFlag("hiscorelocal"); }
bool Anonymous() { return GetConfigFlag("hiscoreanon"); }

// Wraps the index into 0..count-1 in either direction, e.g. Wrap(-1, 3): -1 % 3 is -1, plus 3
// gives 2, so stepping left from mode 0 reaches mode 2. A count of 0, as before any category
// arrives, gives 0.
int Wrap(int value, int count) {
  if (count <= 0) return 0;
  value %= count;
  return value < 0 ? value + count : value;
}

// The handle's window as T, or null; callers check before use, since children are looked up by
// name and may be absent from the layout.
template <class T>
T* Live(const TWindowHandle& h) {
  return WindowCast<T>(h.Get());
}

}  // namespace

void RunWindowScriptText(const str& text) {
  if (TWindowScript* script = TWindowScript::Of(TWindowManager::Instance()))
    script->DoLuaString(text);
}

THiscore::THiscore() {
  // Without a game manager mScores stays unset, so every method here that reads it checks for null
  // first.
  if (QMGameManager* game = QMGameManager::Instance()) mScores = &game->GetHiscores();
  BindScriptFunctions();
}

THiscore::~THiscore() { RestoreCoveredGetState(); }

bool THiscore::GetDesignRect(TRect& out) {
  out = TRect(0, 0, 800, 600);
  return true;
}

void THiscore::PostCreate(TWindowStyle& style) {
  TWindow::PostCreate(style);
  SetAnimTimer(20, true, true, false);
  // Row n's children are named "name n", "score n", just the digit for its rank, and "p1_n" for
  // its marker; the handles let FillTable reach them without another search.
  for (int i = 0; i < kRows; ++i) {
    const int n = i + 1;
    mNames[i] = FindChildAs<TText>(this, str::Format("name%d", n));
    mScoreTexts[i] = FindChildAs<TText>(this, str::Format("score%d", n));
    mRanks[i] = FindChildAs<TText>(this, str::Format("%d", n));
    mMarkers[i] = FindChildAs<TImage>(this, str::Format("p1_%d", n));
  }
  // Local-only: the left panel moves 130 to the right, into the room left by the right panels that
  // UpdateText keeps hidden.
  if (LocalOnly()) {
    if (TWindow* left = Child("leftpanel")) {
      const TRect& r = left->GetRect();
      left->SetPosition(r.left + 130, r.top);
    }
  }
  mModeButton = FindChildAs<TButton>(this, "story_arcade");
  UpdateText();
  RunWindowScriptText("UpdateButtons();");
}

// True when the current player has a row in table 0, the one UpdateText treats as local; this
// decides whether the eligibility hint shows.
bool THiscore::ScoreAvailable() {
  int32_t score = 0, rank = 0;
  return mScores && mScores->FindPlayerScore(0, &score, &rank, nullptr, 0);
}

void THiscore::OpenBrowser(const str& url) {
  if (TPlatform* p = TPlatform::Instance()) p->OpenUrl(url.CStr());
}

void THiscore::HideAll() {
  for (int i = 0; i < kRows; ++i)
    for (const TWindowHandle* h : {&mNames[i], &mScoreTexts[i], &mRanks[i], &mMarkers[i]})
      SetShown(h->Get(), false);
  for (const char* name : kHiddenByUpdate) ShowChild(this, name, false);
}

void THiscore::UpdateText() {
  HideAll();
  QMGameManager* game = QMGameManager::Instance();
  // No game manager reads as mode 0.
  const int mode = game ? game->GetCurrentGameMode() : 0;
  // The toggle is set for mode 0 and cleared for mode 1; mode 2 leaves it as it was.
  if (TButton* button = Live<TButton>(mModeButton)) {
    if (mode == 0) button->SetToggleState(true);
    if (mode == 1) button->SetToggleState(false);
  }
  if (LocalOnly()) {
    ShowChild(this, "rightpanel", false);
    ShowChild(this, "rightpanelsmall", false);
  } else {
    ShowChild(this, "rightpanel", mState == kLocalTable);
    ShowChild(this, "rightpanelsmall", mState != kLocalTable);
  }
  // Only the two table states fill rows; the waiting and failed states show just the status text.
  if (mState == kLocalTable || mState == kServerTable) FillTable();
  if (mState == kLocalTable) {
    if (ScoreAvailable()) {
      ShowChild(this, "eligible", true);
      ShowChild(this, "eligibleasterisk", true);
    }
    ShowChild(this, "info", true);
  }
  // Online: the category name, then the rank line; "yourrankglobalinfo" gives way to the player's
  // rank when the server lists them, and to the dnq notice after a submission that did not
  // qualify.
  if (mState == kServerTable && mScores) {
    char name[kNameSize] = "";
    if (mScores->GetCategoryName(mCategory, name, kNameSize)) SetChildText(this, "category", name);
    ShowChild(this, "category", true);
    ShowChild(this, "yourrankglobalinfo", true);
    if (mSubmitResult == kQualified) ShowChild(this, "congratulations", true);
    if (mSubmitResult == kNotQualified) {
      ShowChild(this, "dnq", true);
      ShowChild(this, "yourrankglobalinfo", false);
    }
    int32_t score = 0, rank = 0;
    if (mScores->FindPlayerScore(1, &score, &rank, nullptr, 0)) {
      if (SetChildText(this, "yourrank", LocalString("yourrank", str::Format("%d", rank))))
        ShowChild(this, "yourrank", true);
      ShowChild(this, "yourrankglobalinfo", false);
    }
  }
  // The waiting states, in the state enum's order, keep the online toggle pressed and show the
  // server status.
  if (mState >= kWaitingForCategories && mState <= kRequestRunning) {
    if (TButton* online = FindChildAs<TButton>(this, "global_local")) online->SetToggleState(true);
    ShowChild(this, "serverstatus", true);
  }
  if (mState == kFailed) {
    SetChildText(this, "serverstatus", mMessage);
    ShowChild(this, "serverstatus", true);
  }
  // Runs after every branch that may show these, so local-only mode hides them whatever the state.
  if (LocalOnly())
    for (const char* name : {"info", "eligible", "eligibleasterisk"}) ShowChild(this, name, false);
  MarkRedraw();
}

void THiscore::FillTable() {
  if (!mScores) return;
  const bool online = mState == kServerTable;
  int count = mScores->GetScoreCount(!online);
  if (count > THwHiscores::kMaxRows) count = THwHiscores::kMaxRows;
  if (online) {
    if (!LocalOnly()) ShowChild(this, "global", true);
    // Clamped so that the last page keeps kLastPageRows rows: with 40 rows the offset stops at 35;
    // with 3 rows the limit is -2, raised to 0.
    if (mScrollOffset > count - kLastPageRows) mScrollOffset = count - kLastPageRows;
    if (mScrollOffset < 0) mScrollOffset = 0;
    ShowChild(this, "scrollup", mScrollOffset > 0);
    // Scroll down shows while rows remain past the kRows in view.
    ShowChild(this, "scrolldown", mScrollOffset + kRows < count);
  } else {
    ShowChild(this, LocalOnly() ? "topplayers" : "local", true);
    ShowChild(this, "scrollup", false);
    ShowChild(this, "scrolldown", false);
    // The local table never scrolls, so any offset left from the online view is dropped.
    mScrollOffset = 0;
  }
  const bool markers = !LocalOnly() && !Anonymous();
  for (int r = 0; r < kRows && mScrollOffset + r < count; ++r) {
    const int index = mScrollOffset + r;
    char name[kNameSize] = "";
    int32_t rank = 0, score = 0;
    bool anonymous = true;
    // A row that cannot be read is skipped, and its children stay hidden from HideAll.
    if (!mScores->GetScore(!online, index, &rank, name, kNameSize, &anonymous, &score, nullptr, 0))
      continue;
    if (TText* t = Live<TText>(mNames[r])) {
      // Names are typed by players, here or on the server: shown as typed.
      t->SetText(EscapeMarkup(name));
      SetShown(t, true);
    }
    if (TText* t = Live<TText>(mScoreTexts[r])) {
      t->SetText(str::Format("%d", score));
      SetShown(t, true);
    }
    if (TText* t = Live<TText>(mRanks[r])) {
      // The rank comes from the row's position, index + 1, not from the server's rank field.
      t->SetText(str::Format("%d.", index + 1));
      SetShown(t, true);
    }
    if (!anonymous && markers) SetShown(mMarkers[r].Get(), true);
  }
}

void THiscore::RequestScores() {
  mState = kWaitingForScores;
  if (mScores) mScores->RequestScores(mCategory);
}

void THiscore::AfterAction() {
  UpdateText();
  RunWindowScriptText("UpdateButtons();");
}

void THiscore::ChangeGameMode(int delta) {
  QMGameManager* game = QMGameManager::Instance();
  if (!game) return;
  game->SetCurrentGameMode(Wrap(game->GetCurrentGameMode() + delta, kGameModes));
  // An online view refetches for the new mode; the submission result is cleared so that
  // congratulations or dnq do not carry over to another mode.
  if (mState == kServerTable) RequestScores();
  mSubmitResult = kNoSubmission;
}

void THiscore::ChangeCategory(int delta) {
  // Wraps over the categories received, staying at 0 when there are none. The scores are fetched
  // even from the local view, which puts the screen into a waiting state.
  mCategory = Wrap(mCategory + delta, mScores ? mScores->GetCategoryCount() : 0);
  RequestScores();
}

bool THiscore::OnMessage(TMessage* message) {
  if (message->GetId() != kButtonPress) return false;
  const str name = message->GetName();
  const bool tableShown = mState == kLocalTable || mState == kServerTable;
  if (name == "gamemodeleft" || name == "gamemoderight" || name == "story_arcade") {
    // Mode changes are ignored while a request is pending or has failed.
    if (!tableShown) return true;
    int delta = name == "gamemoderight" ? 1 : -1;
    if (name == "story_arcade") {
      TButton* button = Live<TButton>(mModeButton);
      if (!button) return true;
      // The direction comes from the toggle as it stands after the click: set gives -1, clear
      // gives +1.
      delta = button->GetToggleState() ? -1 : 1;
    }
    ChangeGameMode(delta);
    AfterAction();
    return true;
  }
  if (name == "categoryleft" || name == "categoryright") {
    ChangeCategory(name == "categoryright" ? 1 : -1);
    AfterAction();
    return true;
  }
  if (name == "global_local") {
    TButton* button = FindChildAs<TButton>(this, "global_local");
    // Pressed: go online, fetching categories first and dropping any earlier submission result.
    // Released: back to the local table.
    if (button && button->GetToggleState()) {
      mSubmitResult = kNoSubmission;
      mState = kWaitingForCategories;
      if (mScores) mScores->RequestCategoryInformation();
    } else {
      mState = kLocalTable;
    }
    AfterAction();
    return false;
  }
  if (name == "scrollup" || name == "scrolldown") {
    // Not clamped here; FillTable clamps the offset while UpdateText redraws.
    mScrollOffset += name == "scrolldown" ? kScrollStep : -kScrollStep;
    UpdateText();
    return false;
  }
  if (name == "submit") {
    OpenSubmitDialog();
    AfterAction();
    return false;
  }
  return false;
}

bool THiscore::Animate() {
  // Polls only while waiting on categories or scores. Statuses other than 0 and 2 mean the request
  // is still running.
  if ((mState != kWaitingForCategories && mState != kWaitingForScores) || !mScores) return true;
  char text[kScoreMessageSize] = "";
  const int32_t status = mScores->GetRequestStatus(text, kScoreMessageSize, nullptr);
  if (status == 2) {
    mMessage = text;
    // After an accepted submission the score is on the server, whatever became of the request
    // for the tables that followed: the player is told that, not that the server could not be
    // reached. A message of the server's own still follows.
    if (mSubmitResult != kNoSubmission) {
      // The message counts as the server's own when it matches the scores object's last error
      // rather than a fixed connection text.
      const bool fromServer = !mMessage.IsEmpty() && mMessage == mScores->GetLastError();
      mMessage = LocalString("HISCORE_SENTNOTABLES") + (fromServer ? " " + mMessage : str());
    }
    mState = kFailed;
    AfterAction();
  } else if (status == 0 && mState == kWaitingForCategories) {
    RequestScores();
  } else if (status == 0) {
    mState = kServerTable;
    AfterAction();
  }
  return true;
}

void THiscore::ShowSubmissionResult(bool qualified) {
  // Refetches categories and then scores so the table shows the server after the submission; the
  // result flag chooses between congratulations and dnq.
  mState = kWaitingForCategories;
  if (mScores) mScores->RequestCategoryInformation();
  mSubmitResult = qualified ? kQualified : kNotQualified;
  AfterAction();
}

void THiscore::OpenSubmitDialog() {
  TWindowManager* wm = TWindowManager::Instance();
  if (!wm) return;
  auto dialog = std::make_unique<THiscoreSubmit>(this);
  THiscoreSubmit* submit = dialog.get();
  RunWindowScriptText(THiscoreSubmit::PrefillText());
  // Ownership passes to the window manager with the push. The handle tells whether the dialog
  // still exists, and it is checked after each step that can close it.
  TWindowHandle alive(submit);
  wm->PushModal(std::move(dialog));
  if (!alive) return;
  const bool built = wm->RunScriptFile(submit, kSubmitScript);
  // The script may close the dialog at once.
  if (!alive) return;
  // Without its script the dialog would be an empty modal no click gets past.
  if (!built) {
    EngineLog("High scores: \"%s\" failed; the submission dialog is closed", kSubmitScript);
    wm->DoPopModal(submit->GetIdString());
    return;
  }
  // Setup runs only once the script has built the dialog's children.
  submit->Setup();
  RunWindowScriptText("SwitchModes(false)");
}
