// An arcade run of the sample game played to its game-over screen, and the score it made sent
// to a loopback score server as a player sends it: a new player finds an object, saves the run
// from the pause panel and quits; back in the next run with a few seconds left on the saved
// clock, lets time run out, opens the high scores from the game-over screen and submits. Other
// runs leave the high scores for the game-over screen again, with the pointer the engine draws.
// The score server and the score transfers run on threads of their own.
#include "e2e/PlayThrough.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "assets/StringCipher.h"
#include "core/TSettings.h"
#include "game/scenes/QMArcadeGame.h"
#include "game/shell/THiscore.h"
#include "render/TTexture.h"
#include "support/Golden.h"
#include "window/TText.h"

namespace {

constexpr int kEscape = 27;

class ArcadeScoreTest : public PlayThrough {
protected:
  // Clicks the middle of the first object still to find, where the list's entry stands in the
  // scene; answers its name.
  static std::string FindAnObject(TPlatform* p, QMArcadeGame& arcade) {
    for (const QMArcadeGame::ItemPtr& item : *arcade.GetCurrentItems()) {
      if (item->state != kArcadeItemInList || item->RectUnset() || item->RectMissing()) continue;
      const int x = (item->left + item->right) / 2, y = (item->top + item->bottom) / 2;
      Click(p, x, y);
      Tick(p, 2);
      EXPECT_NE(item->state, kArcadeItemInList) << item->name.CStr() << " at " << x << ", " << y;
      return item->name.CStr();
    }
    std::string states;
    for (const QMArcadeGame::ItemPtr& item : *arcade.GetCurrentItems())
      states += " " + std::to_string(item->state) + (item->RectUnset() ? "u" : "");
    ADD_FAILURE() << "no object to find in " << arcade.GetCurrentScene().CStr() << states;
    return {};
  }

  // The value of a request's query parameter, decoded.
  static std::string Param(const std::string& target, const std::string& name) {
    size_t at = target.find("&" + name + "=");
    if (at == std::string::npos) return {};
    at += name.size() + 2;
    const std::string coded = target.substr(at, target.find('&', at) - at);
    std::string out;
    for (size_t i = 0; i < coded.size(); ++i) {
      if (coded[i] == '%' && i + 2 < coded.size()) {
        out += static_cast<char>(std::stoi(coded.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        out += coded[i];
      }
    }
    return out;
  }
  // A document sent to the score server, read back with the game's key.
  static std::string Decipher(const std::string& key, const std::string& text) {
    StringCipher cipher(key.c_str());
    const int n = cipher.Decipher(text.c_str(), static_cast<int>(text.size()), nullptr, 0, true);
    std::vector<char> plain(static_cast<size_t>(std::max(n, 1)));
    cipher.Decipher(text.c_str(), static_cast<int>(text.size()), plain.data(), n, true);
    return std::string(plain.data(), static_cast<size_t>(std::max(n, 0)));
  }

  // Robin's score in the arcade's local table; -1 when there is none.
  static int32_t ArcadeTableScore(QMGameManager& game) {
    game.SetCurrentGameMode(1);
    for (int32_t row = 0; row < game.GetHiscores().GetScoreCount(true); ++row) {
      int32_t rank = 0, score = 0;
      char name[64] = {};
      bool anonymous = false;
      if (game.GetHiscores().GetScore(true, row, &rank, name, sizeof name, &anonymous, &score,
                                      nullptr, 0) &&
          std::string(name) == "Robin")
        return score;
    }
    return -1;
  }

  // A new player's arcade run played to its game-over screen with a score to send: an object
  // found and scored, then the clock set to a few seconds, which run out.
  static QMArcadeGame* PlayToGameOver(TPlatform* p, QMGameManager& game) {
    FirstPlayer(p, game, "Robin");
    QMArcadeGame* arcade = OpenArcade(p);
    if (!arcade || FindAnObject(p, *arcade).empty()) return nullptr;
    if (!Until(
            p, [&] { return arcade->GetPendingScore() == 0; }, 12000))
      return nullptr;
    arcade->SetTimeLeft(3.0f / 60.0f);
    for (int steps = 0; steps < 30 && !arcade->IsRunOver(); ++steps) Tick(p, 1, 1000);
    if (!Until(p, [] { return Shown("gameoverwin"); })) return nullptr;
    Watch(p, 480);
    return arcade;
  }

  // The pointer as the player moves it: through the window, so that the engine draws it where
  // the mouse is.
  static void MovePointer(TPlatform* p, int x, int y) {
    HeadlessWindow(p)->PostMessage(platform::window::MakeMessage(
        platform::window::WM_MOUSEMOVE, 0, platform::window::MakeLParam(x, y)));
    Tick(p, 2);
  }
  static void ClickPointer(TPlatform* p, const char* name) {
    const TPoint c = Centre(name);
    MovePointer(p, c.x, c.y);
    for (uint32_t message : {platform::window::WM_LBUTTONDOWN, platform::window::WM_LBUTTONUP})
      HeadlessWindow(p)->PostMessage(platform::window::MakeMessage(
          message, message == platform::window::WM_LBUTTONDOWN ? 1 : 0,
          platform::window::MakeLParam(c.x, c.y)));
    Tick(p, 2);
  }
  // How many pixels of two frames of one size differ by more than a rounding step.
  static int Differing(const platform::display::Image& a, const platform::display::Image& b) {
    if (a.width != b.width || a.height != b.height) return -1;
    int n = 0;
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x) {
        const uint32_t u = a.At(x, y), v = b.At(x, y);
        for (int shift : {0, 8, 16})
          if (std::abs(int((u >> shift) & 0xFF) - int((v >> shift) & 0xFF)) > 2) {
            ++n;
            break;
          }
      }
    return n;
  }
};

TEST_F(ArcadeScoreTest, ARunsScoreGoesFromTheGameOverScreenToHiscoreDatAndTheScoreServer) {
  int robin = -1;
  int32_t saved = 0;
  std::string key;  // the game's key, which enciphers what goes to the score server

  // First run: a new player starts an arcade run, finds an object and saves the run from the
  // pause panel.
  Play([&](TPlatform* p, QMGameManager& game) {
    robin = FirstPlayer(p, game, "Robin");
    ASSERT_EQ(std::string(game.GetUserName(robin).CStr()), "Robin");
    ASSERT_TRUE(AtMenu()) << Log();

    QMArcadeGame* arcade = OpenArcade(p);
    ASSERT_NE(arcade, nullptr) << Log();
    EXPECT_EQ(game.GetCurrentGameMode(), 1);
    EXPECT_EQ(arcade->GetScore(), 0);
    ASSERT_FALSE(FindAnObject(p, *arcade).empty());
    // The find's points count up into the score, some each frame.
    EXPECT_TRUE(Until(
        p, [&] { return arcade->GetPendingScore() == 0; }, 12000));
    saved = arcade->GetScore();
    EXPECT_GT(saved, 0) << "the find scores";

    Send(p, kEventKeyDown, 0, 0, kEscape);
    Send(p, kEventChar, 0, 0, kEscape);
    ASSERT_TRUE(Until(p, [] { return Shown("savequit"); })) << "the pause panel\n" << Log();
    ClickOn(p, "savequit");
    ASSERT_TRUE(Until(p, AtMenu)) << Log();
    EXPECT_EQ(game.GetArcadeScore(), saved);
    QuitFromMenu(p);
  });

  // Second run: the saved run resumes with a few seconds left on its clock (the saved run's
  // time shortened, so the clock runs out after a few whole-second steps); the game-over screen
  // shows the score, and its high-score button leads to the table the score is sent from.
  Play([&](TPlatform* p, QMGameManager& game) {
    ASSERT_TRUE(SkipIntro(p)) << Log();
    key = GetConfig(kConfigEncryptionKey).CStr();
    EXPECT_EQ(game.GetCurrentUser(), robin);
    ASSERT_STREQ(game.GetSearchItem(14).CStr(), "Saved Game") << "the run is saved";
    game.SetArcadeTime(4.0f / 60.0f);

    QMArcadeGame* arcade = OpenArcade(p);
    ASSERT_NE(arcade, nullptr) << Log();
    EXPECT_EQ(arcade->GetScore(), saved) << "the saved run resumes";
    int steps = 0;
    for (; steps < 30 && !arcade->IsRunOver(); ++steps) Tick(p, 1, 1000);
    ASSERT_TRUE(arcade->IsRunOver()) << Log();
    EXPECT_LE(steps, 4) << "time runs out";
    ASSERT_TRUE(Until(p, [] { return Shown("gameoverwin"); })) << Log();
    Watch(p, 480);
    EXPECT_TRUE(golden::MatchesGolden(Frame(), "e2e/gameover.png", 2));
    ASSERT_TRUE(Shown("highscorebutton")) << "the score beats the player's best";
    ClickOn(p, "highscorebutton");
    ASSERT_TRUE(Until(p, [] { return Find<THiscore>("hiscores") != nullptr; })) << Log();
    ASSERT_TRUE(Shown("submit"));
    ClickOn(p, "submit");
    ASSERT_TRUE(Until(p, [] { return Shown("submittoserver"); })) << Log();
    EXPECT_EQ(Global("gNameEdit"), "Robin");
    ClickOn(p, "submittoserver");
    ASSERT_TRUE(UntilAnswered(p, [] { return Find<THiscore>("hiscores") != nullptr; })) << Log();
    EXPECT_FALSE(Shown("submiterror"));
    ClickOn(p, "back");
    ASSERT_TRUE(Until(p, [] { return Shown("continue"); })) << "the game-over screen\n" << Log();
    ClickOn(p, "continue");
    ASSERT_TRUE(Until(p, AtMenu)) << Log();
    EXPECT_EQ(Arcade(), nullptr);
    QuitFromMenu(p);
  });

  std::string submitted;
  for (const auto& request : mServer->Requests())
    if (request.target.find("action=submit") != std::string::npos)
      submitted = Decipher(key, Param(request.target, "score"));
  EXPECT_NE(submitted.find("score=\"" + std::to_string(saved) + "\""), std::string::npos)
      << "the run's score reached the server: " << submitted;
  EXPECT_FALSE(Logged("rror")) << Log();
  EXPECT_TRUE(std::filesystem::exists(DataFolder() + "hiscore.dat"));

  // Third run: the score is kept in the arcade's table of "hiscore.dat", and no run is saved.
  Play([&](TPlatform* p, QMGameManager& game) {
    ASSERT_TRUE(SkipIntro(p)) << Log();
    EXPECT_EQ(game.GetCurrentUser(), robin);
    EXPECT_STREQ(game.GetSearchItem(14).CStr(), "");
    EXPECT_EQ(ArcadeTableScore(game), saved);
  });
}

// High scores opened from the game-over screen and left with Back: the panel stands over the
// arcade scene again, as before, and the one pointer is where the mouse is; nothing of the high
// scores (their title, table or pointer) is left behind it.
TEST_F(ArcadeScoreTest, BackFromHighScoresShowsTheGameOverPanelOverTheSceneWithOnePointer) {
  Play([&](TPlatform* p, QMGameManager& game) {
    // The runs hide the pointer; this one shows the game's arrow, which the engine draws.
    p->SetCursorVisible(true);
    p->SetCursor(TTexture::Get("cursor/cursor"), 0, 0, false);
    ASSERT_NE(PlayToGameOver(p, game), nullptr) << Log();
    MovePointer(p, 700, 80);
    Watch(p, 480);
    const platform::display::Image before = Frame();

    ClickPointer(p, "highscorebutton");
    ASSERT_TRUE(Until(p, [] { return Find<THiscore>("hiscores") != nullptr; })) << Log();
    // The pointer rests on the title, far from every button of both screens.
    MovePointer(p, 400, 40);
    Watch(p, 480);
    const platform::display::Image hiscores = Frame();
    ASSERT_GT(Differing(before, hiscores), 100000) << "the high scores fill the screen";

    ClickPointer(p, "back");
    ASSERT_TRUE(Until(p, [] { return Shown("continue"); })) << "the game-over screen\n" << Log();
    MovePointer(p, 700, 80);
    Watch(p, 480);
    const platform::display::Image after = Frame();
    EXPECT_EQ(Differing(before, after), 0) << "the scene under the panel, the pointer at the mouse";
    EXPECT_TRUE(TDxDisplayHandler::Instance()->GetContext()->IsCursorDrawn())
        << "the engine draws the pointer";
    ClickPointer(p, "continue");
    ASSERT_TRUE(Until(p, AtMenu)) << Log();
    QuitFromMenu(p);
  });
}

// A score the server takes, then a reply to the request for its tables that is no score
// document: the high scores say that the score was sent and the tables could not be read, and
// the log keeps the start of each unreadable reply, bounded and printable.
TEST_F(ArcadeScoreTest, ASentScoreWhoseTablesCannotBeReadIsShownAsSentAndTheReplyIsLogged) {
  // The tables asked for after the submission come back as bytes no document is made of; asked
  // for again, as a document of the server's kind with no tables in it.
  const std::string head = "\x01\x7f<html>%s%n\\ not a score list ";
  const std::string garbage = head + std::string(400, 'z');
  auto tablesAsked = std::make_shared<std::atomic<int>>(0);
  mServer = std::make_unique<LoopbackHttpServer>([=](const LoopbackHttpServer::Request& r) {
    LoopbackHttpServer::Reply reply;
    reply.body = "<hiscore><score/></hiscore>";
    if (r.target.find("action=tables") != std::string::npos && (*tablesAsked)++ == 0)
      reply.body = garbage;
    return reply;
  });
  std::ofstream(mWork + "/hiscoreserver.txt") << mServer->Url("/go/hiscore") << "\n";

  Play([&](TPlatform* p, QMGameManager& game) {
    ASSERT_NE(PlayToGameOver(p, game), nullptr) << Log();
    ClickOn(p, "highscorebutton");
    ASSERT_TRUE(Until(p, [] { return Find<THiscore>("hiscores") != nullptr; })) << Log();
    ClickOn(p, "submit");
    ASSERT_TRUE(Until(p, [] { return Shown("submittoserver"); })) << Log();
    ClickOn(p, "submittoserver");
    const auto failed = [] {
      THiscore* h = Find<THiscore>("hiscores");
      return h && h->GetState() == THiscore::kFailed;
    };
    ASSERT_TRUE(UntilAnswered(p, failed)) << Log();
    EXPECT_TRUE(Shown("serverstatus"));
    EXPECT_EQ(std::string(Find<TText>("serverstatus")->GetText().CStr()),
              "Your score was sent, but the online scores could not be read. Please try again "
              "later.");
    EXPECT_TRUE(Logged("HiScore reply without a hiscore document (" +
                       std::to_string(garbage.size()) + " bytes): \\x01\\x7F<html>%s%n\\x5C " +
                       "not a score list " + std::string(160 - head.size(), 'z') + "...\n"))
        << Log();

    // Online again, the player asks for the tables alone: what the server sent is logged.
    ClickOn(p, "global_local");
    ClickOn(p, "global_local");
    ASSERT_TRUE(UntilAnswered(p, failed)) << Log();
    EXPECT_TRUE(Logged("HiScore reply without tables (27 bytes): <hiscore><score/></hiscore>"))
        << Log();
    ClickOn(p, "back");
    ASSERT_TRUE(Until(p, [] { return Shown("continue"); })) << Log();
    ClickOn(p, "continue");
    ASSERT_TRUE(Until(p, AtMenu)) << Log();
    QuitFromMenu(p);
  });
  int submissions = 0;
  for (const auto& request : mServer->Requests())
    submissions += request.target.find("action=submit") != std::string::npos;
  EXPECT_EQ(submissions, 1) << "the score was sent once";
}

}  // namespace
