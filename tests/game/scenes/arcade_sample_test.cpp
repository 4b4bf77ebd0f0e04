// The sample game's arcade run, from the main menu's Arcade button on the headless display and
// the virtual clock: the run's screen, the pause panel and a saved run resumed, then a whole
// 24-minute run replayed in steps of whole seconds until the game-over screen, whose continue
// button leads back to the menu. The magnifier scene's glass and the first scene's drifting
// clouds are looked at pixel by pixel and frame by frame; the first scene's look-alike shells
// are asked for together over several seeds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/CrtRandom.h"
#include "game/GameScreenFixture.h"
#include "game/scenes/QMAmbientScroll.h"
#include "game/scenes/QMArcadeGame.h"
#include "game/scenes/QMMagnifyGlass.h"
#include "game/scenes/SceneCompositor.h"
#include "game/shell/ScriptUtilities.h"
#include "render/TSprite.h"
#include "render/TTexture.h"
#include "window/TButton.h"
#include "window/TModalWindow.h"
#include "window/TText.h"
#include "window/TWindowManager.h"
#include "window/WindowTestSupport.h"

namespace {

class ArcadeSampleTest : public GameScreenTest {
protected:
  // The whole sample rather than the screens' share of it.
  void SetUp() override {
    GameTest::SetUp();
    namespace fs = std::filesystem;
    fs::copy(std::string(ENGINE_SOURCE_DIR) + "/sample/assets", mWork + "/assets",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // The menu is opened by the test rather than by the game flow.
    fs::remove(mWork + "/assets/scripts/mainloop.lua");
    SetGameSettings();
  }

  static TWindowManager* Wm() { return TWindowManager::Instance(); }
  static void Step(uint32_t ms) {
    platform::os::AdvanceVirtualTime(ms);
    Wm()->HandleEvent(MakeEvent(kEventIdle));
  }
  static void Frames(int ms) {
    for (int t = 0; t < ms; t += 16) Step(16);
  }
  static TWindow* Find(const char* name) { return FindWindow(name); }
  static bool Press(const char* name) {
    auto* button = WindowCast<TButton>(Find(name));
    if (!button) return false;
    button->Press();
    Frames(32);
    return true;
  }
  static QMArcadeGame* Game() { return WindowCast<QMArcadeGame>(Find("puzzleWindow")); }
  // The arcade run from the menu, as its first level starts.
  static QMArcadeGame* OpenArcade() {
    if (!Wm()->RunScriptFile(Wm()->GetRoot(), "scripts/menu.lua")) return nullptr;
    Frames(48);
    if (!Press("arcade")) return nullptr;
    return Game();
  }
  // The game's two random sequences from one seed, as a run starts them.
  static void Seed(TPlatform* p, uint32_t seed) {
    CrtSrand(seed);
    p->GetData()->mRandom.init_genrand(seed);
  }
  // The arcade run from the menu, at a chosen level, once its scene has faded in.
  static QMArcadeGame* OpenLevel(QMGameManager& game, int level) {
    QMArcadeGame* g = OpenArcade();
    if (!g) return nullptr;
    game.SetArcadeLevel(level);
    g->StartLevel();
    Frames(2000);
    return g;
  }
  void Damage(const std::string& asset) {
    std::ofstream(mWork + "/assets/" + asset, std::ios::binary | std::ios::trunc)
        << "not a picture";
  }
  static std::string TextOf(const char* name) {
    TText* t = TText::Cast(Find(name));
    return t ? t->GetText().CStr() : "<none>";
  }
  // The last entry of the scene's list that is placed on the scene and still to find, or null;
  // one copy of a multiple-copy entry counts only `withCopies`.
  static const ArcadeSearchItem* PlacedItemToFind(QMArcadeGame* g, bool withCopies) {
    const ArcadeSearchItem* item = nullptr;
    for (const QMArcadeGame::ItemPtr& candidate : *g->GetCurrentItems())
      if ((withCopies ? candidate->InList() : candidate->state == kArcadeItemInList) &&
          !candidate->RectUnset() && !candidate->RectMissing())
        item = candidate.get();
    return item;
  }
  // The middle of an item on the screen.
  static TPoint MiddleOf(QMArcadeGame* g, const ArcadeSearchItem& item) {
    TPoint origin(0, 0);
    g->ClientToScreen(origin);
    return TPoint(origin.x + (item.left + item.right) / 2, origin.y + (item.top + item.bottom) / 2);
  }
};

TEST_F(ArcadeSampleTest, AnArcadeRunGoesFromTheMenuThroughPauseAndResumeToTheGameOverScreen) {
  RunGame([&](TPlatform*, QMGameManager& game) {
    QMArcadeGame* g = OpenArcade();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(game.GetCurrentGameMode(), 1);
    EXPECT_EQ(g->GetLevel(), 1);
    EXPECT_EQ(g->GetItemsLeft(), 12);
    EXPECT_EQ(g->GetSceneOrder().size(), 3u);
    Frames(2000);
    EXPECT_EQ(TextOf("arcadescore"), "000000");
    EXPECT_EQ(TextOf("arcadetimer").substr(0, 3), "23:");
    for (int slot = 1; slot <= 12; ++slot) {
      const std::string label = TextOf(("SearchItem" + std::to_string(slot)).c_str());
      EXPECT_FALSE(label.empty() || label == "#####" || label == "<none>") << slot;
    }

    // Escape opens the pause panel; "Save and quit" stores the run and leaves for the menu.
    Wm()->HandleEvent(MakeEvent(kEventKeyDown, 0, 0, 27));
    Wm()->HandleEvent(MakeEvent(kEventChar, 0, 0, 27));
    Frames(32);
    ASSERT_NE(Find("savequit"), nullptr) << "the pause panel is open";
    ASSERT_TRUE(Press("savequit"));
    Frames(32);
    ASSERT_NE(Find("changeplayer"), nullptr) << "back at the menu";
    EXPECT_STREQ(game.GetSearchItem(14).CStr(), "Saved Game");

    // The next run resumes the saved one.
    ASSERT_TRUE(Press("arcade"));
    g = Game();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetItemsLeft(), 12);
    EXPECT_STREQ(game.GetSearchItem(14).CStr(), "");

    // Nothing happens on screen once the fade is over: the clock runs out in whole seconds.
    Frames(2000);
    int steps = 0;
    while (!g->IsRunOver() && steps < 2000) {
      Step(1000);
      ++steps;
    }
    EXPECT_TRUE(g->IsRunOver());
    EXPECT_GT(steps, 1380);
    EXPECT_LT(steps, 1445);
    ASSERT_NE(Find("gameoverwin"), nullptr) << "the game-over screen";
    EXPECT_EQ(TextOf("highscoretext"), "Time is up");
    EXPECT_EQ(TextOf("scorevalue"), "0");
    // The figure is the levels the run cleared, and the label says so.
    EXPECT_EQ(TextOf("levelvalue"), "0");
    EXPECT_EQ(TextOf("level"), "Levels cleared:");
    EXPECT_NE(Find("highscorebutton"), nullptr);
    EXPECT_EQ(game.GetArcadeLevel(), 1);

    ASSERT_TRUE(Press("continue"));
    Frames(32);
    EXPECT_NE(Find("changeplayer"), nullptr) << "back at the menu";
    EXPECT_EQ(Game(), nullptr);
  });
}

// A click in the play area, on an item and on bare scene, leaves the keys with the run:
// Escape still opens the pause panel and the clock stands while it is open. The panel's pause
// button does the same.
TEST_F(ArcadeSampleTest, EscapeAndThePauseButtonPauseTheRunAfterClicksInThePlayArea) {
  RunGame([&](TPlatform*, QMGameManager& game) {
    QMArcadeGame* g = OpenLevel(game, 1);
    ASSERT_NE(g, nullptr);
    const ArcadeSearchItem* item = PlacedItemToFind(g, true);
    ASSERT_NE(item, nullptr);
    const TPoint onItem = MiddleOf(g, *item);
    TPoint origin(0, 0);
    g->ClientToScreen(origin);
    for (const TPoint at : {onItem, TPoint(origin.x + 5, origin.y + 5)}) {
      Wm()->HandleEvent(MakeEvent(kEventLeftDown, at.x, at.y));
      Wm()->HandleEvent(MakeEvent(kEventLeftUp, at.x, at.y));
      Frames(2500);
      const float before = g->GetTimeLeft();
      Wm()->HandleEvent(MakeEvent(kEventKeyDown, 0, 0, 27));
      Wm()->HandleEvent(MakeEvent(kEventChar, 0, 0, 27));
      Frames(32);
      ASSERT_NE(Find("resume"), nullptr) << "the pause panel is open";
      const float paused = g->GetTimeLeft();
      Frames(3000);
      EXPECT_FLOAT_EQ(g->GetTimeLeft(), paused) << "the clock stands";
      EXPECT_LE(before - paused, 0.1f);
      ASSERT_TRUE(Press("resume"));
      Frames(1000);
      EXPECT_LT(g->GetTimeLeft(), paused) << "and runs again";
    }
    // The panel's pause button does what Escape does.
    ASSERT_TRUE(Press("pause"));
    ASSERT_NE(Find("resume"), nullptr) << "the pause panel is open";
    const float paused = g->GetTimeLeft();
    Frames(3000);
    EXPECT_FLOAT_EQ(g->GetTimeLeft(), paused);
    ASSERT_TRUE(Press("resume"));
    // Three sockets for the hint lights, one lit for the run's one charge.
    for (int i = 0; i < 3; ++i) {
      const std::string n = std::to_string(i);
      TWindow* socket = Find(("hintsocket" + n).c_str());
      TWindow* light = Find(("hintled" + n).c_str());
      ASSERT_TRUE(socket && light) << i;
      EXPECT_TRUE(socket->GetFlags() & kWindowShown) << i;
      EXPECT_EQ((light->GetFlags() & kWindowShown) != 0, i == 0) << i;
    }
  });
}

uint32_t PixelAt(const boost::shared_ptr<TTexture>& t, int x, int y) {
  uint32_t* pixels = nullptr;
  int32_t pitch = 0;
  TextureLock lock;
  if (!t || !lock.Lock(pixels, pitch, t.get())) return 0xDEADBEEFu;
  return pixels[size_t(y) * size_t(pitch) + size_t(x)];
}

TEST_F(ArcadeSampleTest, TheMagnifierSceneShowsItsPictureEnlargedInTheGlassAndAFoundItemLeavesIt) {
  RunGame([&](TPlatform*, QMGameManager& game) {
    QMArcadeGame* g = OpenLevel(game, 2);
    ASSERT_NE(g, nullptr);
    ASSERT_STREQ(g->GetCurrentScene().CStr(), "_2_1_gameback");
    // Painted at twice the window's size and shown halved: the glass shows it at full size.
    EXPECT_FLOAT_EQ(g->GetSceneScale().x, 0.5f);
    EXPECT_FLOAT_EQ(g->GetSceneScale().y, 0.5f);
    QMMagnifyGlass* glass = dynamic_cast<QMMagnifyGlass*>(g->GetSearchTool());
    ASSERT_NE(glass, nullptr);
    EXPECT_TRUE(g->IsToolActive());
    EXPECT_NE(g->GetTextureRefresher(), nullptr);
    const boost::shared_ptr<TTexture> lens = glass->GetLensSprite()->GetTexture();
    const boost::shared_ptr<TTexture> picture =
        TTexture::GetWithMask("gameobjects/2_1_gameback?slow", "backgrounds/bgmask", false);
    ASSERT_TRUE(lens && picture);

    // An item to find, the pointer over its middle.
    const ArcadeSearchItem* item = nullptr;
    for (const QMArcadeGame::ItemPtr& candidate : *g->GetCurrentItems())
      if (candidate->state == kArcadeItemInList && candidate->image) item = candidate.get();
    ASSERT_NE(item, nullptr);
    const int iw = item->image->GetWidth(), ih = item->image->GetHeight();
    const TPoint centre(item->x + iw / 4, item->y + ih / 4);
    Wm()->HandleEvent(MakeEvent(kEventMouseMove, centre.x, centre.y));
    Frames(32);
    EXPECT_FALSE(glass->IsNormalCursor()) << "the crosshair over the play area";

    // The lens at (64 + d) shows the full-size picture at (2 * centre + d): every lens pixel is
    // half a screen pixel, the scene enlarged twice, with the item drawn in.
    const int offsets[] = {-40, -17, 0, 9, 30};
    int itemPixels = 0;
    TPoint onItemAt(0, 0);
    for (int dy : offsets)
      for (int dx : offsets) {
        const uint32_t itemPixel = PixelAt(item->image, iw / 2 + dx, ih / 2 + dy);
        const uint32_t scene = PixelAt(picture, 2 * centre.x + dx, 2 * centre.y + dy);
        const bool onItem = (itemPixel >> 24) == 0xFF;
        if (onItem && (itemPixel | 0xFF000000u) != (scene | 0xFF000000u)) {
          ++itemPixels;
          onItemAt = TPoint(dx, dy);
        }
        EXPECT_EQ(PixelAt(lens, 64 + dx, 64 + dy) | 0xFF000000u,
                  (onItem ? itemPixel : scene) | 0xFF000000u)
            << dx << "," << dy;
      }
    ASSERT_GT(itemPixels, 3) << "the samples fall on the item where it differs from the scene";

    // Found: once its animation is over the glass shows the scene without it.
    Wm()->HandleEvent(MakeEvent(kEventLeftDown, centre.x, centre.y));
    Frames(2000);
    EXPECT_NE(PixelAt(lens, 64 + onItemAt.x, 64 + onItemAt.y) | 0xFF000000u,
              PixelAt(picture, 2 * centre.x + onItemAt.x, 2 * centre.y + onItemAt.y) | 0xFF000000u)
        << "still in the glass while its found picture fades in and out";
    Frames(2500);
    EXPECT_EQ(item->state, kArcadeItemFound);
    for (int dy : offsets)
      for (int dx : offsets) {
        const uint32_t scene = PixelAt(picture, 2 * centre.x + dx, 2 * centre.y + dy);
        EXPECT_EQ(PixelAt(lens, 64 + dx, 64 + dy) | 0xFF000000u, scene | 0xFF000000u)
            << dx << "," << dy;
      }

    // After the display restored its surfaces the glass is composed afresh: each item still in
    // the scene once, the found one not at all.
    size_t unfound = 0;
    for (const QMArcadeGame::ItemPtr& each : *g->GetCurrentItems())
      unfound += each->image && (each->InList() || each->state == kArcadeItemIdle) ? 1 : 0;
    ASSERT_NE(g->GetTextureRefresher(), nullptr);
    EXPECT_TRUE(g->GetTextureRefresher()->DoTask());
    EXPECT_TRUE(g->GetTextureRefresher()->DoTask());
    glass = dynamic_cast<QMMagnifyGlass*>(g->GetSearchTool());
    ASSERT_NE(glass, nullptr);
    EXPECT_EQ(glass->GetCompositor()->GetLayerCount(), unfound);
    const boost::shared_ptr<TTexture> redrawn = glass->GetLensSprite()->GetTexture();
    EXPECT_EQ(PixelAt(redrawn, 64 + onItemAt.x, 64 + onItemAt.y) | 0xFF000000u,
              PixelAt(picture, 2 * centre.x + onItemAt.x, 2 * centre.y + onItemAt.y) | 0xFF000000u);

    // Off the play area the cursor is the normal one; the next plain scene has no glass.
    EXPECT_TRUE(g->OnMouseLeave());
    EXPECT_TRUE(glass->IsNormalCursor());
    g->GotoLevelScene(3);
    EXPECT_EQ(g->GetSearchTool(), nullptr);
    EXPECT_EQ(g->GetTextureRefresher(), nullptr);
    EXPECT_FALSE(g->OnMouseLeave());
    EXPECT_FLOAT_EQ(g->GetSceneScale().x, 1.0f);
  });
}

TEST_F(ArcadeSampleTest, TheFirstScenesCloudsDriftRightBehindTheirFrame) {
  RunGame([&](TPlatform*, QMGameManager& game) {
    QMArcadeGame* g = OpenLevel(game, 1);
    ASSERT_NE(g, nullptr);
    ASSERT_STREQ(g->GetCurrentScene().CStr(), "_1_1_gameback");
    ASSERT_EQ(g->GetAmbientScrolls().size(), 1u);
    const QMAmbientScroll& clouds = *g->GetAmbientScrolls()[0];
    ASSERT_NE(clouds.GetStripA(), nullptr);
    EXPECT_TRUE(clouds.GetStripA()->GetTexture()) << "the clouds are loaded";
    // 60 * 16 ms * 0.0001 a frame: six pixels a second, to the right.
    const float before = clouds.GetOffset();
    Frames(1008);
    EXPECT_NEAR(clouds.GetOffset() - before, 6.048f, 0.01f);
    EXPECT_GT(clouds.GetStripA()->GetDrawState().transform.m[2].x, 5.0f);
    // A new scene takes the strip away.
    g->GotoLevelScene(3);
    EXPECT_TRUE(g->GetAmbientScrolls().empty());
  });
}

TEST_F(ArcadeSampleTest, DamagedMagnifierAndCloudPicturesLeaveALogLineAndTheRunGoesOn) {
  Damage("gameobjects/2_1_gameback.png");
  Damage("images/arcade_clouds.png");
  RunGame([&](TPlatform*, QMGameManager& game) {
    QMArcadeGame* g = OpenLevel(game, 1);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetAmbientScrolls().size(), 1u);
    Frames(500);
    game.SetArcadeLevel(2);
    g->StartLevel();
    Frames(500);
    EXPECT_EQ(g->GetSearchTool(), nullptr);
    EXPECT_EQ(g->GetItemsLeft(), 12) << "the scene is still played";
    const std::string log = Log();
    for (const char* line :
         {"the ambient strip images/arcade_clouds.png behind images/arcade_skyframe.png could "
          "not be loaded",
          "the scene picture gameobjects/2_1_gameback?slow could not be loaded",
          "the magnifier scene gameobjects/2_1_gameback?slow could not be loaded"})
      EXPECT_NE(log.find(line), std::string::npos) << line;
  });
}

// On a magnifier scene the pointer is the crosshair over the play area only: over the list
// below it, the clock, the panel's buttons and the pause panel over the run it is the arrow,
// and it is the crosshair again once the pointer is back over the scene.
TEST_F(ArcadeSampleTest, ThePointerIsTheArrowOverThePanelItsButtonsAndThePausePanel) {
  RunGame([&](TPlatform* p, QMGameManager& game) {
    QMArcadeGame* g = OpenLevel(game, 2);
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->GetSearchTool(), nullptr) << "a magnifier scene";
    auto cursor = [p] {
      const char* name = p->GetData()->mCursorName;
      return std::string(name ? name : "<none>");
    };
    // Two moves a pixel apart, as a hand never holds still: a window the pointer leaves
    // hears the first.
    auto moveTo = [](const TPoint& at) {
      Wm()->HandleEvent(MakeEvent(kEventMouseMove, at.x - 1, at.y));
      Frames(16);
      Wm()->HandleEvent(MakeEvent(kEventMouseMove, at.x, at.y));
      Frames(16);
    };
    const TPoint scene(300, 260);
    moveTo(scene);
    ASSERT_EQ(cursor(), kCrosshairCursor) << "the crosshair over the scene";
    for (const char* name :
         {"SearchItem1", "SearchItem6", "SearchItem12", "arcadetimer", "hint", "pause"}) {
      moveTo(Centre(name));
      EXPECT_EQ(cursor(), kArrowCursor) << "over " << name;
      moveTo(scene);
      EXPECT_EQ(cursor(), kCrosshairCursor) << "back over the scene from " << name;
    }

    // Escape with the pointer over the scene: the pause panel's buttons show the arrow.
    Wm()->HandleEvent(MakeEvent(kEventKeyDown, 0, 0, 27));
    Wm()->HandleEvent(MakeEvent(kEventChar, 0, 0, 27));
    Frames(32);
    ASSERT_NE(Find("resume"), nullptr) << "the pause panel is open";
    EXPECT_EQ(cursor(), kArrowCursor) << "the panel opens under the arrow";
    for (const char* name : {"resume", "savequit"}) {
      moveTo(Centre(name));
      EXPECT_EQ(cursor(), kArrowCursor) << "over " << name;
    }
    ASSERT_TRUE(Press("resume"));
    EXPECT_EQ(cursor(), kCrosshairCursor) << "the crosshair under the still pointer at once";
    moveTo(scene);
    EXPECT_EQ(cursor(), kCrosshairCursor) << "the crosshair once the pause is over";
    // The pause button opens the panel under the arrow as well.
    moveTo(Centre("pause"));
    Wm()->HandleEvent(MakeEvent(kEventLeftDown, Centre("pause").x, Centre("pause").y));
    Wm()->HandleEvent(MakeEvent(kEventLeftUp, Centre("pause").x, Centre("pause").y));
    Frames(32);
    ASSERT_NE(Find("resume"), nullptr) << "the pause panel is open";
    moveTo(Centre("resume"));
    EXPECT_EQ(cursor(), kArrowCursor) << "over resume";
  });
}

// On a magnifier scene a find's picture fades out over four seconds and leaves the glass; the
// pointer moved onto the Hint button meanwhile and rests there. It stays the arrow, and a press
// without a move in between takes a hint, not a wrong click on the scene under the panel.
TEST_F(ArcadeSampleTest, APointerRestingOnTheHintButtonAsAFindEndsStillPressesTheButton) {
  RunGame([&](TPlatform* p, QMGameManager& game) {
    QMArcadeGame* g = OpenLevel(game, 2);
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->GetSearchTool(), nullptr) << "a magnifier scene";
    const ArcadeSearchItem* item = PlacedItemToFind(g, false);
    ASSERT_NE(item, nullptr);
    const TPoint onItem = MiddleOf(g, *item);
    Wm()->HandleEvent(MakeEvent(kEventMouseMove, onItem.x, onItem.y));
    Wm()->HandleEvent(MakeEvent(kEventLeftDown, onItem.x, onItem.y));
    Wm()->HandleEvent(MakeEvent(kEventLeftUp, onItem.x, onItem.y));
    Frames(32);
    ASSERT_EQ(g->GetItemsLeft(), 11) << "the find";
    const TPoint hint = Centre("hint");
    for (int dx : {-1, 0}) {
      Wm()->HandleEvent(MakeEvent(kEventMouseMove, hint.x + dx, hint.y));
      Frames(16);
    }
    // Past the found picture's fade in and out, and every wrong-click grace.
    Frames(5000);
    const char* cursor = p->GetData()->mCursorName;
    EXPECT_EQ(std::string(cursor ? cursor : "<none>"), kArrowCursor) << "over the Hint button";
    g->SetHintsLeft(1);
    const float debt = g->GetTimeDebt();
    Wm()->HandleEvent(MakeEvent(kEventLeftDown, hint.x, hint.y));
    Wm()->HandleEvent(MakeEvent(kEventLeftUp, hint.x, hint.y));
    Frames(32);
    EXPECT_TRUE(g->HasHintSprite()) << "the press took a hint";
    EXPECT_EQ(g->GetHintsLeft(), 0);
    EXPECT_FLOAT_EQ(g->GetTimeDebt() - debt, 120.0f) << "the hint's cost alone, no wrong click";
  });
}

// The clock drained past its end at once, by a wrong click inside the half second after a
// wrong click or a hint, which takes half a minute: the run ends for time with the run's
// clock at 00:00 under the game-over screen, not at the seconds it showed before.
TEST_F(ArcadeSampleTest, TheClockShowsNoTimeLeftWhenTheRunEndsForTime) {
  struct Case {
    const char* name;
    bool hintFirst;
  };
  for (const Case& c : {Case{"two wrong clicks", false}, Case{"a hint and a wrong click", true}}) {
    SCOPED_TRACE(c.name);
    RunGame([&](TPlatform*, QMGameManager& game) {
      QMArcadeGame* g = OpenLevel(game, 1);
      ASSERT_NE(g, nullptr);
      // A point of the scene no item covers.
      TPoint bare(-1, -1);
      for (int y = 20; y < 500 && bare.x < 0; y += 20)
        for (int x = 20; x < 780 && bare.x < 0; x += 20) {
          bool onItem = false;
          for (const QMArcadeGame::ItemPtr& item : *g->GetCurrentItems())
            onItem |= item->left <= x && x < item->right && item->top <= y && y < item->bottom;
          if (!onItem) bare = TPoint(x, y);
        }
      ASSERT_GE(bare.x, 0);
      g->SetTimeLeft(2.5f / 60.0f);
      g->SetHintsLeft(1);
      Frames(64);
      ASSERT_EQ(TextOf("arcadetimer"), "00:02");
      if (c.hintFirst) {
        ASSERT_TRUE(Press("hint"));
      } else {
        Wm()->HandleEvent(MakeEvent(kEventLeftDown, bare.x, bare.y));
        Wm()->HandleEvent(MakeEvent(kEventLeftUp, bare.x, bare.y));
        Frames(32);
      }
      ASSERT_FALSE(g->IsRunOver());
      EXPECT_EQ(TextOf("arcadetimer"), "00:02") << "the first costs time once its grace is over";
      Wm()->HandleEvent(MakeEvent(kEventLeftDown, bare.x, bare.y));
      Wm()->HandleEvent(MakeEvent(kEventLeftUp, bare.x, bare.y));
      Frames(32);
      ASSERT_TRUE(g->IsRunOver());
      ASSERT_NE(Find("gameoverwin"), nullptr) << "the game-over screen";
      EXPECT_EQ(TextOf("highscoretext"), "Time is up");
      TModalWindow* run = g->GetModalParent();
      ASSERT_NE(run, nullptr);
      TText* clock = TText::Cast(run->FindChild("arcadetimer", -1));
      ASSERT_NE(clock, nullptr);
      EXPECT_STREQ(clock->GetText().CStr(), "00:00");
    });
  }
}

// The wooden room's three shells are one group of alike copies. Over several fixed seeds each
// level asks for them together under one entry ("3 shells") or not at all: never one shell
// alone as "Shell", which would make its look-alikes wrong clicks. Where the entry is asked for,
// a click on each copy, wherever it lies, counts it off the entry and none costs time.
TEST_F(ArcadeSampleTest, TheWoodenRoomsShellsAreAskedForTogetherAndEveryCopyCounts) {
  RunGame([&](TPlatform* p, QMGameManager& game) {
    QMArcadeGame* g = OpenArcade();
    ASSERT_NE(g, nullptr);
    int withEntry = 0;
    for (uint32_t seed = 1; seed <= 8; ++seed) {
      SCOPED_TRACE("seed " + std::to_string(seed));
      Seed(p, seed);
      game.SetArcadeLevel(1);
      g->StartLevel();
      Frames(2000);
      ASSERT_STREQ(g->GetCurrentScene().CStr(), "_1_1_gameback");
      std::vector<ArcadeSearchItem*> shells;
      for (const QMArcadeGame::ItemPtr& item : *g->GetCurrentItems())
        if (item->groupText == "shells") shells.push_back(item.get());
      ASSERT_EQ(shells.size(), 3u);

      // The list names the shells once at most, and only by their entry.
      int shellSlot = 0;
      for (int slot = 1; slot <= 12; ++slot) {
        std::string label = TextOf(("SearchItem" + std::to_string(slot)).c_str());
        EXPECT_NE(label, "Shell") << "slot " << slot;
        std::transform(label.begin(), label.end(), label.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (label.find("shell") != std::string::npos) {
          EXPECT_EQ(shellSlot, 0) << "a second shell entry in slot " << slot;
          shellSlot = slot;
        }
      }
      if (shellSlot == 0) {
        for (const ArcadeSearchItem* shell : shells)
          EXPECT_EQ(shell->state, kArcadeItemIdle) << shell->name.CStr() << " is not asked for";
        continue;
      }
      ++withEntry;
      const std::string entry = "SearchItem" + std::to_string(shellSlot);
      EXPECT_EQ(TextOf(entry.c_str()), "3 shells");
      EXPECT_EQ(g->GetItemsLeft(), 11 + 3) << "eleven single entries and three copies";

      // Each copy, top shelf, middle shelf and floor alike, counts off the entry.
      const char* after[] = {"2 shells", "1 shell", "1 shell"};
      for (size_t k = 0; k < shells.size(); ++k) {
        ArcadeSearchItem& shell = *shells[k];
        ASSERT_EQ(shell.state, kArcadeCopyInList) << shell.name.CStr();
        ASSERT_EQ(shell.listSlot, shellSlot);
        const float debt = g->GetTimeDebt();
        const int left = g->GetItemsLeft();
        const TPoint at = MiddleOf(g, shell);
        Wm()->HandleEvent(MakeEvent(kEventLeftDown, at.x, at.y));
        Wm()->HandleEvent(MakeEvent(kEventLeftUp, at.x, at.y));
        EXPECT_EQ(shell.state, kArcadeCopyFound) << shell.name.CStr();
        EXPECT_EQ(g->GetItemsLeft(), left - 1) << shell.name.CStr();
        EXPECT_FLOAT_EQ(g->GetTimeDebt(), debt) << shell.name.CStr() << " is no wrong click";
        EXPECT_EQ(TextOf(entry.c_str()), after[k]);
        Frames(100);
      }
      EXPECT_STREQ(g->GetEntryLabel(shellSlot - 1).CStr(), "shells_m1~") << "the entry is done";
    }
    EXPECT_GT(withEntry, 0) << "some seed asks for the shells";
    EXPECT_LT(withEntry, 8) << "and some leaves them out";
  });
}

// A run saved with one of the shells found goes on after the resume with the entry's count and
// the two copies left; the found shell stays off the shelf rather than coming back as a wrong
// click, and with every copy found the entry is done and the level ends.
TEST_F(ArcadeSampleTest, AResumedRunKeepsTheShellsFoundBeforeItWasSaved) {
  RunGame([&](TPlatform* p, QMGameManager& game) {
    QMArcadeGame* g = OpenArcade();
    ASSERT_NE(g, nullptr);
    int shellSlot = 0;
    for (uint32_t seed = 1; seed <= 20 && !shellSlot; ++seed) {
      Seed(p, seed);
      game.SetArcadeLevel(1);
      g->StartLevel();
      Frames(2000);
      for (int slot = 1; slot <= 12; ++slot)
        if (std::string(g->GetEntryLabel(slot - 1).CStr()).rfind("shells_m", 0) == 0)
          shellSlot = slot;
    }
    ASSERT_NE(shellSlot, 0) << "some seed asks for the shells";
    const std::string entry = "SearchItem" + std::to_string(shellSlot);
    auto shell = [&](const char* name) -> ArcadeSearchItem* {
      for (const QMArcadeGame::ItemPtr& item : *g->GetCurrentItems())
        if (item->name == name) return item.get();
      return nullptr;
    };
    auto click = [&](const char* name) {
      const TPoint at = MiddleOf(g, *shell(name));
      Wm()->HandleEvent(MakeEvent(kEventLeftDown, at.x, at.y));
      Wm()->HandleEvent(MakeEvent(kEventLeftUp, at.x, at.y));
      Frames(100);
    };
    click("shell_c");
    Frames(5000);
    ASSERT_EQ(TextOf(entry.c_str()), "2 shells");
    const int left = g->GetItemsLeft();

    Wm()->HandleEvent(MakeEvent(kEventKeyDown, 0, 0, 27));
    Wm()->HandleEvent(MakeEvent(kEventChar, 0, 0, 27));
    Frames(32);
    ASSERT_TRUE(Press("savequit"));
    ASSERT_TRUE(Press("arcade"));
    g = Game();
    ASSERT_NE(g, nullptr);
    Frames(2000);
    EXPECT_EQ(TextOf(entry.c_str()), "2 shells");
    EXPECT_EQ(g->GetItemsLeft(), left);
    EXPECT_EQ(shell("shell_c")->state, kArcadeCopyFound) << "found before the save";
    // Not drawn: the scene's sprites hold the two copies left and not the found one.
    int drawn = 0;
    for (const QMArcadeGame::ItemPtr& item : *g->GetCurrentItems())
      if (item->groupText == "shells")
        drawn += item->state == kArcadeCopyInList || item->state == kArcadeItemIdle ? 1 : 0;
    EXPECT_EQ(drawn, 2);
    const float debt = g->GetTimeDebt();
    click("shell_c");
    EXPECT_FLOAT_EQ(g->GetTimeDebt(), debt + 30.0f) << "bare scene where the found shell lay";
    Frames(1000);

    // A hint between two finds leaves the count to the finds.
    g->ShowArcadeHint();
    click("shell_a");
    EXPECT_EQ(TextOf(entry.c_str()), "1 shell");
    click("shell_b");
    EXPECT_STREQ(g->GetEntryLabel(shellSlot - 1).CStr(), "shells_m1~");
    EXPECT_EQ(g->GetItemsLeft(), left - 2);
  });
}

// A run saved before look-alike copies were asked for together may list single shells as
// "Shell". Resumed, each such entry is answered by any of the shells: none of them costs time,
// and a save after a find names the shell found.
TEST_F(ArcadeSampleTest, ARunSavedWithSingleShellEntriesTakesAnyShellForThem) {
  RunGame([&](TPlatform*, QMGameManager& game) {
    ASSERT_TRUE(Wm()->RunScriptFile(Wm()->GetRoot(), "scripts/menu.lua"));
    Frames(48);
    const char* stored[] = {"apple", "ball",    "bell", "book", "cup",     "key",
                            "lamp",  "shell_a", "moon", "ring", "shell_c", "star"};
    for (int i = 0; i < 12; ++i) game.SetSearchItem(i, stored[i]);
    game.SetSearchItem(13, "");
    game.SetSearchItem(14, "Saved Game");
    game.SetArcadeLevel(1);
    game.SetArcadeTime(20.0f);
    ASSERT_TRUE(Press("arcade"));
    QMArcadeGame* g = Game();
    ASSERT_NE(g, nullptr);
    Frames(2000);
    ASSERT_EQ(g->GetItemsLeft(), 12);
    EXPECT_EQ(TextOf("SearchItem8"), "Shell");
    EXPECT_EQ(TextOf("SearchItem11"), "Shell");
    // The middle shelf's shell (shell_a) last, after both entries have taken a shell.
    for (const char* name : {"shell_b", "shell_c", "shell_a"}) {
      ArcadeSearchItem* shell = nullptr;
      for (const QMArcadeGame::ItemPtr& item : *g->GetCurrentItems())
        if (item->name == name) shell = item.get();
      ASSERT_NE(shell, nullptr);
      const int left = g->GetItemsLeft();
      const float debt = g->GetTimeDebt();
      const TPoint at = MiddleOf(g, *shell);
      Wm()->HandleEvent(MakeEvent(kEventLeftDown, at.x, at.y));
      Wm()->HandleEvent(MakeEvent(kEventLeftUp, at.x, at.y));
      if (std::string(name) == "shell_a") {
        // Both entries are done: the third shell is asked for by none.
        EXPECT_FLOAT_EQ(g->GetTimeDebt(), debt + 30.0f);
        EXPECT_EQ(g->GetItemsLeft(), left);
      } else {
        EXPECT_FLOAT_EQ(g->GetTimeDebt(), debt) << name << " is no wrong click";
        EXPECT_EQ(shell->state, kArcadeItemFound) << name;
        EXPECT_EQ(g->GetItemsLeft(), left - 1) << name;
        EXPECT_EQ(std::string(g->GetEntryLabel(shell->listSlot - 1).CStr()),
                  std::string(name) + "~");
      }
      Frames(1000);
    }
  });
}

// The shells' entry flashes red as each copy is found and yellow when a hint points at it. A flash
// that starts while another is under way still ends in the list's colour: two shells found in
// quick succession, or a hint just after a find, leave the entry green rather than tinted.
TEST_F(ArcadeSampleTest, TheShellsEntryEndsInTheListsColourAfterFlashesThatMeet) {
  RunGame([&](TPlatform*, QMGameManager& game) {
    QMArcadeGame* g = OpenArcade();
    ASSERT_NE(g, nullptr);
    double next = 0.0;
    g->SetRealSource([&next] { return next; });
    const TColor listColour(0.43f, 1.0f, 0.67f, 1.0f);
    for (const bool withHint : {false, true}) {
      SCOPED_TRACE(withHint ? "a hint after a find" : "two finds");
      next = 0.0;  // every group is asked for
      game.SetArcadeLevel(1);
      g->StartLevel();
      Frames(2000);
      ASSERT_EQ(g->GetEntryLabel(0), str("shells_m3"));
      TText* entry = TText::Cast(Find("SearchItem1"));
      ASSERT_NE(entry, nullptr);
      auto click = [&](const char* name) {
        for (const QMArcadeGame::ItemPtr& item : *g->GetCurrentItems())
          if (item->name == name) {
            const TPoint at = MiddleOf(g, *item);
            Wm()->HandleEvent(MakeEvent(kEventLeftDown, at.x, at.y));
            Wm()->HandleEvent(MakeEvent(kEventLeftUp, at.x, at.y));
          }
      };
      click("shell_a");
      Frames(600);
      if (withHint) {
        // The hint's pick: the first copy still open among the entries to find.
        int position = 0;
        for (const QMArcadeGame::ItemPtr& item : *g->GetCurrentItems()) {
          if (!item->InList()) continue;
          ++position;
          if (item->groupText == "shells") break;
        }
        next = (position + 0.5) / (g->GetItemsLeft() + 1);
        g->SetHintsLeft(1);
        g->ShowArcadeHint();
        ASSERT_TRUE(g->HasHintSprite());
        ASSERT_EQ((*g->GetCurrentItems())[g->GetItemCursor()]->groupText, str("shells"));
      } else {
        click("shell_b");
      }
      Frames(7000);
      EXPECT_EQ(std::string(entry->GetText().CStr()), withHint ? "2 shells" : "1 shell");
      const TColor c = entry->GetColor();
      EXPECT_NEAR(c.r, listColour.r, 0.01f);
      EXPECT_NEAR(c.g, listColour.g, 0.01f);
      EXPECT_NEAR(c.b, listColour.b, 0.01f);
      EXPECT_NEAR(c.a, listColour.a, 0.01f);
    }
  });
}

}  // namespace
