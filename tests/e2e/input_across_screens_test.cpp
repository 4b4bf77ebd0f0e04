// The player's input at the moments a screen changes, played through the sample game's real
// scripts on the headless platform: a double click whose first click closes or replaces the
// screen, the arrow keys beside the scene's own scroll arrows, and a search tool coming back
// under the pointer after a dialog over its scene closes.
#include <cstdlib>

#include "anim/KAnimProperties.h"
#include "e2e/PlayThrough.h"
#include "game/scenes/QMFlashlight.h"
#include "game/scenes/QMSearch.h"
#include "game/shell/TOptions.h"
#include "render/TSprite.h"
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

}  // namespace
