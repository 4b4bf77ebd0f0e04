// The watch over the host's scripts: a budget that stops a run however it hides its loop, a
// quit asked for while a script runs that stops it with its file and line, and the log line for
// a run past the long bound. Ordinary runs never look at the quit.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "BindingTestSupport.h"
#include "platform/os/Clock.h"
#include "script/LuaAux.h"

namespace {

class ScriptWatchTest : public BindingTest {
protected:
  // Runs the text as a chunk of that name on the host's state; its status and error.
  int Call(const std::string& text, const char* name, std::string* error = nullptr) {
    const int top = lua_gettop(L);
    int status = luaL_loadbuffer(L, text.c_str(), text.size(), name);
    if (status == 0) status = lua_pcall(L, 0, 0, 0);
    if (status != 0 && error && lua_isstring(L, -1)) *error = lua_tostring(L, -1);
    lua_settop(L, top);
    return status;
  }
  TScriptWatch& Watch() { return mHost->Watch(); }
  // Works on the processor for that long, as a library call doing much work does.
  static void Work(std::chrono::nanoseconds time) {
    const auto start = platform::os::ThreadProcessorTime();
    while (platform::os::ThreadProcessorTime() - start < time) {}
  }
  // "nap()": one instruction that takes a millisecond of work.
  void RegisterNap() {
    lua_register(L, "nap", [](lua_State*) {
      Work(std::chrono::milliseconds(1));
      return 0;
    });
  }
  // "holdUp()": one instruction held up for longer than the watch's time bounds while it does
  // no work, as when the process is stopped or the machine is loaded.
  void RegisterHoldUp() {
    lua_register(L, "holdUp", [](lua_State*) {
      std::this_thread::sleep_for(kHeldUp);
      return 0;
    });
  }
  static constexpr auto kHeldUp = TScriptWatch::kQuitLookAfterTime + std::chrono::milliseconds(200);
};

TEST_F(ScriptWatchTest, ABudgetStopsARunHoweverItHidesItsLoopAndTheNextRunGoesOn) {
  struct Case {
    const char* what;
    const char* text;
  };
  const Case cases[] = {
      {"a plain loop", "while true do end"},
      {"a loop that catches the error",
       "while true do pcall(function() while true do end end) end"},
      {"a loop in a coroutine it makes",
       "local co = coroutine.create(function() while true do end end) "
       "local ok = coroutine.resume(co) if not ok then gResumed = 'failed' end"},
      {"recursion without end", "local function f() return f() end f()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Watch().BeginBudget(200000);
    std::string error;
    const int status = Call(c.text, "=saved", &error);
    EXPECT_TRUE(Watch().EndBudget());
    EXPECT_NE(status, 0);
    EXPECT_NE(error.find("ran past its instruction budget"), std::string::npos) << error;
    // The stop does not linger: the next run is not cut short.
    EXPECT_EQ(Call("local n = 0 for i = 1, 300000 do n = n + 1 end gCounted = n", "=next"), 0);
    EXPECT_EQ(Number("gCounted"), 300000);
  }
  // A run within its budget ends as usual.
  Watch().BeginBudget(200000);
  EXPECT_EQ(Call("gSaved = { chapter = 2, found = { a = true } }", "=saved"), 0);
  EXPECT_FALSE(Watch().EndBudget());
}

TEST_F(ScriptWatchTest, AQuitAskedWhileAScriptRunsStopsItNamingItsFileAndLine) {
  int asked = 0;
  Watch().SetQuitCheck([&](bool) { return ++asked >= 3; });
  // A frame's worth of work never asks.
  EXPECT_EQ(Call("for i = 1, 100000 do end", "=frame"), 0);
  EXPECT_EQ(asked, 0);
  Watch().Beat();

  std::string error;
  EXPECT_NE(Call("local x = 1\nwhile true do\n  x = x + 1\nend", "@scripts/busy.lua", &error), 0);
  EXPECT_GE(asked, 3);
  EXPECT_TRUE(Watch().HasStoppedForQuit());
  EXPECT_NE(error.find("scripts/busy.lua:"), std::string::npos) << error;
  EXPECT_NE(error.find(": stopped: the game is quitting"), std::string::npos) << error;
  EXPECT_NE(Log().find("Script scripts/busy.lua:"), std::string::npos) << Log();

  // Caught by the script itself, the stop still ends the run.
  Watch().Beat();
  EXPECT_NE(Call("while true do pcall(function() while true do end end) end", "=catcher"), 0);
  // After the loop has come round, the quit's own scripts run.
  Watch().Beat();
  Watch().SetQuitCheck(nullptr);
  EXPECT_EQ(Call("gQuitting = true", "=quitverify"), 0);
}

TEST_F(ScriptWatchTest, ARunPastTheLongBoundIsNamedOnceInTheLog) {
  Watch().SetLongRunBound(300000);
  EXPECT_EQ(Call("local n = 0\nfor i = 1, 1000000 do n = n + 1 end", "@scripts/slow.lua"), 0);
  const std::string log = Log();
  const size_t at = log.find("Script scripts/slow.lua:2 has run");
  EXPECT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.find("Script scripts/slow.lua", at + 1), std::string::npos) << "named once";
  // The next run, after a beat, is counted afresh.
  Watch().Beat();
  EXPECT_EQ(Call("for i = 1, 1000 do end", "@scripts/quick.lua"), 0);
  EXPECT_EQ(Log().find("scripts/quick.lua"), std::string::npos);
}

// A loop whose every instruction is slow spends few instructions: the quit, the budget and the
// long bound still reach it in about the work a loop of quick ones does to reach them.
TEST_F(ScriptWatchTest, ARunOfSlowInstructionsIsBoundedInTimeAsWellAsInCount) {
  RegisterNap();
  // Each loop would work for four seconds; each bound is well under that.
  const char kSlowLoop[] = "for i = 1, 4000 do\n  gAt = i nap()\nend";

  Watch().SetQuitCheck([](bool) { return true; });
  std::string error;
  EXPECT_NE(Call(kSlowLoop, "@scripts/slow.lua", &error), 0);
  EXPECT_LT(Number("gAt"), 3000);
  EXPECT_NE(error.find("scripts/slow.lua:"), std::string::npos) << error;
  EXPECT_NE(error.find(": stopped: the game is quitting"), std::string::npos) << error;
  Watch().SetQuitCheck(nullptr);
  Watch().Beat();

  Watch().BeginBudget(TScriptWatch::kLongRun, std::chrono::milliseconds(300));
  EXPECT_NE(Call(kSlowLoop, "=saved", &error), 0);
  EXPECT_TRUE(Watch().EndBudget());
  EXPECT_LT(Number("gAt"), 3000);
  EXPECT_NE(error.find("ran past its time budget"), std::string::npos) << error;
  Watch().Beat();

  Watch().SetLongRunBound(TScriptWatch::kLongRun, std::chrono::milliseconds(300));
  EXPECT_EQ(Call("for i = 1, 700 do\n  nap()\nend", "@scripts/long.lua"), 0);
  EXPECT_NE(Log().find("Script scripts/long.lua:"), std::string::npos) << Log();
  // A quick run after it is not cut short nor named.
  Watch().Beat();
  EXPECT_EQ(
      Call("local n = 0 for i = 1, 300000 do n = n + 1 end gCounted = n", "@scripts/quick.lua"), 0);
  EXPECT_EQ(Number("gCounted"), 300000);
  EXPECT_EQ(Log().find("scripts/quick.lua"), std::string::npos);
}

// A run's time is the time its scripts take: what the program does between a beat and their
// first instruction (a slow frame's drawing), working or waiting, is none of it, and a run held
// up while it does no work (the process stopped, the machine loaded) has not worked meanwhile.
// No such run is stopped for the quit, is named in the log or spends a budget's time, and a
// frame's scripts never ask for the quit. (A held-up run may ask once it goes on: to the watch
// it has waited, but the quit it then hears of has only just come for it.)
TEST_F(ScriptWatchTest, ARunIsTimedByWhatItsScriptsDoNotByTheTimeAroundThem) {
  RegisterHoldUp();
  int asked = 0;
  Watch().SetQuitCheck([&](bool) {
    ++asked;
    return true;
  });
  Watch().SetLongRunBound(TScriptWatch::kLongRun, std::chrono::milliseconds(300));
  const char kFrame[] = "local n = 0 for i = 1, 2000 do n = n + i end gSum = n";
  struct Case {
    const char* what;
    std::function<void()> before;  // what the program does before the run
    const char* text;
    bool heldUp;
  };
  const Case cases[] = {
      {"a frame drawn after a beat, working",
       [&] {
         Watch().Beat();
         Work(kHeldUp);
       },
       kFrame, false},
      {"a frame drawn after a beat, waiting",
       [&] {
         Watch().Beat();
         std::this_thread::sleep_for(kHeldUp);
       },
       kFrame, false},
      {"a run held up in its middle", [&] { Watch().Beat(); },
       "local n = 0 for i = 1, 2000 do n = n + i end holdUp()\n"
       "for i = 1, 2000 do n = n + i end gSum = n / 2",
       true},
  };
  int frame = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "scripts/frame" + std::to_string(++frame) + ".lua";
    asked = 0;
    c.before();
    EXPECT_EQ(Call(c.text, ("@" + name).c_str()), 0);
    EXPECT_EQ(Number("gSum"), 2001000);
    if (!c.heldUp) {
      EXPECT_EQ(asked, 0) << "the quit is not asked for";
    }
    EXPECT_FALSE(Watch().HasStoppedForQuit());
    EXPECT_EQ(Log().find(name), std::string::npos) << Log();
  }
  Watch().SetQuitCheck(nullptr);

  // Nor is a saved game that is held up while it runs taken for one that never ends.
  Watch().Beat();
  Watch().BeginBudget(TScriptWatch::kLongRun, std::chrono::milliseconds(300));
  EXPECT_EQ(Call("holdUp() gSaved = {} for i = 1, 2000 do gSaved[i] = i end gLast = gSaved[2000]",
                 "=saved"),
            0);
  EXPECT_FALSE(Watch().EndBudget());
  EXPECT_EQ(Number("gLast"), 2000);
}

// A run that waits in a loop (for a program it started, a pipe, a sleep) does next to no work:
// a quit stops it about a second after it came all the same. The time a run waited before the
// quit came does not count against it: one that ends soon after the quit is not stopped.
TEST_F(ScriptWatchTest, ARunThatWaitsIsStoppedAboutASecondAfterTheQuitCameNotBefore) {
  // "wait()": 20 ms of waiting; the quit comes at the sQuitAt-th wait. A loop that goes on
  // long past the quit gives up with an error, so a watch that never stops it fails within seconds.
  static int sWaits, sQuitAt;
  static constexpr int kGivenUpAfter = 500;
  lua_register(L, "wait", [](lua_State* L) {
    if (++sWaits > sQuitAt + kGivenUpAfter) {
      lua_pushstring(L, "still waiting long after the quit");
      lua_error(L);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return 0;
  });
  Watch().SetQuitCheck([](bool) { return sWaits >= sQuitAt; });

  // Over a second of waiting before the quit, and under half of one after it.
  sWaits = 0;
  sQuitAt = 60;
  EXPECT_EQ(Call("for i = 1, 80 do\n  wait()\nend", "@scripts/ends.lua"), 0);
  EXPECT_EQ(sWaits, 80);
  EXPECT_FALSE(Watch().HasStoppedForQuit());
  EXPECT_EQ(Log().find("scripts/ends.lua"), std::string::npos) << Log();

  Watch().Beat();
  sWaits = 0;
  sQuitAt = 30;
  std::string error;
  EXPECT_NE(Call("while true do\n  wait()\nend", "@scripts/waits.lua", &error), 0);
  EXPECT_TRUE(Watch().HasStoppedForQuit());
  // About fifty waits after the quit, and some to spare; not the hundreds after which it gives
  // up.
  EXPECT_LT(sWaits - sQuitAt, 150);
  EXPECT_NE(error.find("scripts/waits.lua:"), std::string::npos) << error;
  EXPECT_NE(error.find(": stopped: the game is quitting"), std::string::npos) << error;
  Watch().SetQuitCheck(nullptr);
}

// A coroutine keeps the step its last run left it, as the main thread would but for the beat:
// one whose quick run made that step long is still looked at soon once its next run is slow.
TEST_F(ScriptWatchTest, ACoroutineWhoseLastRunWasQuickIsLookedAtSoonInItsNextRun) {
  lua_register(L, "slowNap", [](lua_State*) {
    Work(std::chrono::milliseconds(5));
    return 0;
  });
  ASSERT_EQ(Call("gNaps = 0\n"
                 "gCo = coroutine.create(function()\n"
                 "  local n = 0 for i = 1, 300000 do n = n + 1 end\n"
                 "  coroutine.yield()\n"
                 "  while true do gNaps = gNaps + 1 slowNap() end\n"
                 "end)\n"
                 "assert(coroutine.resume(gCo))",
                 "@scripts/flow.lua"),
            0);
  Watch().Beat();
  Watch().SetQuitCheck([](bool) { return true; });
  std::string error;
  EXPECT_NE(Call("local ok, e = coroutine.resume(gCo) error(e, 0)", "@scripts/resume.lua", &error),
            0);
  // About a second's naps: not the thousands that the quick run's step would let pass first.
  EXPECT_LT(Number("gNaps"), 1000);
  EXPECT_NE(error.find(": stopped: the game is quitting"), std::string::npos) << error;
  Watch().SetQuitCheck(nullptr);
}

}  // namespace
