// The player's input at the moments a screen changes, played through the sample game's real
// scripts on the headless platform: a double click whose first click closes or replaces the
// screen, a key held down past the screen its press closed, the arrow keys beside the scene's
// own scroll arrows, a search tool under the still pointer as its level opens and after a
// dialog over its scene closes, and the hint pressed in every scene.
#include "anim/KAnimProperties.h"
#include "anim/KSpriteWindow.h"
#include "anim/TTextSprite.h"
#include "e2e/PlayThrough.h"
#include "game/scenes/QMFlashlight.h"
#include "game/scenes/QMSearch.h"
#include "game/shell/TOptions.h"
#include "render/TSprite.h"
#include "script/binding/TWindowScript.h"
#include "support/SampleHarbour.h"

namespace {

constexpr int kLeftArrow = 0xFF82;
constexpr int kRightArrow = 0xFF83;

class InputAcrossScreensTest : public PlayThrough {
protected:
  // Two clicks at one point as a player's double click: the game runs a few passes of its
  // loop between them, far less than the double-click time.
  static void DoubleClick(TPlatform* p, const TPoint& at) {
    Click(p, at.x, at.y);
    Tick(p, 5);
    Click(p, at.x, at.y);
  }
  static QMSearch* Scene() { return Find<QMSearch>("puzzleWindow"); }
  static float SceneX() { return KGetSpritePosition(Scene()->GetSceneSprite()).x; }
};

// The click that skips the intro and the Play that picks a player each close their screen; the
// second click of a double click lands on the menu beneath, on "Change player" and "High
// scores", and presses neither. A click after the double-click time presses as usual.
TEST_F(InputAcrossScreensTest, TheSecondClickOfADoubleClickThatClosedTheScreenPressesNothing) {
  Play([&](TPlatform* p, QMGameManager& game) {
    ASSERT_TRUE(Until(
        p, [] { return Find<TChoosePlayer>("chooser") != nullptr; }, 9000))
        << Log();
    Tick(p, 4);
    Type(p, "Robin");
    Tick(p, 2);
    ClickOn(p, "create");
    ASSERT_GE(game.GetCurrentUser(), 0);
    const TPoint pick = Centre("pick");
    DoubleClick(p, pick);
    ASSERT_TRUE(Until(p, AtMenu)) << Log();
    Watch(p, 960);
    TRect hiscores;
    FindWindow("hiscores")->GetScreenRect(hiscores);
    ASSERT_TRUE(hiscores.Contains(pick)) << "the second click fell on High scores";
    EXPECT_TRUE(AtMenu()) << "High scores did not open: the menu stays on top";
  });
  Play([&](TPlatform* p, QMGameManager&) {
    ASSERT_TRUE(Until(p, [] { return Top("intro"); })) << Log();
    Tick(p, 4);
    const TPoint changePlayer(400, 293);
    DoubleClick(p, changePlayer);
    ASSERT_TRUE(Until(p, AtMenu)) << Log();
    Watch(p, 960);
    TRect r;
    FindWindow("changeplayer")->GetScreenRect(r);
    ASSERT_TRUE(r.Contains(changePlayer)) << "the second click fell on Change player";
    EXPECT_EQ(Find<TChoosePlayer>("chooser"), nullptr) << "\"Who is playing?\" did not open";
    EXPECT_TRUE(AtMenu());
    // Past the double-click time the same button answers a single click.
    Click(p, changePlayer.x, changePlayer.y);
    EXPECT_TRUE(Until(p, [] { return Find<TChoosePlayer>("chooser") != nullptr; })) << Log();
  });
}

// Enter held down in the chooser presses its Play once: the key's auto-repeats that reach the
// menu beneath press not the menu's own default, Play, which would start the story. Enter
// pressed again, after its release, does.
TEST_F(InputAcrossScreensTest, AKeyHeldDownPressesNothingOnTheScreenItsPressOpened) {
  Play([&](TPlatform* p, QMGameManager& game) {
    FirstPlayer(p, game, "Robin");
    ClickOn(p, "changeplayer");
    ASSERT_TRUE(Until(p, [] { return Find<TChoosePlayer>("chooser") != nullptr; })) << Log();
    Tick(p, 4);
    auto enter = [&](int modifiers) {
      p->GetWindowManager()->HandleEvent(MakeEvent(kEventKeyDown, 0, 0, 13, modifiers));
      Send(p, kEventChar, 0, 0, 13);
    };
    enter(0);
    ASSERT_TRUE(Until(p, AtMenu)) << Log();
    for (int i = 0; i < 12; ++i) {
      enter(kModRepeat);
      Tick(p, 3);
    }
    Watch(p, 960);
    EXPECT_TRUE(AtMenu()) << "the menu stays on top";
    EXPECT_EQ(Scene(), nullptr) << "the story did not start";
    Send(p, kEventKeyUp, 0, 0, 13);
    enter(0);
    EXPECT_TRUE(Until(p, [] { return Scene() != nullptr; })) << "Enter pressed anew plays\n"
                                                             << Log();
  });
}

}  // namespace

namespace {

// The harbour scrolled by the arrow keys and by the arrows on the screen's edges: each key
// brings into view the end its side's arrow does, the Right key and the right-hand arrow the
// scene's right end. The key is held (auto-repeat) or the arrow pressed until the scene stops.
TEST_F(InputAcrossScreensTest, ArrowKeysScrollTheHarbourTheWayTheArrowsOnTheirSideDo) {
  Play([&](TPlatform* p, QMGameManager& game) {
    FirstPlayer(p, game, "Robin");
    ClickOn(p, "play");
    ASSERT_TRUE(Until(p, [] { return Scene() != nullptr; })) << Log();
    Watch(p, 1120);
    ASSERT_FLOAT_EQ(SceneX(), (sample::kHarbourLeftEnd + sample::kHarbourRightEnd) / 2);
    auto holdKey = [&](int key, float end) {
      for (int i = 0; i < 200 && SceneX() != end; ++i) {
        Send(p, kEventKeyDown, 0, 0, key);
        Tick(p, 1);
      }
      Send(p, kEventKeyUp, 0, 0, key);
      Tick(p, 60);  // the scene coasts to a stop against its end
    };
    auto holdArrow = [&](const char* button, float end) {
      ASSERT_TRUE(Shown(button)) << button;
      const TPoint at = Centre(button);
      Send(p, kEventMouseMove, at.x, at.y);
      Send(p, kEventLeftDown, at.x, at.y);
      for (int i = 0; i < 200 && SceneX() != end; ++i) Tick(p, 1);
      Send(p, kEventLeftUp, at.x, at.y);
      Tick(p, 60);
    };
    struct Side {
      int key;
      const char* arrow;  // the arrow on the same side of the screen
      float end;
    };
    const Side right{kRightArrow, "scrollLeft", sample::kHarbourRightEnd};
    const Side left{kLeftArrow, "scrollRight", sample::kHarbourLeftEnd};
    ASSERT_LT(Centre(right.arrow).x, 800);
    ASSERT_GT(Centre(right.arrow).x, Centre(left.arrow).x);
    for (const Side& side : {right, left, right}) {
      holdKey(side.key, side.end);
      EXPECT_FLOAT_EQ(SceneX(), side.end) << "the key " << std::hex << side.key;
    }
    for (const Side& side : {left, right}) {
      holdArrow(side.arrow, side.end);
      EXPECT_FLOAT_EQ(SceneX(), side.end) << "the arrow " << side.arrow;
    }
  });
}

}  // namespace

namespace {

// The cellar's flashlight under the pointer: Escape opens the options over the scene, whose
// light and crosshair give way to the dialog; OK closes it with the pointer on the button, and
// the light stands there at once with the crosshair, before the pointer moves again.
TEST_F(InputAcrossScreensTest, TheFlashlightComesBackUnderThePointerWhenADialogOverItCloses) {
  Play([&](TPlatform* p, QMGameManager& game) {
    FirstPlayer(p, game, "Robin");
    TWindowManager* wm = p->GetWindowManager();
    wm->RunScriptString(wm->GetRoot(), "dofile('scripts/levels/cellar.lua')()");
    ASSERT_TRUE(Until(p, [] { return Scene() != nullptr; })) << Log();
    Watch(p, 1120);
    Send(p, kEventMouseMove, 150, 120);
    Tick(p, 2);
    auto* light = dynamic_cast<QMFlashlight*>(Scene()->GetTool());
    ASSERT_NE(light, nullptr) << "the cellar hands the player the flashlight";
    auto spot = [&] {
      const TMat3& m = light->GetLightSprite()->GetDrawState().transform;
      return TPoint(static_cast<int>(m.m[2].x - light->GetOffset().x),
                    static_cast<int>(m.m[2].y - light->GetOffset().y));
    };
    ASSERT_EQ(spot(), TPoint(150, 120));
    ASSERT_FALSE(light->IsNormalCursor()) << "the crosshair over the scene";

    Send(p, kEventKeyDown, 0, 0, 27);
    Send(p, kEventKeyUp, 0, 0, 27);
    ASSERT_TRUE(Until(p, [] { return Find<TOptions>("optionspanel") != nullptr; })) << Log();
    const TPoint ok = Centre("ok");
    ClickOn(p, "ok");
    ASSERT_TRUE(Until(p, [] { return Scene() != nullptr; })) << Log();
    Tick(p, 2);
    EXPECT_EQ(spot(), ok) << "the light follows the pointer that closed the dialog";
    EXPECT_FALSE(light->IsNormalCursor()) << "the crosshair is back";
  });
}

// The cellar opens under a pointer that stands still over it, as after the click that started
// the level: the flashlight stands at the pointer with the crosshair at once, before any move.
TEST_F(InputAcrossScreensTest, TheFlashlightStartsUnderAStillPointerWithItsCrosshair) {
  Play([&](TPlatform* p, QMGameManager& game) {
    FirstPlayer(p, game, "Robin");
    TWindowManager* wm = p->GetWindowManager();
    Send(p, kEventMouseMove, 260, 180);
    Tick(p, 2);
    wm->RunScriptString(wm->GetRoot(), "dofile('scripts/levels/cellar.lua')()");
    ASSERT_TRUE(Until(p, [] { return Scene() != nullptr && Scene()->GetTool() != nullptr; }))
        << Log();
    Tick(p, 2);
    auto* light = dynamic_cast<QMFlashlight*>(Scene()->GetTool());
    ASSERT_NE(light, nullptr) << "the cellar hands the player the flashlight";
    const TMat3& m = light->GetLightSprite()->GetDrawState().transform;
    EXPECT_EQ(TPoint(static_cast<int>(m.m[2].x - light->GetOffset().x),
                     static_cast<int>(m.m[2].y - light->GetOffset().y)),
              TPoint(260, 180))
        << "the light stands at the pointer";
    EXPECT_FALSE(light->IsNormalCursor()) << "the crosshair, not the arrow, over the scene";
  });
}

}  // namespace

namespace {

float Luminance(const TColor& c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

// The Hint button answers the pointer coming from the scene, also where the scene holds a tool
// under the pointer; the "Look here!" that rises by it stands on a dark panel of its own, so it
// reads on the dusk sky, the study's wall and the cellar's dark alike as it rises and fades.
TEST_F(InputAcrossScreensTest, TheHintAnswersInEverySceneAndItsCaptionReadsOnAPanel) {
  Play([&](TPlatform* p, QMGameManager& game) {
    FirstPlayer(p, game, "Robin");
    TWindowManager* wm = p->GetWindowManager();
    for (const char* level : {"harbour", "study", "cellar"}) {
      wm->RunScriptString(wm->GetRoot(),
                          (std::string("dofile('scripts/levels/") + level + ".lua')()").c_str());
      ASSERT_TRUE(Until(p, [] { return Scene() != nullptr; })) << level << "\n" << Log();
      Watch(p, 1120);
      Send(p, kEventMouseMove, 400, 300);
      ClickOn(p, "hint");
      Watch(p, 500);
      ASSERT_NE(Scene()->GetAnimWindow(), nullptr) << level;
      auto caption = boost::dynamic_pointer_cast<QMTextSprite>(
          Scene()->GetAnimWindow()->GetSprite("hintnote"));
      ASSERT_TRUE(caption) << level << ": the hint shows its caption\n" << Log();
      const TColor& panel = caption->GetBackgroundColor();
      EXPECT_GE(panel.a, 0.7f) << level << ": the text lies on a panel, not on the scene";
      EXPECT_GE(Luminance(caption->GetTextColor()) - Luminance(panel), 0.5f)
          << level << ": light text on a dark panel";
      EXPECT_EQ(caption->GetText(), str("Look here!"));
      Watch(p, 8000);  // the hint is over
      wm->DoPopModal(level);
      ASSERT_TRUE(Until(p, AtMenu)) << level;
    }
  });
}

}  // namespace

namespace {

// A hint cut short by leaving the level through the options' "Main menu" gives the game its
// hints back: the next level answers the Hint button with its own caption.
TEST_F(InputAcrossScreensTest, LeavingALevelMidHintLeavesTheNextLevelItsHints) {
  auto HintActive = [] {
    TWindowScript* host = TWindowScript::Of(TWindowManager::Instance());
    host->DoLuaString("gTestValue = tostring(gGameState and gGameState.hintActive)");
    return std::string(host->GetGlobalString("gTestValue").CStr());
  };
  auto caption = [] {
    QMSearch* scene = Scene();
    return scene && scene->GetAnimWindow() && scene->GetAnimWindow()->GetSprite("hintnote");
  };
  Play([&](TPlatform* p, QMGameManager& game) {
    FirstPlayer(p, game, "Robin");
    ClickOn(p, "play");
    ASSERT_TRUE(Until(p, [] { return Scene() != nullptr; })) << Log();
    Watch(p, 1120);
    Send(p, kEventMouseMove, 400, 300);
    ClickOn(p, "hint");
    ASSERT_TRUE(Until(p, caption)) << Log();
    ASSERT_TRUE(Until(p, [&] { return HintActive() == "true"; })) << "the hint pulses\n" << Log();
    Send(p, kEventKeyDown, 0, 0, 27);
    Send(p, kEventKeyUp, 0, 0, 27);
    ASSERT_TRUE(Until(p, [] { return Find<TOptions>("optionspanel") != nullptr; })) << Log();
    ClickOn(p, "tomenu");
    ASSERT_TRUE(Until(p, AtMenu)) << Log();
    TWindowManager* wm = p->GetWindowManager();
    wm->RunScriptString(wm->GetRoot(), "dofile('scripts/levels/study.lua')()");
    ASSERT_TRUE(Until(p, [] { return Scene() != nullptr; })) << Log();
    Watch(p, 1120);
    ASSERT_FALSE(caption());
    EXPECT_EQ(HintActive(), "false");
    Send(p, kEventMouseMove, 400, 300);
    ClickOn(p, "hint");
    EXPECT_TRUE(Until(p, caption)) << "the study's hint answers\n" << Log();
  });
}

}  // namespace
