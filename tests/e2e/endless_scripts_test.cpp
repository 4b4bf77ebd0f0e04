// Saved games and game scripts that never end, met by the sample game as a player meets them: a
// saved game that never ends, or runs but leaves no saved state, is kept aside and the player
// starts afresh; a game script caught in a loop is stopped by a quit the system or the player
// asks for, and the game quits as usual.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "assets/TPrefs.h"
#include "e2e/PlayThrough.h"
#include "game/shell/GameMain.h"

namespace {

class EndlessScriptsTest : public PlayThrough {
protected:
  // Reads or changes the preferences between two runs of the game, as an editor or a damaged
  // disk does.
  void WithPrefs(const std::function<void(TPrefs&)>& body) {
    SetGameSettings();
    Run("--multiple", [&](TPlatform*) {
      TPrefs prefs(true);
      body(prefs);
    });
  }
  std::string StoredGame(int user) {
    std::string text;
    WithPrefs([&](TPrefs& prefs) { text = prefs.GetString("usergamedata", "", user).CStr(); });
    return text;
  }
  // A run of the program's game, in which the system or the player asks to quit from outside,
  // again and again, from its start (the game flow plays the intro at once) until the game has
  // come back; the program's exit code.
  int PlayAskingToQuit(const std::function<void(TPlatform*)>& askToQuit) {
    SetGameSettings();
    int code = -1;
    Run("--multiple", [&](TPlatform* p) {
      sLogPath = GetLogFilePath().CStr();
      std::atomic<bool> done{false};
      std::thread asker([&] {
        for (int i = 0; i < 400 && !done.load(); ++i) {
          askToQuit(p);
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
      });
      code = GameMain(p, "");
      done.store(true);
      asker.join();
    });
    return code;
  }
  // A first run makes the player Ann and saves her game; her number.
  int MakePlayer() {
    int ann = -1;
    Play([&](TPlatform* p, QMGameManager& game) { ann = FirstPlayer(p, game, "Ann"); });
    return ann;
  }
};

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST_F(EndlessScriptsTest,
       ASavedGameThatNeverEndsOrLeavesNoSavedStateIsKeptAndThePlayerStartsAfresh) {
  const int ann = MakePlayer();
  ASSERT_EQ(ann, 0) << Log();
  const std::string saved = StoredGame(ann);
  ASSERT_NE(saved.find("gSaved = "), std::string::npos) << saved;

  struct Case {
    const char* what;
    std::string stored;
  };
  const Case cases[] = {
      {"never ends", "while true do end"},
      {"never ends, catching its own errors",
       "while true do pcall(function() while true do end end) end"},
      {"one flipped byte sets another global", Replaced(saved, "gSaved", "fSaved")},
      {"one flipped byte at the name's end", Replaced(saved, "gSaved", "gSavee")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WithPrefs([&](TPrefs& prefs) { prefs.SetString("usergamedata", c.stored.c_str(), ann, true); });
    Play([&](TPlatform* p, QMGameManager& game) {
      EXPECT_EQ(game.GetCurrentUser(), ann);
      EXPECT_TRUE(
          Logged("The saved game of player 0 cannot be run; it is kept as "
                 "\"usergamedata.damaged\""))
          << Log();
      EXPECT_EQ(
          std::string(game.GetPrefs().GetString(QMGameManager::kDamagedGameKey, "", ann).CStr()),
          c.stored);
      EXPECT_TRUE(SkipIntro(p)) << "the game goes on to its menu\n" << Log();
    });
    const std::string fresh = StoredGame(ann);
    EXPECT_NE(fresh.find("gSaved = "), std::string::npos) << "a fresh game: " << fresh;
    EXPECT_NE(fresh.find("[\"chapter\"]=1"), std::string::npos) << fresh;
  }
}

// A termination signal that comes while no window takes it must not end the test program.
void IgnoreTermination(int) {}

TEST_F(EndlessScriptsTest, AGameScriptInAnEndlessLoopIsStoppedByAQuitAndTheGameQuitsAsUsual) {
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = &IgnoreTermination;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGTERM, &ignore, &previous);
  const int ann = MakePlayer();
  ASSERT_EQ(ann, 0) << Log();
  const std::string saved = StoredGame(ann);

  // One line added to the intro's script, a loop that never ends, on the line the log must name.
  const std::string intro = mWork + "/assets/scripts/ui/intro.lua";
  std::stringstream original;
  original << std::ifstream(intro).rdbuf();
  const std::string anchor = "  local id = PushModal(\"introscreen\")\n";
  std::string text = original.str();
  const size_t at = text.find(anchor);
  ASSERT_NE(at, std::string::npos);
  text.insert(at + anchor.size(), "  while true do end\n");
  const long line = 2 + std::count(text.begin(), text.begin() + long(at), '\n');
  std::ofstream(intro, std::ios::trunc) << text;
  const std::string stopped =
      "intro.lua:" + std::to_string(line) + ": stopped: the game is quitting";

  struct Case {
    const char* what;
    std::function<void(TPlatform*)> askToQuit;
  };
  const Case cases[] = {
      {"the system's termination signal", [](TPlatform*) { kill(getpid(), SIGTERM); }},
      {"the player closes the window",
       [](TPlatform* p) {
         HeadlessWindow(p)->PostMessage(platform::window::MakeMessage(platform::window::WM_CLOSE));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PlayAskingToQuit(c.askToQuit), 0) << "the game ends as a quit does\n" << Log();
    EXPECT_TRUE(Logged(stopped)) << Log();
    EXPECT_TRUE(Logged("Script assets/scripts/ui/intro.lua:" + std::to_string(line))) << Log();
    EXPECT_EQ(StoredGame(ann), saved) << "the player's game is kept as it was";
  }
  sigaction(SIGTERM, &previous, nullptr);
}

}  // namespace
