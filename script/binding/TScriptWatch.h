// A watch over the scripts of one Lua state: a count hook that every thread of the state
// carries. What the scripts run between two beats of the program's loop is one run; it starts at
// its first instruction, so that what the program does before it (a slow start, a frame's
// drawing) is none of its time. A run that goes on past a long bound is named in the log; a run
// that goes on while the program has been asked to quit is stopped with an error naming its
// script and line; a run given a budget (a saved game) is stopped once it has spent it. Each
// bound is a count of instructions and a time: a loop of library calls that each do much work
// spends few instructions but as much time. The long bound and the budget count the time the
// running thread has spent on the processor (the state runs on one thread), so a run held up
// while it does no work (the process stopped, a loaded machine) has not run meanwhile. A quit
// counts the steady clock too, from when the watch found it: a loop around a call that waits
// (for a program, a pipe, a sleep) does next to no work, yet must not keep the program from
// quitting.
#pragma once

#include <chrono>
#include <functional>

#include "core/str.h"

struct lua_State;

class TScriptWatch {
public:
  using Duration = std::chrono::nanoseconds;
  // Most instructions between two looks of the hook. A thread looks first kFirstStep
  // instructions after a beat or after it was made (the run's time starts at the run's first
  // look, a few instructions in; and a coroutine's next run may be slow from its first
  // instruction), and its step then grows to follow what its instructions cost by the steady
  // clock, so that looks come about every kLookEvery however slow they are. The most is small:
  // a loop that turns slow after much quick work (a wait after a scene's set-up) is looked at
  // again within that many of its instructions, and a look costs little beside them.
  static constexpr long kInstructionsPerLook = 256;
  static constexpr long kFirstStep = 8;
  static constexpr Duration kLookEvery = std::chrono::milliseconds(10);
  // Reading the processor time is a system call: a run reads it only once it has gone on this
  // long by the steady clock, so the scripts of an ordinary frame never pay for it. The run's
  // processor time counts from that first reading.
  static constexpr Duration kProcessorTimeAfter = std::chrono::milliseconds(1);
  // A run that has worked this long, in instructions or processor time, starts asking whether
  // the program is to quit, and a yes stops it at once: a frame's scripts end long before, so
  // an ordinary run never looks at the window's messages.
  static constexpr long kQuitLookAfter = 1000000;
  static constexpr Duration kQuitLookAfterTime = std::chrono::seconds(1);
  // A run that has gone on this long by the steady clock, doing little work (it waits), starts
  // asking too; it is stopped kQuitWaitBound after it first heard yes. What it waited before
  // that is not held against it.
  static constexpr Duration kQuitWaitLookAfter = std::chrono::milliseconds(250);
  static constexpr Duration kQuitWaitBound = std::chrono::seconds(1);
  // A run this long is named in the log: some seconds of work without a frame shown.
  static constexpr long kLongRun = 200000000;
  static constexpr Duration kLongRunTime = std::chrono::seconds(5);
  // A budget's time, whatever its instructions: far more work than any saved game does.
  static constexpr Duration kBudgetTime = std::chrono::seconds(5);

  // Puts the hook on the state's main thread and on every thread it makes from now on.
  explicit TScriptWatch(lua_State* L);
  ~TScriptWatch();
  TScriptWatch(const TScriptWatch&) = delete;
  TScriptWatch& operator=(const TScriptWatch&) = delete;

  // The watch of the state L (or of a thread of it); null when it has none.
  static TScriptWatch* Of(lua_State* L);

  // The program's loop has come round: what runs from here on is a new run.
  void Beat();
  // Asked, once a run has gone on long, whether the program has been asked to quit; a yes stops
  // the running script (at once if it has worked long, else once it has gone on kQuitWaitBound
  // past the yes). It is asked with `take` false until the script is stopped, and must then
  // leave the quit where it is: a run that ends by itself first is followed by the program's
  // loop, which hands on the input that came before the quit. Asked with `take` true as the
  // script is stopped, it takes the quit for that loop to act on first.
  void SetQuitCheck(std::function<bool(bool take)> check) { mQuitCheck = std::move(check); }
  // True once a quit request has stopped a script.
  bool HasStoppedForQuit() const { return mStoppedForQuit; }
  // The bound past which a run is named in the log (kLongRun and kLongRunTime unless changed).
  void SetLongRunBound(long instructions, Duration time = kLongRunTime) {
    mLongRun = instructions;
    mLongRunTime = time;
  }

  // What runs until EndBudget may spend that many instructions and that much time on the
  // processor; past either every instruction raises an error until EndBudget. EndBudget answers
  // whether the budget was spent.
  void BeginBudget(long instructions, Duration time = kBudgetTime);
  bool EndBudget();

private:
  using Clock = std::chrono::steady_clock;
  static void OnCount(lua_State* L, struct lua_Debug* ar);
  // Counts what was run and sets mNextStep; the reason to stop the running script, or null.
  const char* Look(lua_State* L, long spent);
  // The main thread looks soon: what it runs next may be slow from its first instruction.
  void ShortenMainStep();
  // The same for every other thread whose step has grown since the last beat: those are
  // remembered, weakly, as their step grows.
  void RememberLongStep(lua_State* thread);
  void ShortenThreadSteps();

  lua_State* mState;
  std::function<bool(bool take)> mQuitCheck;
  // The run so far: its instructions; once its first look has come, the steady clock at its
  // start and at the last look; once it has gone on long, the processor time at its first and
  // its last reading (and when that was); and once a quit has been heard of, when.
  long mRun = 0;
  bool mRunStarted = false;
  Clock::time_point mRunStart;
  Clock::time_point mLastLook;
  bool mWorkTimed = false;
  Duration mWorkStart{};
  Duration mProcessorNow{};
  Clock::time_point mProcessorRead;
  Clock::time_point mLastQuitAsk;
  bool mQuitHeard = false;
  Clock::time_point mQuitHeardAt;
  long mNextStep = kFirstStep;
  long mLongRun = kLongRun;
  Duration mLongRunTime = kLongRunTime;
  long mBudget = -1;  // below 0: no budget
  Duration mBudgetEnd{};
  bool mBudgetSpent = false;
  bool mStoppedForQuit = false;
  bool mLongRunNamed = false;
  // Set once a script has been stopped: the hook then raises the error at every instruction,
  // so a script that catches it cannot go on.
  const char* mStopping = nullptr;
};
