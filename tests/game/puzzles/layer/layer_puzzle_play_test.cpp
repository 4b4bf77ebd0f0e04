// The sample game's layer puzzle played as a player plays it, on the headless display with
// injected mouse events and the virtual clock: photos dragged, snapped and dropped, the stack
// changed with the buttons beside the picked photo, the round end and the next round, the
// puzzle left and reopened where it was, and the last round completing the puzzle. A recording
// game-state handler sees the placement counters; the stacked picture is a golden frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "game/puzzles/layer/LayerFixture.h"

#include "anim/KSpriteWindow.h"
#include "game/shell/GameRegistration.h"
#include "support/GameFixture.h"
#include "script/binding/TScript.h"
#include "online/TGameState.h"
#include "support/GameStateRecorder.h"
#include "support/Golden.h"
#include "window/TButton.h"

namespace {

class LayerPuzzlePlayTest : public GameTest {
protected:
  void SetUp() override {
    GameTest::SetUp();
    UseWholeSample();
  }

  // The game as the player starts it, with a recording game-state handler.
  void Play(std::function<void(TPlatform*, QMGameManager&)> body) {
    RunGame([&](TPlatform* p, QMGameManager& g) {
      TGameState::AddHandler(new GameStateRecorder(&mEvents));
      // A click ends the intro; the menu follows.
      Click(p, {400, 300});
      Tick(p, 100);
      body(p, g);
    });
  }

  // Ticks of the window system on the virtual clock, 16 ms apart.
  static void Tick(TPlatform* p, int ms) {
    TPlatformEvent e;
    for (int t = 0; t < ms; t += 16) {
      platform::os::AdvanceVirtualTime(16);
      p->GetEvent(e);
      p->GetWindowManager()->HandleEvent(e);
    }
  }

  // Presses at from, moves to to in eight steps and releases there.
  static void Drag(TPlatform* p, TPoint from, TPoint to) {
    Send(p, kEventMouseMove, from.x, from.y);
    Send(p, kEventLeftDown, from.x, from.y);
    for (int i = 1; i <= 8; ++i)
      Send(p, kEventMouseMove, from.x + (to.x - from.x) * i / 8, from.y + (to.y - from.y) * i / 8);
    Send(p, kEventLeftUp, to.x, to.y);
  }

  static void Click(TPlatform* p, TPoint at) {
    Send(p, kEventMouseMove, at.x, at.y);
    Send(p, kEventLeftDown, at.x, at.y);
    Send(p, kEventLeftUp, at.x, at.y);
  }

  // Clicks the middle of the shown window of that name on the top screen.
  static void ClickOnWindow(TPlatform* p, const char* name) {
    TWindow* w = TWindowManager::Instance()->GetTopModal()->FindChild(name, -1);
    ASSERT_NE(w, nullptr) << name;
    TRect r;
    w->GetScreenRect(r);
    Click(p, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  }

  static QMLayerPuzzleWindow* Puzzle() {
    TWindow* top = TWindowManager::Instance()->GetTopModal();
    return WindowCast<QMLayerPuzzleWindow>(top ? top->FindChild("layerwindow", -1) : nullptr);
  }

  static void Open(TPlatform* p) {
    TWindowManager* wm = p->GetWindowManager();
    wm->RunScriptString(wm->GetRoot(), "ShowLayerPuzzle()");
    Tick(p, 1800);  // the round banner comes and goes
  }

  // Draws the window tree now, between ticks, and answers the frame shown.
  static platform::display::Image DrawNow() {
    TRenderer* r = TRenderer::Instance();
    EXPECT_TRUE(r->BeginDraw());
    TWindowManager::Instance()->DrawModals();
    r->EndDraw();
    auto* display = dynamic_cast<platform::display::headless::Display*>(
        TDxDisplayHandler::Instance()->GetContext()->GetBackend());
    return display ? display->Frame() : platform::display::Image();
  }

  size_t Count(const std::string& event) const {
    return static_cast<size_t>(std::count(mEvents.begin(), mEvents.end(), event));
  }
  // The service passes a "++" counter on under its bare name with the new count.
  size_t CountKey(const std::string& key) const {
    return static_cast<size_t>(std::count_if(mEvents.begin(), mEvents.end(), [&](const auto& e) {
      return e.compare(0, key.size() + 1, key + "=") == 0;
    }));
  }

  std::vector<std::string> mEvents;
};

// Where the sample's photos lie and where the pointer takes them: each is grabbed at its
// middle and let go where its top-left meets its target cell on the frame at (440, 60).
const TPoint kMinus(430, 90);  // the lower button beside a photo at the frame's corner
const TPoint kLeave(660, 558);

TEST_F(LayerPuzzlePlayTest, BothRoundsArePlayedByMouseAndTheRoundIsKeptAcrossAVisit) {
  Play([&](TPlatform* p, QMGameManager& g) {
    Open(p);
    QMLayerPuzzleWindow* w = Puzzle();
    ASSERT_NE(w, nullptr);
    QMLayerPuzzlePiece* sun = PieceOf(w, "sun_meadow");
    QMLayerPuzzlePiece* tree = PieceOf(w, "tree_meadow");
    QMLayerPuzzlePiece* back = PieceOf(w, "back_meadow");
    ASSERT_TRUE(sun && tree && back);
    EXPECT_TRUE(sun->IsVisible());
    EXPECT_FALSE(PieceOf(w, "moon_harbour")->IsVisible());
    EXPECT_EQ(w->GetLayerCount(), 3);
    EXPECT_EQ(Count("InstructionTimeViewed=0"), 1u);
    auto* overlay = WindowCast<KSpriteWindow>(w->GetParent()->FindChild("overlaywindow", -1));
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->GetScript()->GetGlobalString("round_bubble_round_string"), str("round1"));

    // The sun dropped a cell too far right counts as misplaced; then in its place.
    Drag(p, {100, 100}, {640, 100});
    EXPECT_EQ(sun->GetPicturePosition(), TPoint(600, 60));
    EXPECT_EQ(CountKey("IncorrectPhotoPlacements"), 1u);
    Drag(p, {640, 100}, {560, 100});
    EXPECT_EQ(sun->GetPicturePosition(), TPoint(520, 60));
    Drag(p, {260, 120}, {720, 220});
    EXPECT_EQ(tree->GetPicturePosition(), TPoint(680, 140));
    Drag(p, {200, 370}, {600, 180});
    EXPECT_EQ(back->GetPicturePosition(), TPoint(440, 60));
    EXPECT_EQ(CountKey("CorrectPhotoPlacements"), 3u);
    EXPECT_TRUE(back->IsAtTarget());
    EXPECT_EQ(back->GetLayer(), 3) << "the meadow lies over the sun and the tree";
    EXPECT_FALSE(w->CheckWin());
    EXPECT_EQ(w->GetSelectedPiece(), back);

    // Lowered once; a second press while the layer sound plays is counted and moves nothing.
    Click(p, kMinus);
    EXPECT_EQ(back->GetLayer(), 2);
    Click(p, kMinus);
    EXPECT_EQ(back->GetLayer(), 2);
    EXPECT_EQ(CountKey("LayerUpDownClicks"), 2u);
    platform::os::AdvanceVirtualTime(400);
    Click(p, kMinus);
    EXPECT_EQ(back->GetLayer(), 1);
    EXPECT_EQ(sun->GetLayer(), 2);
    EXPECT_EQ(tree->GetLayer(), 3);
    EXPECT_TRUE(w->IsRoundWon());
    EXPECT_EQ(w->GetSelectedPiece(), nullptr);
    EXPECT_TRUE(golden::MatchesGolden(DrawNow(), "layer/stacked_meadow.png"));

    // The next tick runs the round-end text: its dialog, then the next round.
    EXPECT_EQ(g.GetLayerPuzzleRound(), 1);
    Tick(p, 16);
    EXPECT_EQ(Puzzle(), nullptr) << "the round-end dialog is on top";
    Tick(p, 100);
    ClickOnWindow(p, "roundendok");
    Tick(p, 100);
    ASSERT_EQ(Puzzle(), w);
    EXPECT_EQ(std::string(w->GetRounds()->GetCurrentRoundName().CStr()), "harbour");
    EXPECT_EQ(g.GetLayerPuzzleRound(), 2) << "the next round is saved";
    EXPECT_EQ(overlay->GetScript()->GetGlobalString("round_bubble_round_string"), str("round2"));
    EXPECT_TRUE(overlay->IsSpriteExist("round_banner")) << "the round's banner shows";
    EXPECT_FALSE(sun->IsVisible());
    EXPECT_EQ(w->GetLayerCount(), 4);

    // Round two: the moon in its place, then away from the puzzle and back.
    Tick(p, 1800);
    QMLayerPuzzlePiece* moon = PieceOf(w, "moon_harbour");
    Drag(p, {80, 90}, {480, 100});
    EXPECT_EQ(moon->GetPicturePosition(), TPoint(440, 60));
    const int moonLayer = moon->GetLayer();
    Click(p, kLeave);
    Tick(p, 100);
    EXPECT_EQ(Puzzle(), nullptr);
    Host()->DoLuaString("gType = type(LayerPlusButton)");
    EXPECT_EQ(std::string(Host()->GetGlobalString("gType").CStr()), "nil");

    Open(p);
    w = Puzzle();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(std::string(w->GetRounds()->GetCurrentRoundName().CStr()), "harbour");
    moon = PieceOf(w, "moon_harbour");
    EXPECT_TRUE(moon->IsVisible());
    EXPECT_EQ(moon->GetPicturePosition(), TPoint(440, 60));
    EXPECT_EQ(moon->GetLayer(), moonLayer);
    EXPECT_EQ(PieceOf(w, "boat_harbour")->GetPicturePosition(), TPoint(150, 60));

    // The rest of the harbour, then the night sky lowered under the three others.
    Drag(p, {230, 100}, {600, 260});
    Drag(p, {370, 120}, {720, 220});
    Drag(p, {200, 370}, {600, 180});
    QMLayerPuzzlePiece* sky = PieceOf(w, "back_harbour");
    EXPECT_EQ(sky->GetLayer(), 4);
    for (int i = 0; i < 3; ++i) {
      Click(p, kMinus);
      platform::os::AdvanceVirtualTime(400);
    }
    EXPECT_EQ(sky->GetLayer(), 1);
    EXPECT_TRUE(w->IsRoundWon());

    // The last round completes the puzzle: the saved round becomes the finished marker.
    Tick(p, 16);
    EXPECT_EQ(g.GetLayerPuzzleRound(), -1);
    Tick(p, 100);
    ClickOnWindow(p, "roundendok");
    Tick(p, 100);
    EXPECT_EQ(Puzzle(), nullptr) << "the puzzle is left once complete";
    EXPECT_EQ(Host()->GetGlobalString("gType"), str("nil"));
    EXPECT_EQ(CountKey("CorrectPhotoPlacements"), 7u);
    EXPECT_EQ(CountKey("IncorrectPhotoPlacements"), 1u);
    EXPECT_EQ(CountKey("LayerUpDownClicks"), 6u);
    EXPECT_EQ(Count("CorrectPhotoPlacements=7"), 1u) << "the service counts them up";
  });
}

}  // namespace

namespace {

TEST_F(LayerPuzzlePlayTest, HintFliesAMisplacedPhotoHomeUnlessHintsAreOffOrAllAreInPlace) {
  Play([&](TPlatform* p, QMGameManager&) {
    Open(p);
    QMLayerPuzzleWindow* w = Puzzle();
    ASSERT_NE(w, nullptr);
    auto hint = [&] {
      Host()->DoLuaString("gHint = tostring(LayerShowHint())");
      return std::string(Host()->GetGlobalString("gHint").CStr());
    };
    auto* overlay = WindowCast<KSpriteWindow>(w->GetParent()->FindChild("overlaywindow", -1));
    ASSERT_NE(overlay, nullptr);

    // The top photo is lent to the overlay, flies to its cell and comes back there.
    QMLayerPuzzlePiece* back = PieceOf(w, "back_meadow");
    EXPECT_EQ(hint(), "true");
    EXPECT_TRUE(w->IsHintActive());
    EXPECT_TRUE(overlay->IsSpriteExist("layer_anim_hint_sprite"));
    EXPECT_EQ(overlay->GetScript()->GetGlobalNumber("hsDestX"), 440);
    EXPECT_EQ(overlay->GetScript()->GetGlobalNumber("hsPlayTutorial"), 1);
    Tick(p, 1000);
    EXPECT_FALSE(w->IsHintActive());
    EXPECT_FALSE(overlay->IsSpriteExist("layer_anim_hint_sprite"));
    EXPECT_EQ(back->GetSprite()->GetParent(), w->GetRootSprite());
    EXPECT_EQ(back->GetPicturePosition(), TPoint(440, 60));
    EXPECT_TRUE(back->IsAtTarget());
    EXPECT_TRUE(overlay->IsSpriteExist("layer_hint_tip")) << "placing it leaves the stacking";

    // While the game turns hints off, nothing happens.
    Host()->DoLuaString("EnableWindow('disableHint', true)");
    EXPECT_EQ(hint(), "false");
    EXPECT_FALSE(w->IsHintActive());
    Host()->DoLuaString("EnableWindow('disableHint', false)");

    // With every photo in place only the stacking is left: the second hint script says so.
    Drag(p, {100, 100}, {560, 100});
    Drag(p, {260, 120}, {720, 220});
    Tick(p, 3000);  // the first hint's tip has gone
    EXPECT_EQ(hint(), "false");
    EXPECT_FALSE(w->IsHintActive());
    Tick(p, 16);
    EXPECT_TRUE(overlay->IsSpriteExist("layer_hint_note"));
    EXPECT_FALSE(w->IsRoundWon()) << "the meadow still hides the sun and the tree";
  });
}

}  // namespace

namespace {

// The meadow solved by hand as the first play does it: the sun and the tree onto their cells,
// the meadow onto its own and lowered under both. The photo named leave stays where it is.
void SolveMeadow(TPlatform* p, QMLayerPuzzleWindow* w, const std::string& leave = "") {
  QMLayerPuzzlePiece* back = PieceOf(w, "back_meadow");
  for (const char* name : {"sun_meadow", "tree_meadow", "back_meadow"}) {
    QMLayerPuzzlePiece* piece = PieceOf(w, name);
    if (piece->IsAtTarget() || name == leave) continue;
    const TRect b = piece->GetPictureBounds();
    const TPoint grab((b.left + b.right) / 2, (b.top + b.bottom) / 2);
    TPoint dest = w->GetGrid()->GetCellPosition(piece->GetGridPosition());
    Send(p, kEventMouseMove, grab.x, grab.y);
    Send(p, kEventLeftDown, grab.x, grab.y);
    for (int i = 1; i <= 8; ++i) {
      const TPoint to(dest.x + grab.x - b.left, dest.y + grab.y - b.top);
      Send(p, kEventMouseMove, grab.x + (to.x - grab.x) * i / 8, grab.y + (to.y - grab.y) * i / 8);
    }
    Send(p, kEventLeftUp, dest.x + grab.x - b.left, dest.y + grab.y - b.top);
  }
  // Select the meadow by a press on its corner, then lower it under the sun and the tree.
  if (w->GetSelectedPiece() != back) {
    Send(p, kEventMouseMove, 450, 70);
    Send(p, kEventLeftDown, 450, 70);
    Send(p, kEventLeftUp, 450, 70);
  }
  for (int i = 0; i < 3 && back->GetLayer() > 1; ++i) {
    Send(p, kEventMouseMove, kMinus.x, kMinus.y);
    Send(p, kEventLeftDown, kMinus.x, kMinus.y);
    Send(p, kEventLeftUp, kMinus.x, kMinus.y);
    platform::os::AdvanceVirtualTime(400);
  }
}

// A hint asked for while the round's banner still plays flies once the banner is over; the hint
// then lets go, and the round, solved by hand, ends.
TEST_F(LayerPuzzlePlayTest, AHintDuringTheRoundBannerFliesAfterItAndTheRoundStillEnds) {
  Play([&](TPlatform* p, QMGameManager&) {
    TWindowManager* wm = p->GetWindowManager();
    wm->RunScriptString(wm->GetRoot(), "ShowLayerPuzzle()");
    Tick(p, 200);
    QMLayerPuzzleWindow* w = Puzzle();
    ASSERT_NE(w, nullptr);
    auto* overlay = WindowCast<KSpriteWindow>(w->GetParent()->FindChild("overlaywindow", -1));
    ASSERT_TRUE(overlay->IsSpriteExist("round_banner")) << "the banner plays";
    Host()->DoLuaString("gHint = tostring(LayerShowHint())");
    EXPECT_EQ(Host()->GetGlobalString("gHint"), str("true"));
    Tick(p, 5000);
    EXPECT_FALSE(w->IsHintActive()) << "the hint has let go";
    QMLayerPuzzlePiece* back = PieceOf(w, "back_meadow");
    EXPECT_EQ(back->GetSprite()->GetParent(), w->GetRootSprite());
    EXPECT_TRUE(back->IsAtTarget()) << "the hint's photo flew home";
    SolveMeadow(p, w);
    EXPECT_TRUE(w->IsRoundWon());
    Tick(p, 16);
    EXPECT_EQ(Puzzle(), nullptr) << "the round-end dialog is on top";
  });
}

}  // namespace

namespace {

// A second hint while the first photo flies is refused: no second photo leaves the puzzle, and
// the first comes back into the puzzle's picture. The overlay never keeps a sprite it cannot
// name: a second one under a name in use is refused.
TEST_F(LayerPuzzlePlayTest, ASecondHintWhileAPhotoFliesIsRefusedAndEveryPhotoStaysInThePuzzle) {
  Play([&](TPlatform* p, QMGameManager&) {
    Open(p);
    QMLayerPuzzleWindow* w = Puzzle();
    ASSERT_NE(w, nullptr);
    auto* overlay = WindowCast<KSpriteWindow>(w->GetParent()->FindChild("overlaywindow", -1));
    auto hint = [&] {
      Host()->DoLuaString("gHint = tostring(LayerShowHint())");
      return std::string(Host()->GetGlobalString("gHint").CStr());
    };
    EXPECT_EQ(hint(), "true");
    Tick(p, 100);
    EXPECT_EQ(hint(), "false") << "the first photo still flies";
    EXPECT_EQ(overlay->GetRootSprite()->GetChildren().size(), 1u) << "one photo is lent";
    Tick(p, 1000);
    EXPECT_FALSE(w->IsHintActive());
    for (const char* name : {"back_meadow", "sun_meadow", "tree_meadow"})
      EXPECT_EQ(PieceOf(w, name)->GetSprite()->GetParent(), w->GetRootSprite()) << name;
    Tick(p, 3000);  // the tip has gone
    EXPECT_EQ(hint(), "true") << "the next hint is given once the first is over";
    Tick(p, 1000);
    for (const char* name : {"back_meadow", "sun_meadow", "tree_meadow"})
      EXPECT_EQ(PieceOf(w, name)->GetSprite()->GetParent(), w->GetRootSprite()) << name;

    boost::shared_ptr<TSprite> first = TSprite::Create(0), second = TSprite::Create(0);
    EXPECT_EQ(overlay->AddSprite(first, "twice", 0, ""), 0);
    EXPECT_EQ(overlay->AddSprite(second, "twice", 0, ""), -1);
    EXPECT_EQ(second->GetParent(), nullptr) << "the refused sprite is not in the tree";
    EXPECT_EQ(overlay->GetSprite("twice"), first);
  });
}

}  // namespace

namespace {

// A photo let go with its top edge above the frame lies off the grid: though the cell rounding
// gives its target cell, it is not placed, and the round is not won until it lies on the frame.
TEST_F(LayerPuzzlePlayTest, APhotoHangingOffTheFrameIsNotPlacedAndTheRoundWaitsForIt) {
  Play([&](TPlatform* p, QMGameManager&) {
    Open(p);
    QMLayerPuzzleWindow* w = Puzzle();
    ASSERT_NE(w, nullptr);
    QMLayerPuzzlePiece* sun = PieceOf(w, "sun_meadow");
    // The sun a cell too far right, the rest solved round it.
    Drag(p, {100, 100}, {640, 100});
    ASSERT_EQ(sun->GetPicturePosition(), TPoint(600, 60));
    SolveMeadow(p, w, "sun_meadow");
    EXPECT_FALSE(w->IsRoundWon());
    // Then grabbed 40 pixels in from its corner and let go above the frame over its cell.
    Drag(p, {640, 100}, {560, 40});
    ASSERT_EQ(sun->GetPicturePosition(), TPoint(520, 0));
    EXPECT_EQ(w->GetGrid()->GetCellIndex(TPoint(520, 0)), sun->GetGridPosition());
    EXPECT_FALSE(sun->IsOnGrid());
    EXPECT_FALSE(sun->IsAtTarget());
    EXPECT_FALSE(w->IsRoundWon()) << "the sun hangs off the frame";
    Drag(p, {560, 40}, {560, 100});
    EXPECT_EQ(sun->GetPicturePosition(), TPoint(520, 60));
    EXPECT_TRUE(sun->IsAtTarget());
    EXPECT_TRUE(w->IsRoundWon());
  });
}

}  // namespace

namespace {

// The meadow on the frame, then the sun dropped on its cell under it: the sun is picked and its
// buttons stand over the meadow. They take the clicks, a quick one and one that wavers on the
// button, before the meadow under them, which stays where it lies.
TEST_F(LayerPuzzlePlayTest, TheButtonsOfAPhotoUnderAnotherTakeTheClicksBeforeThePhotoUnderThem) {
  Play([&](TPlatform* p, QMGameManager&) {
    Open(p);
    QMLayerPuzzleWindow* w = Puzzle();
    ASSERT_NE(w, nullptr);
    QMLayerPuzzlePiece* sun = PieceOf(w, "sun_meadow");
    QMLayerPuzzlePiece* back = PieceOf(w, "back_meadow");
    Drag(p, {200, 370}, {600, 180});
    Drag(p, {100, 100}, {560, 100});
    ASSERT_EQ(back->GetPicturePosition(), TPoint(440, 60));
    ASSERT_EQ(sun->GetPicturePosition(), TPoint(520, 60));
    ASSERT_EQ(w->GetSelectedPiece(), sun);
    ASSERT_LT(sun->GetLayer(), back->GetLayer()) << "the sun lies under the meadow";
    const TPoint plus(510, 70), minus(510, 90);  // beside the sun's top-left, over the meadow

    Click(p, plus);
    EXPECT_EQ(w->GetSelectedPiece(), sun) << "the meadow was not picked";
    EXPECT_FALSE(back->IsDragging());
    EXPECT_GT(sun->GetLayer(), back->GetLayer()) << "the sun was raised over the meadow";
    Send(p, kEventMouseMove, 300, 420);
    Send(p, kEventMouseMove, 320, 440);
    EXPECT_EQ(back->GetPicturePosition(), TPoint(440, 60)) << "nothing follows the pointer";

    platform::os::AdvanceVirtualTime(400);  // the layer sound has ended
    Send(p, kEventMouseMove, minus.x, minus.y);
    Send(p, kEventLeftDown, minus.x, minus.y);
    Send(p, kEventMouseMove, minus.x + 3, minus.y + 2);
    Send(p, kEventLeftUp, minus.x + 3, minus.y + 2);
    EXPECT_EQ(w->GetSelectedPiece(), sun);
    EXPECT_LT(sun->GetLayer(), back->GetLayer()) << "the sun was lowered under the meadow";
    Send(p, kEventMouseMove, 300, 420);
    EXPECT_EQ(back->GetPicturePosition(), TPoint(440, 60));
    EXPECT_EQ(sun->GetPicturePosition(), TPoint(520, 60));
  });
}

// A photo dragged onto the Hint button and let go there lies where it was let go, follows the
// pointer no further, and its drop is counted; the button, not pressed, gives no hint.
TEST_F(LayerPuzzlePlayTest, APhotoLetGoOverAButtonLiesThereAndFollowsThePointerNoFurther) {
  Play([&](TPlatform* p, QMGameManager&) {
    Open(p);
    QMLayerPuzzleWindow* w = Puzzle();
    ASSERT_NE(w, nullptr);
    QMLayerPuzzlePiece* sun = PieceOf(w, "sun_meadow");
    TWindow* hintButton = w->GetParent()->FindChild("layerhint", -1);
    ASSERT_NE(hintButton, nullptr);
    TRect hint;
    hintButton->GetScreenRect(hint);
    const TPoint over((hint.left + hint.right) / 2, (hint.top + hint.bottom) / 2);
    Drag(p, {100, 100}, over);
    const TPoint left = sun->GetPicturePosition();
    EXPECT_NE(left, TPoint(60, 60)) << "the sun was dragged";
    for (const TPoint at : {TPoint(300, 300), TPoint(310, 300), TPoint(200, 200)})
      Send(p, kEventMouseMove, at.x, at.y);
    EXPECT_FALSE(sun->IsDragging());
    EXPECT_EQ(sun->GetPicturePosition(), left) << "the sun follows the pointer with no button held";
    EXPECT_EQ(CountKey("IncorrectPhotoPlacements"), 1u) << "the drop is counted";
    EXPECT_FALSE(w->IsHintActive());

    // The next drag takes it as usual, grabbed by its edge above the button.
    Drag(p, {left.x + 40, left.y + 8}, {560, 100});
    EXPECT_EQ(sun->GetPicturePosition(), TPoint(520, 60));
    EXPECT_FALSE(sun->IsDragging());
  });
}

}  // namespace

namespace {

// The round-end card on top: every shown button of the puzzle's screen under it stands clear of
// the card, the Hint button beside it too.
void ExpectCardClearOfButtons(const char* round) {
  TWindow* top = TWindowManager::Instance()->GetTopModal();
  TWindow* card = top ? top->FindChild("roundendcard", -1) : nullptr;
  ASSERT_NE(card, nullptr) << round;
  TRect c;
  card->GetScreenRect(c);
  EXPECT_TRUE(c.left >= 0 && c.top >= 0 && c.right <= 800 && c.bottom <= 600) << round;
  int buttons = 0;
  std::vector<TWindow*> open{top->GetParent()};
  while (!open.empty()) {
    TWindow* w = open.back();
    open.pop_back();
    if (w == top) continue;  // the card's own Continue
    for (TWindow* child : w->GetChildren()) open.push_back(child);
    if (!WindowCast<TButton>(w) || !w->IsVisible()) continue;
    ++buttons;
    TRect r, both;
    w->GetScreenRect(r);
    both.SetIntersection(r, c);
    EXPECT_TRUE(both.Width() <= 0 || both.Height() <= 0)
        << round << ": the card covers " << w->GetName().CStr();
  }
  EXPECT_GE(buttons, 2) << round << ": Hint and Leave";
}

// Both rounds solved by hand: each round's end card stands where it covers none of the
// puzzle's buttons.
TEST_F(LayerPuzzlePlayTest, NeitherRoundsEndCardCoversAButtonOfThePuzzle) {
  Play([&](TPlatform* p, QMGameManager&) {
    Open(p);
    QMLayerPuzzleWindow* w = Puzzle();
    ASSERT_NE(w, nullptr);
    SolveMeadow(p, w);
    ASSERT_TRUE(w->IsRoundWon());
    Tick(p, 116);
    ASSERT_EQ(Puzzle(), nullptr) << "the round-end card is up";
    ExpectCardClearOfButtons("meadow");
    ClickOnWindow(p, "roundendok");
    Tick(p, 1900);
    ASSERT_EQ(Puzzle(), w);

    Drag(p, {80, 90}, {480, 100});
    Drag(p, {230, 100}, {600, 260});
    Drag(p, {370, 120}, {720, 220});
    Drag(p, {200, 370}, {600, 180});
    for (int i = 0; i < 3; ++i) {
      Click(p, kMinus);
      platform::os::AdvanceVirtualTime(400);
    }
    ASSERT_TRUE(w->IsRoundWon());
    Tick(p, 116);
    ExpectCardClearOfButtons("harbour");
  });
}

}  // namespace

namespace {

// A photo let go over a button is settled at the next tick: a click on Leave finds it where it
// was let go, kept for the next visit, its drop counted; a press on Hint that slides off onto
// the table does not take the photo up again.
TEST_F(LayerPuzzlePlayTest, APhotoLetGoOverAButtonIsSettledBeforeThatButtonIsPressed) {
  Play([&](TPlatform* p, QMGameManager&) {
    Open(p);
    ASSERT_NE(Puzzle(), nullptr);
    Drag(p, {100, 100}, kLeave);
    Tick(p, 16);
    const TPoint left = PieceOf(Puzzle(), "sun_meadow")->GetPicturePosition();
    EXPECT_NE(left, TPoint(60, 60)) << "the sun was dragged";
    Click(p, kLeave);
    Tick(p, 300);
    ASSERT_EQ(Puzzle(), nullptr) << "the puzzle was left";
    EXPECT_EQ(CountKey("IncorrectPhotoPlacements"), 1u) << "the drop is counted";
    Open(p);
    QMLayerPuzzleWindow* w = Puzzle();
    ASSERT_NE(w, nullptr);
    QMLayerPuzzlePiece* sun = PieceOf(w, "sun_meadow");
    EXPECT_EQ(sun->GetPicturePosition(), left) << "the sun lies where it was let go";

    TRect hint;
    w->GetParent()->FindChild("layerhint", -1)->GetScreenRect(hint);
    const TPoint overHint((hint.left + hint.right) / 2, (hint.top + hint.bottom) / 2);
    const TPoint at = sun->GetPicturePosition(), grab(at.x + 40, at.y + 40);
    Drag(p, grab, overHint);
    Tick(p, 16);
    EXPECT_FALSE(sun->IsDragging());
    const TPoint there = sun->GetPicturePosition();
    Send(p, kEventLeftDown, overHint.x, overHint.y);
    for (const TPoint at : {TPoint(300, 300), TPoint(310, 300), TPoint(200, 200)})
      Send(p, kEventMouseMove, at.x, at.y);
    Send(p, kEventLeftUp, 200, 200);
    EXPECT_EQ(sun->GetPicturePosition(), there) << "the sun follows a press on Hint";
    EXPECT_FALSE(w->IsHintActive());
  });
}

}  // namespace

namespace {

// The table's lowest strip, below game y 513 down to the buttons, takes presses like the rest:
// the sun let go there with its top under the meadow is picked by the part that shows, and the
// meadow by its lower edge.
TEST_F(LayerPuzzlePlayTest, APhotoOnTheTablesLowestStripIsPickedThere) {
  Play([&](TPlatform* p, QMGameManager&) {
    Open(p);
    QMLayerPuzzleWindow* w = Puzzle();
    ASSERT_NE(w, nullptr);
    QMLayerPuzzlePiece* sun = PieceOf(w, "sun_meadow");
    QMLayerPuzzlePiece* back = PieceOf(w, "back_meadow");
    // Grabbed by their top edges, so that the pointer stays above the strip while placing them.
    Drag(p, {100, 62}, {140, 512});
    Drag(p, {200, 252}, {200, 302});
    ASSERT_EQ(sun->GetPicturePosition(), TPoint(100, 510));
    ASSERT_EQ(back->GetPicturePosition(), TPoint(40, 300));
    ASSERT_GT(back->GetLayer(), sun->GetLayer()) << "the meadow hides the sun's top";

    Drag(p, {140, 570}, {140, 420});
    EXPECT_EQ(w->GetSelectedPiece(), sun);
    EXPECT_EQ(sun->GetPicturePosition(), TPoint(100, 360)) << "the sun went with the pointer";
    EXPECT_EQ(back->GetPicturePosition(), TPoint(40, 300));

    Drag(p, {300, 532}, {300, 482});
    EXPECT_EQ(w->GetSelectedPiece(), back);
    EXPECT_EQ(back->GetPicturePosition(), TPoint(40, 250)) << "the meadow went with the pointer";
    EXPECT_EQ(CountKey("IncorrectPhotoPlacements"), 4u) << "every drop is counted";
  });
}

}  // namespace

namespace {

// A quick drag across the table: its moves land on the tree, the meadow, the table's lowest
// strip and both buttons below it, and its release on Leave. The picked photo follows every move
// and lies where it was let go; the buttons under the pointer take nothing, until the release
// frees the pointer.
TEST_F(LayerPuzzlePlayTest, APickedPhotoTakesEveryMoveAndTheReleaseWhereverThePointerGoes) {
  Play([&](TPlatform* p, QMGameManager&) {
    Open(p);
    QMLayerPuzzleWindow* w = Puzzle();
    ASSERT_NE(w, nullptr);
    QMLayerPuzzlePiece* sun = PieceOf(w, "sun_meadow");
    auto* hint = WindowCast<TButton>(w->GetParent()->FindChild("layerhint", -1));
    ASSERT_NE(hint, nullptr);
    Send(p, kEventMouseMove, 100, 100);
    Send(p, kEventLeftDown, 100, 100);  // the sun's middle: it lies 40 up and left
    const TPoint path[] = {{260, 120}, {200, 370}, {200, 560}, {440, 556}, {660, 556}, kLeave};
    for (const TPoint at : path) {
      Send(p, kEventMouseMove, at.x, at.y);
      EXPECT_EQ(sun->GetPicturePosition(), TPoint(at.x - 40, at.y - 40))
          << "the sun follows to " << at.x << "," << at.y;
    }
    EXPECT_EQ(hint->GetState(), kButtonNormal) << "Hint did not light under the held sun";
    Send(p, kEventLeftUp, kLeave.x, kLeave.y);
    Tick(p, 300);
    ASSERT_EQ(Puzzle(), w) << "Leave was not pressed";
    EXPECT_FALSE(sun->IsDragging());
    EXPECT_EQ(sun->GetPicturePosition(), TPoint(kLeave.x - 40, kLeave.y - 40));
    EXPECT_EQ(CountKey("IncorrectPhotoPlacements"), 1u);
    EXPECT_EQ(p->GetWindowManager()->GetCapture(), nullptr);

    // The pointer is free again: the sun stays, Hint lights under it.
    Send(p, kEventMouseMove, 440, 556);
    EXPECT_EQ(sun->GetPicturePosition(), TPoint(kLeave.x - 40, kLeave.y - 40));
    EXPECT_EQ(hint->GetState(), kButtonRollover);
  });
}

}  // namespace

namespace {

// The sun held over the meadow, a higher layer, shows above it: the frame has the sun's picked
// colour there, not the meadow's. Let go, it lies under the meadow again.
TEST_F(LayerPuzzlePlayTest, AHeldPhotoShowsAboveEveryOtherAndTakesItsLayerAgainWhenLetGo) {
  Play([&](TPlatform* p, QMGameManager&) {
    Open(p);
    QMLayerPuzzleWindow* w = Puzzle();
    ASSERT_NE(w, nullptr);
    QMLayerPuzzlePiece* sun = PieceOf(w, "sun_meadow");
    QMLayerPuzzlePiece* back = PieceOf(w, "back_meadow");
    const TPoint onMeadow(200, 370);
    const uint32_t meadow = DrawNow().At(onMeadow.x, onMeadow.y);

    Send(p, kEventMouseMove, 100, 100);
    Send(p, kEventLeftDown, 100, 100);
    const uint32_t held = DrawNow().At(100, 100);  // the picked sun's middle, nothing over it
    ASSERT_NE(held, meadow);
    Send(p, kEventMouseMove, onMeadow.x, onMeadow.y);
    ASSERT_TRUE(sun->IsDragging());
    ASSERT_LT(sun->GetLayer(), back->GetLayer());
    const platform::display::Image dragged = DrawNow();
    EXPECT_EQ(dragged.At(onMeadow.x, onMeadow.y), held) << "the sun shows over the meadow";

    Send(p, kEventLeftUp, onMeadow.x, onMeadow.y);
    EXPECT_LT(sun->GetLayer(), back->GetLayer());
    EXPECT_EQ(DrawNow().At(onMeadow.x, onMeadow.y), meadow) << "let go, it lies under the meadow";
  });
}

}  // namespace

namespace {

// A drag let go outside the game's window: its release never comes, and the photo follows the
// pointer back in. The next press lets it go where it lies, its drop counted, and starts afresh:
// a press on that photo picks it again and holds the pointer over the buttons; a press on
// another photo picks that one, and the first is no longer in the hand.
TEST_F(LayerPuzzlePlayTest, APressAfterAReleaseLostOutsideTheWindowLetsThePhotoGoAndStartsAfresh) {
  Play([&](TPlatform* p, QMGameManager&) {
    Open(p);
    QMLayerPuzzleWindow* w = Puzzle();
    ASSERT_NE(w, nullptr);
    TWindowManager* wm = p->GetWindowManager();
    QMLayerPuzzlePiece* sun = PieceOf(w, "sun_meadow");
    QMLayerPuzzlePiece* back = PieceOf(w, "back_meadow");
    auto* hint = WindowCast<TButton>(w->GetParent()->FindChild("layerhint", -1));
    ASSERT_NE(hint, nullptr);
    const auto loseRelease = [&](TPoint from, TPoint back_in) {
      Send(p, kEventMouseMove, from.x, from.y);
      Send(p, kEventLeftDown, from.x, from.y);
      Send(p, kEventMouseMove, from.x + 20, from.y + 20);
      Send(p, kEventMouseLeave, 0, 0);
      Send(p, kEventMouseMove, back_in.x, back_in.y);
    };

    loseRelease({100, 100}, {300, 200});
    ASSERT_EQ(sun->GetPicturePosition(), TPoint(260, 160));
    Send(p, kEventLeftDown, 300, 200);
    EXPECT_EQ(CountKey("IncorrectPhotoPlacements"), 1u) << "the lost drag's drop is counted";
    EXPECT_TRUE(sun->IsDragging());
    EXPECT_EQ(wm->GetCapture(), sun) << "picked afresh, the sun holds the pointer";
    for (const TPoint at : {TPoint{250, 480}, TPoint{440, 556}, TPoint{100, 100}}) {
      Send(p, kEventMouseMove, at.x, at.y);
      EXPECT_EQ(sun->GetPicturePosition(), TPoint(at.x - 40, at.y - 40))
          << "the sun follows to " << at.x << "," << at.y;
    }
    EXPECT_EQ(hint->GetState(), kButtonNormal) << "Hint did not light under the held sun";
    Send(p, kEventLeftUp, 100, 100);
    EXPECT_FALSE(sun->IsDragging());
    EXPECT_EQ(CountKey("IncorrectPhotoPlacements"), 2u);

    loseRelease({100, 100}, {200, 370});
    Send(p, kEventLeftDown, 200, 370);  // on the meadow
    EXPECT_FALSE(sun->IsDragging()) << "the sun is let go";
    EXPECT_EQ(sun->GetPicturePosition(), TPoint(160, 330));
    EXPECT_EQ(CountKey("IncorrectPhotoPlacements"), 3u);
    EXPECT_EQ(w->HeldPiece(), back);
    EXPECT_EQ(wm->GetCapture(), back);
    Send(p, kEventMouseMove, 220, 390);
    Send(p, kEventLeftUp, 220, 390);
    EXPECT_EQ(back->GetPicturePosition(), TPoint(60, 270));
    EXPECT_EQ(sun->GetPicturePosition(), TPoint(160, 330));
    EXPECT_EQ(w->HeldPiece(), nullptr);
  });
}

}  // namespace

namespace {

// The hint flies the tree home while the player holds the meadow on its cell: the round is won
// with the photo still in the hand, and its end card shows the whole picture, the sun over the
// meadow as it lies in the stack, not the held meadow over every photo.
TEST_F(LayerPuzzlePlayTest, ARoundWonWhileAPhotoIsHeldShowsItsWholePicture) {
  Play([&](TPlatform* p, QMGameManager&) {
    Open(p);
    QMLayerPuzzleWindow* w = Puzzle();
    ASSERT_NE(w, nullptr);
    TWindowManager* wm = p->GetWindowManager();
    QMLayerPuzzlePiece* back = PieceOf(w, "back_meadow");
    SolveMeadow(p, w, "tree_meadow");
    Tick(p, 500);
    const TPoint sunMiddle(560, 100);
    const uint32_t sun = DrawNow().At(sunMiddle.x, sunMiddle.y);
    Host()->DoLuaString("gHint = tostring(LayerShowHint())");
    ASSERT_EQ(Host()->GetGlobalString("gHint"), str("true"));

    Send(p, kEventMouseMove, 450, 70);
    Send(p, kEventLeftDown, 450, 70);  // the meadow's corner, on its cell
    ASSERT_EQ(w->HeldPiece(), back);
    TWindow* puzzleScreen = w->GetParent();
    for (int i = 0; i < 400 && wm->GetTopModal() == puzzleScreen; ++i) Tick(p, 16);
    ASSERT_TRUE(w->IsRoundOver());
    ASSERT_NE(wm->GetTopModal(), puzzleScreen) << "the round's end card is up";
    EXPECT_EQ(DrawNow().At(sunMiddle.x, sunMiddle.y), sun) << "the sun shows over the meadow";
    Send(p, kEventLeftUp, 450, 70);
    EXPECT_EQ(DrawNow().At(sunMiddle.x, sunMiddle.y), sun);
  });
}

}  // namespace
