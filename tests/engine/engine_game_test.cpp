#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include "EngineFixture.h"

#include "core/EngineLog.h"
#include "core/TSettings.h"
#include "game/shell/GameMain.h"
#include "platform/os/Clock.h"
#include "platform/window/Messages.h"
#include "render/TDxDisplayHandler.h"
#include "script/LuaApi.h"
#include "script/binding/TScriptWatch.h"
#include "script/binding/TWindowScript.h"
#include "window/TScreen.h"
#include "window/TWindow.h"
#include "window/TWindowManager.h"

TEST_F(EngineTest, GameShowsItsTitleAndEndsOnCloseRequest) {
  SetGameSettings();
  WriteAsset(
      "strings.xml",
      "<Workbook><Worksheet><Table><Row><Cell><Data>windowtitle</Data></Cell>"
      "<Cell><Data>Harbor of Lost Things</Data></Cell></Row></Table></Worksheet></Workbook>");
  std::string title;
  int screenW = 0, screenH = 0;
  Run("--multiple", [&](TPlatform* p) {
    auto* w = HeadlessWindow(p);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetTitle(), "Hearthwell");
    platform::window::Message close;
    close.message = platform::window::WM_CLOSE;
    w->PostMessage(close);
    GameMain(p, "");
    title = w->GetTitle();
    int l, t;
    TDxDisplayHandler::Instance()->GetViewport(l, t, screenW, screenH);
  });
  EXPECT_TRUE(sBodyRan);
  EXPECT_EQ(title, "Harbor of Lost Things");
  EXPECT_EQ(screenW, 800);
  EXPECT_EQ(screenH, 600);
}

namespace {

// The engine log as the game has written it so far.
std::string ReadLogFile() {
  std::ifstream in(GetLogFilePath().CStr());
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Set by the game's "scripts/quitverify.lua", which the game runs once it has taken the close.
bool sQuitSeen = false;
int QuitSeen(lua_State*) {
  sQuitSeen = true;
  return 0;
}

// Counts the key presses and clicks that reach it before the game has taken the close: input
// handed on after it would go to what the quit opens, not to the game.
// The counts live with the test: the window itself may be gone when the game has ended.
class InputCounter : public TWindow {
public:
  InputCounter(int& keys, int& clicks) : mKeys(keys), mClicks(clicks) {}
  bool OnKeyDown(unsigned char, int) override {
    if (!sQuitSeen) ++mKeys;
    return true;
  }
  bool OnMouseDown(const TPoint&) override {
    if (!sQuitSeen) ++mClicks;
    return true;
  }
  int& mKeys;
  int& mClicks;
};

}  // namespace

namespace {

// "holdUp(ms)": waits, as a script's call to a slow program or a stopped machine does; what the
// player does meanwhile comes first.
std::function<void()> sDuringHoldUp;
int HoldUp(lua_State* L) {
  // Once only: the player's input comes at the first wait.
  if (auto input = std::exchange(sDuringHoldUp, nullptr)) input();
  std::this_thread::sleep_for(std::chrono::milliseconds(long(lua_tonumber(L, 1))));
  return 0;
}

}  // namespace

// A start that takes long before the game flow's first instruction (a slow display, sound
// device or fonts, a loaded machine) is no script's time: the close waiting behind the player's
// input stops no script, and that input still reaches the windows before the game ends. So is
// a run that waits a while, the input and the close coming meanwhile, and then ends by itself:
// the close it saw waiting stays behind the input that came before it.
TEST_F(EngineTest, GameHandsEachKeyAndClickToTheWindowsOnce) {
  SetGameSettings();
  // A game flow that sets itself up, as every game's does, then only waits: the game runs until
  // the close request.
  std::filesystem::create_directories(mWork + "/assets/scripts");
  const auto slow = TScriptWatch::kQuitLookAfterTime + std::chrono::milliseconds(300);
  // Past the time after which a waiting run looks for a quit, short of the bound that stops it.
  const long waitsAWhile =
      long(std::chrono::duration_cast<std::chrono::milliseconds>(TScriptWatch::kQuitWaitLookAfter +
                                                                 TScriptWatch::kQuitWaitBound / 2)
               .count());
  struct Case {
    const char* what;
    std::function<void()> slowStart;
    std::string flowStart;  // the game flow's own first steps
  };
  const Case cases[] = {
      {"a quick start", [] {}, ""},
      {"a start that waits", [&] { std::this_thread::sleep_for(slow); }, ""},
      {"a start that works on the processor",
       [&] {
         const auto start = platform::os::ThreadProcessorTime();
         while (platform::os::ThreadProcessorTime() - start < slow) {}
       },
       ""},
      {"input and the close while a run waits a while", [] {},
       "  holdUp(" + std::to_string(waitsAWhile) +
           ")\n"
           "  local m = 0 for i = 1, 1000 do m = m + i end\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteAsset("scripts/mainloop.lua",
               "return function()\n"
               "  local n = 0 for i = 1, 1000 do n = n + i end\n" +
                   c.flowStart +
                   "  while true do WaitForMessage() end\n"
                   "end");
    WriteAsset("scripts/quitverify.lua", "quitSeen()");
    sQuitSeen = false;
    int keys = 0, clicks = 0;
    std::string log;
    const int code = Run("--multiple", [&](TPlatform* p) {
      TWindowManager* wm = p->GetWindowManager();
      auto* root = new TScreen();
      wm->SetRoot(std::unique_ptr<TWindow>(root));
      root->SetSize(800, 600);
      auto* counter = new InputCounter(keys, clicks);
      counter->SetSize(800, 600);
      root->AddChild(std::unique_ptr<TWindow>(counter));
      wm->SetFocus(counter);
      TWindowScript* host = TWindowScript::Of(wm);
      ASSERT_NE(host, nullptr);
      lua_register(host->GetState(), "holdUp", &HoldUp);
      lua_register(host->GetState(), "quitSeen", &QuitSeen);

      auto* w = HeadlessWindow(p);
      auto playerInput = [w] {
        using namespace platform::window;
        w->PostMessage(MakeMessage(WM_MOUSEMOVE, 0, MakeLParam(100, 100)));
        w->PostMessage(MakeMessage(WM_KEYDOWN, 'A'));
        w->PostMessage(MakeMessage(WM_KEYUP, 'A', 0xC0000001));
        w->PostMessage(MakeMessage(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(100, 100)));
        w->PostMessage(MakeMessage(WM_LBUTTONUP, 0, MakeLParam(100, 100)));
        w->PostMessage(MakeMessage(WM_CLOSE));
      };
      if (c.flowStart.empty()) {
        playerInput();
      } else {
        sDuringHoldUp = playerInput;
      }
      c.slowStart();
      EXPECT_EQ(GameMain(p, ""), 0) << "the game ends by its close";
      log = ReadLogFile();
    });
    EXPECT_TRUE(sBodyRan);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(sQuitSeen);
    EXPECT_EQ(keys, 1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(log.find("stopped: the game is quitting"), std::string::npos) << log;
    EXPECT_EQ(log.find("without ending"), std::string::npos) << log;
  }
}

namespace {

// "waitALittle()": waits 20 ms and does nothing else, as a script's call to a program it starts
// or a read from a pipe does. The test's close comes before the loop's first wait (sCloseAt 0)
// or is posted at that wait. A loop that goes on long past the close fails, so that a watch
// that never stops it cannot hold the test up for long.
struct WaitingLoop {
  static inline platform::window::headless::Window* sWindow = nullptr;
  static inline int sCloseAt = 0;
  static inline uint32_t sClose = platform::window::WM_CLOSE;  // or the quit message
  static inline int sWaits = 0;
  static inline int sWaitsAtClose = 0;
  static inline bool sSaved = false;
  static constexpr int kGivenUpAfter = 500;  // waits after the close: ten seconds of them

  static int WaitALittle(lua_State* L) {
    ++sWaits;
    if (sCloseAt > 0 && sWaits == sCloseAt) {
      sWaitsAtClose = sWaits;
      sWindow->PostMessage(platform::window::MakeMessage(sClose));
    }
    if (sWaits - sWaitsAtClose > kGivenUpAfter) {
      lua_pushstring(L, "still waiting long after the close");
      lua_error(L);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return 0;
  }
  // "saved()": the game's last save has run to its end.
  static int Saved(lua_State*) {
    sSaved = true;
    return 0;
  }
};

}  // namespace

// A script that waits in a loop spends next to no processor time, yet a close stops it about a
// second after the close came (at most a few seconds of its waits), whether the close was
// already waiting when it started or came while it looped; the game then ends as it does on a
// close: the close, once taken, stops none of the scripts of its shutdown, so the last save of a
// game state that takes the scripts long to write runs to its end.
TEST_F(EngineTest, AGameWhoseScriptWaitsInALoopEndsSoonAfterItsClose) {
  SetGameSettings();
  std::filesystem::create_directories(mWork + "/assets/scripts");
  struct Case {
    const char* what;
    const char* setUp;  // what the game flow does before it waits
    int closeAt;
    uint32_t close = platform::window::WM_CLOSE;
  };
  const Case cases[] = {
      {"the close waiting before the loop starts", "", 0},
      {"the close coming while it loops", "", 30},
      {"the close waiting before a loop after much quick work",
       "  local n = 0 for i = 1, 20000 do n = n + i end\n", 0},
      {"a quit message coming while it loops", "", 30, platform::window::WM_QUIT},
  };
  // The game's state written out by more instructions than the watch lets a run go before it
  // looks for a quit.
  const std::string save =
      "function QMSerialized_save()\n"
      "  local n = 0 for i = 1, " +
      std::to_string(TScriptWatch::kQuitLookAfter) +
      " do n = n + i end\n"
      "  saved()\n"
      "  return 'gState = {}'\n"
      "end\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteAsset("scripts/mainloop.lua", save + "return function()\n" + c.setUp +
                                           "  while true do\n"
                                           "    waitALittle()\n"
                                           "  end\n"
                                           "end");
    WaitingLoop::sCloseAt = c.closeAt;
    WaitingLoop::sClose = c.close;
    WaitingLoop::sWaits = WaitingLoop::sWaitsAtClose = 0;
    WaitingLoop::sSaved = false;
    std::string log;
    const int code = Run("--multiple", [&](TPlatform* p) {
      WaitingLoop::sWindow = HeadlessWindow(p);
      ASSERT_NE(WaitingLoop::sWindow, nullptr);
      TWindowScript* host = TWindowScript::Of(p->GetWindowManager());
      ASSERT_NE(host, nullptr);
      lua_register(host->GetState(), "waitALittle", &WaitingLoop::WaitALittle);
      lua_register(host->GetState(), "saved", &WaitingLoop::Saved);
      if (c.closeAt == 0) WaitingLoop::sWindow->PostMessage(platform::window::MakeMessage(c.close));
      EXPECT_EQ(GameMain(p, ""), 0) << "the game ends by its close";
      log = ReadLogFile();
    });
    EXPECT_TRUE(sBodyRan);
    EXPECT_EQ(code, 0);
    EXPECT_GE(WaitingLoop::sWaits, std::max(c.closeAt, 1));
    // About a second of 20 ms waits after the close (after quick work, a few more before the
    // loop is looked at), and some to spare: not the ten seconds' worth after which the loop
    // gives up.
    EXPECT_LT(WaitingLoop::sWaits - WaitingLoop::sWaitsAtClose, 200);
    // The loop's script and line, and why it stopped.
    const size_t stop = log.find("Script scripts/mainloop.lua:");
    ASSERT_NE(stop, std::string::npos) << log;
    EXPECT_NE(log.substr(stop, log.find('\n', stop) - stop).find("stopped: the game is quitting"),
              std::string::npos)
        << log;
    // Only the loop: the last save ran in full.
    EXPECT_EQ(log.find("Script scripts/mainloop.lua:", stop + 1), std::string::npos) << log;
    EXPECT_TRUE(WaitingLoop::sSaved);
  }
}
