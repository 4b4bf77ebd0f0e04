// The sample game's local high-score tables as a player fills them: each mode's score goes to
// its own mode's table, whatever table the arcade screen or the high-score screen's mode arrows
// left current; a player who has not played a mode has no row in its table, and a run played
// before any player is chosen makes no row at all. And a saved arcade run whose stored level or
// score no run can reach: an impossible level starts a new run, a score stays within what it
// can hold.
#include "e2e/PlayThrough.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "anim/KAnimProperties.h"
#include "game/scenes/QMArcadeGame.h"
#include "game/scenes/QMMagnifyGlass.h"
#include "game/scenes/QMSearch.h"
#include "game/shell/THiscore.h"
#include "render/TSprite.h"
#include "support/SampleHarbour.h"
#include "window/TText.h"

namespace {

constexpr int kEscape = 27;
constexpr int kStory = 0;
constexpr int kArcade = 1;

using Rows = std::vector<std::pair<std::string, int32_t>>;

class ScoreTablesTest : public PlayThrough {
protected:
  // The rows of a mode's local table, names and scores; the current mode is left as it was.
  static Rows TableRows(QMGameManager& game, int mode) {
    const int current = game.GetCurrentGameMode();
    game.SetCurrentGameMode(mode);
    Rows rows;
    for (int32_t row = 0; row < game.GetHiscores().GetScoreCount(true); ++row) {
      int32_t rank = 0, score = 0;
      char name[64] = {};
      bool anonymous = false;
      if (game.GetHiscores().GetScore(true, row, &rank, name, sizeof name, &anonymous, &score,
                                      nullptr, 0))
        rows.emplace_back(name, score);
    }
    game.SetCurrentGameMode(current);
    return rows;
  }
  static std::string Show(const Rows& rows) {
    std::string out;
    for (const auto& [name, score] : rows) out += " \"" + name + "\" " + std::to_string(score);
    return out;
  }
  // The player's score in a mode's table; -1 without a row.
  static int32_t ScoreOf(QMGameManager& game, int mode, const std::string& player) {
    for (const auto& [name, score] : TableRows(game, mode))
      if (name == player) return score;
    return -1;
  }

  // Clicks the middle of the first object still to find and waits until its points are in the
  // score.
  static void FindAnObject(TPlatform* p, QMArcadeGame& arcade) {
    for (const QMArcadeGame::ItemPtr& item : *arcade.GetCurrentItems()) {
      if (item->state != kArcadeItemInList || item->RectUnset() || item->RectMissing()) continue;
      Click(p, (item->left + item->right) / 2, (item->top + item->bottom) / 2);
      Tick(p, 2);
      EXPECT_NE(item->state, kArcadeItemInList) << item->name.CStr();
      EXPECT_TRUE(Until(
          p, [&] { return arcade.GetPendingScore() == 0; }, 12000));
      return;
    }
    ADD_FAILURE() << "no object to find in " << arcade.GetCurrentScene().CStr();
  }
  // Clicks the middle of the first object still to find, one after another, until the level is
  // cleared or forty clicks are spent.
  static void ClickObjectsUntilTheLevelIsDone(TPlatform* p, QMArcadeGame& arcade) {
    for (int i = 0; i < 40 && !arcade.IsLevelDone(); ++i) {
      for (const QMArcadeGame::ItemPtr& item : *arcade.GetCurrentItems()) {
        if (item->state != kArcadeItemInList || item->RectUnset() || item->RectMissing()) continue;
        Click(p, (item->left + item->right) / 2, (item->top + item->bottom) / 2);
        Tick(p, 4);
        break;
      }
    }
  }
  // Escape, then the pause panel's "Save and quit": the run is stored and the menu is back.
  static void SaveAndQuit(TPlatform* p) {
    Send(p, kEventKeyDown, 0, 0, kEscape);
    Send(p, kEventChar, 0, 0, kEscape);
    Send(p, kEventKeyUp, 0, 0, kEscape);
    ASSERT_TRUE(Until(p, [] { return Shown("savequit"); })) << "the pause panel\n" << Log();
    ClickOn(p, "savequit");
    ASSERT_TRUE(Until(p, [] { return AtMenu() && Arcade() == nullptr; })) << Log();
    Tick(p, 4);
  }

  // The story's first level, the harbour, cleared: each object is clicked at its middle after
  // the scene has scrolled to the end it stands in.
  static void ClearTheHarbour(TPlatform* p) {
    ASSERT_TRUE(Until(p, [] { return Scene() != nullptr; })) << Log();
    Watch(p, 1120);  // the scene takes clicks a second after it starts
    for (const sample::HiddenObject& o : sample::kHarbour) ClickHarbourObject(p, o);
  }
};

TEST_F(ScoreTablesTest, EachModesScoreGoesToItsOwnTableAndOnlyForAPlayerWhoPlayedIt) {
  Play([&](TPlatform* p, QMGameManager& game) {
    // A fresh installation: the player goes back from the chooser without making a player and
    // plays an arcade run, finds an object and saves the run.
    ASSERT_TRUE(Until(
        p, [] { return Find<TChoosePlayer>("chooser") != nullptr; }, 9000))
        << Log();
    Tick(p, 4);
    ClickOn(p, "back");
    ASSERT_TRUE(Until(p, AtMenu)) << Log();
    ASSERT_EQ(game.GetCurrentUser(), -1);
    QMArcadeGame* arcade = OpenArcade(p);
    ASSERT_NE(arcade, nullptr) << Log();
    FindAnObject(p, *arcade);
    EXPECT_GT(arcade->GetScore(), 0);
    SaveAndQuit(p);
    EXPECT_EQ(game.GetCurrentGameMode(), kStory) << "leaving the arcade gives the mode back";
    EXPECT_TRUE(TableRows(game, kArcade).empty())
        << "no row without a player:" << Show(TableRows(game, kArcade));
    EXPECT_TRUE(Logged("Scores: no player is chosen")) << Log();

    // The high-score screen's arrow shows the arcade's table; the screen is closed again.
    ClickOn(p, "hiscores");
    ASSERT_TRUE(Until(p, [] { return Find<THiscore>("hiscores") != nullptr; })) << Log();
    ClickOn(p, "gamemoderight");
    Tick(p, 2);
    EXPECT_EQ(game.GetCurrentGameMode(), kArcade);
    ClickOn(p, "back");
    ASSERT_TRUE(Until(p, [] { return AtMenu() && Find<THiscore>("hiscores") == nullptr; }));
    Tick(p, 4);
    EXPECT_EQ(game.GetCurrentGameMode(), kStory) << "closing the screen gives the mode back";

    // A new player, made after both screens were open, has played neither mode and has no row
    // in either table; Play starts the story, and its first level cleared is the player's row
    // in the story's table and makes none in the arcade's.
    ClickOn(p, "play");
    ASSERT_TRUE(Until(p, [] { return Find<TChoosePlayer>("chooser") != nullptr; })) << Log();
    Tick(p, 4);
    // Typed at once: the chooser opens with its name field focused.
    Type(p, "Robin");
    Tick(p, 2);
    ClickOn(p, "create");
    ASSERT_EQ(game.GetNumUsers(), 1) << Log();
    ClickOn(p, "pick");
    ASSERT_TRUE(Until(p, [] { return Find<TChoosePlayer>("chooser") == nullptr; })) << Log();
    ASSERT_EQ(std::string(game.GetCurrentUserName().CStr()), "Robin");
    EXPECT_EQ(ScoreOf(game, kArcade, "Robin"), -1) << Show(TableRows(game, kArcade));
    EXPECT_EQ(ScoreOf(game, kStory, "Robin"), -1) << Show(TableRows(game, kStory));
    ClearTheHarbour(p);
    ASSERT_TRUE(Until(
        p, [&] { return game.GetStoryScore() > 0; }, 12000))
        << "the level is cleared\n"
        << Log();
    const int32_t story = game.GetStoryScore();
    EXPECT_EQ(ScoreOf(game, kStory, "Robin"), story) << Show(TableRows(game, kStory));
    EXPECT_EQ(ScoreOf(game, kArcade, "Robin"), -1) << Show(TableRows(game, kArcade));
  });

  // Next run: an arcade run's score is the player's row in the arcade's table, and the story's
  // row stays as it was.
  Play([&](TPlatform* p, QMGameManager& game) {
    ASSERT_TRUE(SkipIntro(p)) << Log();
    const int32_t story = ScoreOf(game, kStory, "Robin");
    EXPECT_GT(story, 0);
    QMArcadeGame* arcade = OpenArcade(p);
    ASSERT_NE(arcade, nullptr) << Log();
    FindAnObject(p, *arcade);
    const int32_t score = arcade->GetScore();
    SaveAndQuit(p);
    EXPECT_EQ(ScoreOf(game, kArcade, "Robin"), score) << Show(TableRows(game, kArcade));
    EXPECT_EQ(ScoreOf(game, kStory, "Robin"), story) << Show(TableRows(game, kStory));
    EXPECT_EQ(TableRows(game, kArcade).size(), 1u) << Show(TableRows(game, kArcade));
  });
}

TEST_F(ScoreTablesTest, ASavedArcadeRunIsResumedOnlyWithALevelAndScoreARunCanHave) {
  Play([&](TPlatform* p, QMGameManager& game) {
    const int robin = FirstPlayer(p, game, "Robin");
    QMArcadeGame* arcade = OpenArcade(p);
    ASSERT_NE(arcade, nullptr) << Log();
    FindAnObject(p, *arcade);
    SaveAndQuit(p);

    // The stored run as a changed or damaged file may hold it; the clock stands at 5 minutes.
    struct Stored {
      int32_t level, score;
      bool resumed;  // false: a new run starts at level 1 with no points and the full clock
      int32_t shownScore;
    };
    // The runs that resume come first: the log line of a new run is looked for in the whole log.
    const Stored cases[] = {
        {1, 700, true, 700},         {1, -50, true, 0},    {1, INT32_MAX, true, INT32_MAX},
        {INT32_MAX, 5000, false, 0}, {0, 5000, false, 0},  {-3, 5000, false, 0},
        {INT32_MIN, 5000, false, 0}, {37, 5000, false, 0},
    };
    for (const Stored& c : cases) {
      SCOPED_TRACE("level " + std::to_string(c.level) + ", score " + std::to_string(c.score));
      game.SetArcadeLevel(c.level);
      game.GetPrefs().SetInt("arcadeScore", c.score, robin, true);
      game.SetArcadeTime(5.0f);
      game.SetSearchItem(14, "Saved Game");
      arcade = OpenArcade(p);
      ASSERT_NE(arcade, nullptr) << Log();
      EXPECT_FALSE(arcade->IsRunOver()) << "no run is won or lost for nothing";
      EXPECT_EQ(arcade->GetLevel(), 1);
      EXPECT_EQ(arcade->GetScore(), c.shownScore);
      EXPECT_NEAR(arcade->GetTimeLeft(), c.resumed ? 5.0f : 24.0f, 0.1f);
      EXPECT_EQ(Logged("no level of the run"), !c.resumed) << Log();
      SaveAndQuit(p);
    }

    // A score at the most an int holds takes a find's points without passing it.
    game.GetPrefs().SetInt("arcadeScore", INT32_MAX - 100, robin, true);
    game.SetSearchItem(14, "Saved Game");
    arcade = OpenArcade(p);
    ASSERT_NE(arcade, nullptr) << Log();
    ASSERT_EQ(arcade->GetScore(), INT32_MAX - 100);
    FindAnObject(p, *arcade);
    EXPECT_EQ(arcade->GetScore(), INT32_MAX);
    SaveAndQuit(p);
    EXPECT_EQ(game.GetArcadeScore(), INT32_MAX);
  });
}

// The pause opened while a level's last find is being counted saves the run one level on, with
// every entry found: a run saved so on its last level resumes to its win and keeps its score;
// one with an entry still to find at that level is none a run can save, and starts anew.
TEST_F(ScoreTablesTest, ARunSavedAsItsLastLevelWasClearedResumesToItsWin) {
  Play([&](TPlatform* p, QMGameManager& game) {
    FirstPlayer(p, game, "Robin");
    QMArcadeGame* arcade = OpenArcade(p);
    ASSERT_NE(arcade, nullptr) << Log();
    ClickObjectsUntilTheLevelIsDone(p, *arcade);
    ASSERT_TRUE(arcade->IsLevelDone()) << Log();
    SaveAndQuit(p);
    ASSERT_EQ(game.GetArcadeLevel(), 2);
    const int32_t score = game.GetArcadeScore();
    ASSERT_GT(score, 0);

    // As the same save made on the last level.
    game.SetArcadeLevel(QMArcadeGame::kLastLevel + 1);
    arcade = OpenArcade(p);
    ASSERT_NE(arcade, nullptr) << Log();
    ASSERT_TRUE(Until(p, [] { return Shown("gameoverwin"); })) << Log();
    EXPECT_TRUE(arcade->IsRunOver());
    EXPECT_EQ(arcade->GetScore(), score);
    EXPECT_EQ(ScoreOf(game, kArcade, "Robin"), score);
    EXPECT_FALSE(Logged("no level of the run")) << Log();
  });
}

// A find's list entry flashes for three seconds before it is struck out; a level cleared
// quickly starts the next one sooner. The pause button pressed as the cleared scene fades to
// black has the pointer's moves until Resume. The next scene, the magnifier scene, starts with
// nothing of the last: every list entry to find and un-struck, no found picture of the last
// scene, and the glass with its crosshair under the pointer that pressed Resume rather than where
// the last scene's last find was.
TEST_F(ScoreTablesTest, TheNextArcadeSceneKeepsNothingOfTheLastAfterAQuickClearAndAPause) {
  Play([&](TPlatform* p, QMGameManager& game) {
    FirstPlayer(p, game, "Robin");
    QMArcadeGame* arcade = OpenArcade(p);
    ASSERT_NE(arcade, nullptr) << Log();
    // Frames of 16 ms: the fades step once a frame.
    auto frames = [p](const std::function<bool()>& done, int most) {
      for (int i = 0; i < most && !done(); ++i) Tick(p, 1);
      return done();
    };
    ClickObjectsUntilTheLevelIsDone(p, *arcade);
    ASSERT_TRUE(arcade->IsLevelDone()) << Log();
    const TPoint lastFind = arcade->GetLastPointer();

    // Paused as the scene fades to black (fade state 0), resumed a second later. The fade
    // starts when the all-found sound ends, which the sound thread finds looking at the clock
    // every 50 ms of real time: each frame gives it a moment, within a bound of many seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (arcade->GetFadeState() != 0 && std::chrono::steady_clock::now() < deadline) {
      Tick(p, 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(arcade->GetFadeState(), 0) << Log();
    Tick(p, 5);
    ClickOn(p, "pause");
    ASSERT_TRUE(Until(p, [] { return Shown("resume"); })) << "the pause panel\n" << Log();
    Watch(p, 1000);
    const TPoint resume = Centre("resume");
    ASSERT_NE(resume, lastFind);
    ClickOn(p, "resume");
    // Early in the next scene's fade from black the frame is dark all over, the glass with it.
    HidePointer(p);
    ASSERT_TRUE(frames(
        [&] {
          return arcade->GetLevel() == 2 && arcade->GetFadeState() == 2 &&
                 arcade->GetFadeAlpha() < 0.85f;
        },
        600))
        << Log();
    Tick(p, 1);
    {
      const float shown = 1.0f - arcade->GetFadeAlpha() + 0.03f;
      const platform::display::Image frame = Frame();
      ASSERT_EQ(frame.width, 800);
      int brightest = 0;
      for (int y = resume.y - 40; y <= resume.y + 40; ++y)
        for (int x = resume.x - 40; x <= resume.x + 40; ++x)
          for (int shift = 0; shift < 24; shift += 8)
            brightest = std::max(brightest, int((frame.At(x, y) >> shift) & 0xFF));
      EXPECT_LE(brightest, int(255 * shown)) << "the glass is drawn over the fade";
    }
    ASSERT_TRUE(frames(
        [&] {
          return arcade->GetLevel() == 2 && !arcade->IsLevelDone() && arcade->GetFadeState() == 3;
        },
        600))
        << Log();
    // Past the three seconds of every flash the last scene's finds began.
    Watch(p, 3500);

    ASSERT_STREQ(arcade->GetCurrentScene().CStr(), "_2_1_gameback");
    EXPECT_EQ(arcade->GetItemsLeft(), 12);
    for (int slot = 1; slot <= QMArcadeGame::kSlots; ++slot) {
      const std::string name = "SearchItem" + std::to_string(slot);
      auto* text = Find<TText>(name.c_str());
      ASSERT_NE(text, nullptr) << name;
      EXPECT_TRUE(text->GetChildren().empty())
          << name << " " << text->GetText().CStr() << " is struck out";
      EXPECT_EQ(std::string(arcade->GetEntryLabel(slot - 1).CStr()).find('~'), std::string::npos)
          << name;
    }
    EXPECT_TRUE(arcade->GetItemLayer().GetChildren().empty()) << "a found picture stays";
    auto* glass = dynamic_cast<QMMagnifyGlass*>(arcade->GetSearchTool());
    ASSERT_NE(glass, nullptr) << "the magnifier scene's glass";
    const TMat3& at = glass->GetLensSprite()->GetDrawState().transform;
    EXPECT_EQ(TPoint(static_cast<int>(at.m[2].x), static_cast<int>(at.m[2].y)), resume)
        << "the glass stands under the pointer, not at the last find " << lastFind.x << ","
        << lastFind.y;
    EXPECT_FALSE(glass->IsNormalCursor()) << "the crosshair over the scene";
  });
}

}  // namespace
