#include "script/binding/TScriptWatch.h"

#include <algorithm>

#include "core/EngineLog.h"
#include "platform/os/Clock.h"
#include "script/LuaApi.h"
#include "script/LuaDo.h"
#include "script/LuaState.h"

namespace {

// The registry key under which a state keeps its watch.
const char kWatchKey = 0;
// The registry key of a table whose weak keys are the threads other than the main one that run
// with a step longer than the first.
const char kLongStepsKey = 0;

// Pushes the registry's value under the key; true when it is a table.
bool PushRegistryTable(lua_State* L, const char* key) {
  lua_pushlightuserdata(L, const_cast<char*>(key));
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_istable(L, -1)) return true;
  lua_pop(L, 1);
  return false;
}

// New threads run under the same watch as the thread that makes them.
void PassOnTheHook(lua_State* L, lua_State* thread) {
  lua_sethook(thread, lua_gethook(L), LUA_MASKCOUNT, TScriptWatch::kFirstStep);
}

// The running script's file and line, as an error message names them.
str Where(lua_State* L) {
  lua_Debug ar;
  if (lua_getstack(L, 0, &ar) && lua_getinfo(L, "Sl", &ar)) {
    if (ar.currentline > 0) return str::Format("%s:%d", ar.short_src, ar.currentline);
    return str(ar.short_src);
  }
  return str("(unknown script)");
}

}  // namespace

TScriptWatch::TScriptWatch(lua_State* L) : mState(L) {
  lua_pushlightuserdata(L, const_cast<char*>(&kWatchKey));
  lua_pushlightuserdata(L, this);
  lua_rawset(L, LUA_REGISTRYINDEX);
  lua_pushlightuserdata(L, const_cast<char*>(&kLongStepsKey));
  lua_newtable(L);
  lua_newtable(L);
  lua_pushstring(L, "__mode");
  lua_pushstring(L, "k");
  lua_rawset(L, -3);
  lua_setmetatable(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
  lua_sethook(L, &TScriptWatch::OnCount, LUA_MASKCOUNT, kFirstStep);
  G(L)->threadcreated = PassOnTheHook;
}

TScriptWatch::~TScriptWatch() {
  lua_State* L = mState;
  if (Of(L) != this) return;
  G(L)->threadcreated = nullptr;
  lua_sethook(L, nullptr, 0, 0);
  for (const char* key : {&kWatchKey, &kLongStepsKey}) {
    lua_pushlightuserdata(L, const_cast<char*>(key));
    lua_pushnil(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
  }
}

TScriptWatch* TScriptWatch::Of(lua_State* L) {
  if (!L) return nullptr;
  lua_pushlightuserdata(L, const_cast<char*>(&kWatchKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
  TScriptWatch* watch =
      lua_islightuserdata(L, -1) ? static_cast<TScriptWatch*>(lua_touserdata(L, -1)) : nullptr;
  lua_pop(L, 1);
  return watch;
}

void TScriptWatch::ShortenMainStep() {
  if (mStopping || lua_gethook(mState) != &TScriptWatch::OnCount) return;
  if (lua_gethookcount(mState) > kFirstStep)
    lua_sethook(mState, &TScriptWatch::OnCount, LUA_MASKCOUNT, kFirstStep);
}

void TScriptWatch::RememberLongStep(lua_State* thread) {
  if (!lua_checkstack(thread, 3) || !PushRegistryTable(thread, &kLongStepsKey)) return;
  setthvalue(thread->top, thread);
  incr_top(thread);
  lua_pushboolean(thread, 1);
  lua_rawset(thread, -3);
  lua_pop(thread, 1);
}

void TScriptWatch::ShortenThreadSteps() {
  lua_State* L = mState;
  if (!lua_checkstack(L, 4) || !PushRegistryTable(L, &kLongStepsKey)) return;
  lua_pushnil(L);
  while (lua_next(L, -2)) {
    lua_State* thread = lua_tothread(L, -2);
    if (thread && lua_gethook(thread) == &TScriptWatch::OnCount &&
        lua_gethookcount(thread) > kFirstStep)
      lua_sethook(thread, &TScriptWatch::OnCount, LUA_MASKCOUNT, kFirstStep);
    lua_pop(L, 1);
    // Taken out as it is walked (which a walk allows): the thread is back to the first step.
    lua_pushvalue(L, -1);
    lua_pushnil(L);
    lua_rawset(L, -4);
  }
  lua_pop(L, 1);
}

void TScriptWatch::Beat() {
  // The new run's time starts at its first look, which every thread now takes within its next
  // kFirstStep instructions: what the program does until then is no script's.
  mRun = 0;
  mRunStarted = false;
  mWorkTimed = false;
  mQuitHeard = false;
  mLongRunNamed = false;
  if (mBudget < 0) mStopping = nullptr;
  ShortenMainStep();
  ShortenThreadSteps();
}

void TScriptWatch::BeginBudget(long instructions, Duration time) {
  mBudget = instructions > 0 ? instructions : 0;
  mBudgetEnd = platform::os::ThreadProcessorTime() + std::max(time, Duration::zero());
  mBudgetSpent = false;
  ShortenMainStep();
}

bool TScriptWatch::EndBudget() {
  const bool spent = mBudgetSpent;
  mBudget = -1;
  mBudgetSpent = false;
  if (spent) mStopping = nullptr;
  return spent;
}

const char* TScriptWatch::Look(lua_State* L, long spent) {
  const Clock::time_point now = Clock::now();
  if (!mRunStarted) {
    // The run's first look, a few instructions in: the run's time starts here.
    mRunStarted = true;
    mRunStart = mLastLook = now;
  }
  const Duration sinceLook = now - mLastLook;
  const Duration ran = now - mRunStart;
  mLastLook = now;
  mRun += spent;
  // The next step brings the next look about kLookEvery after this one at what these
  // instructions cost. It at most quadruples: a few quick instructions between two slow calls
  // say little of the calls to come, and a frame's short runs reach their length in few looks.
  const long most = std::min(spent * 4, kInstructionsPerLook);
  mNextStep = most;
  if (sinceLook > Duration::zero()) {
    const double fitting = double(spent) * double(kLookEvery.count()) / double(sinceLook.count());
    mNextStep = fitting < 1 ? 1 : fitting < double(most) ? long(fitting) : most;
  }
  if (mStopping) return mStopping;
  // The processor time, once the run has gone on long enough for it to matter, and then no
  // more often than a look is meant to come: its bounds are seconds.
  if (ran >= kProcessorTimeAfter && (!mWorkTimed || now - mProcessorRead >= kLookEvery)) {
    mProcessorRead = now;
    mProcessorNow = platform::os::ThreadProcessorTime();
    if (!mWorkTimed) {
      mWorkTimed = true;
      mWorkStart = mProcessorNow;
    }
  }
  const Duration worked = mWorkTimed ? mProcessorNow - mWorkStart : Duration::zero();
  if (mBudget >= 0) {
    mBudget = mBudget > spent ? mBudget - spent : 0;
    if (mBudget == 0 || (mWorkTimed && mProcessorNow >= mBudgetEnd)) {
      mBudgetSpent = true;
      return mStopping =
                 mBudget == 0 ? "ran past its instruction budget" : "ran past its time budget";
    }
  }
  if ((mRun >= mLongRun || worked >= mLongRunTime) && !mLongRunNamed) {
    mLongRunNamed = true;
    EngineLog(
        "Script %s has run %ld instructions in %ld ms of processor time without ending; nothing "
        "is shown meanwhile",
        Where(L).CStr(), mRun,
        long(std::chrono::duration_cast<std::chrono::milliseconds>(worked).count()));
  }
  // A run under a budget ends by itself; stopped for a quit it would count as a failed one.
  if (mBudget >= 0 || !mQuitCheck) return nullptr;
  const bool worksOn = mRun >= kQuitLookAfter || worked >= kQuitLookAfterTime;
  if (!worksOn && ran < kQuitWaitLookAfter) return nullptr;
  // The window's messages are looked at no more often than a look is meant to come.
  if (!mQuitHeard && now - mLastQuitAsk >= kLookEvery) {
    mLastQuitAsk = now;
    if (mQuitCheck(false)) {
      mQuitHeard = true;
      mQuitHeardAt = now;
    }
  }
  // A run that works on is stopped as soon as the quit is heard of; one that waits may end by
  // itself a little after, but no time before the quit counts against it.
  if (!mQuitHeard || (!worksOn && now - mQuitHeardAt < kQuitWaitBound)) return nullptr;
  mQuitCheck(true);
  mStoppedForQuit = true;
  return mStopping = "stopped: the game is quitting";
}

void TScriptWatch::OnCount(lua_State* L, lua_Debug*) {
  TScriptWatch* watch = Of(L);
  if (!watch) return;
  const long spent = lua_gethookcount(L);
  const bool wasStopping = watch->mStopping != nullptr;
  const char* reason = watch->Look(L, spent);
  if (!reason) {
    // Also a thread that raised the error at every instruction goes back to a step that fits.
    if (spent != watch->mNextStep) {
      lua_sethook(L, &TScriptWatch::OnCount, LUA_MASKCOUNT, int(watch->mNextStep));
      // Remembered as its step first grows after a beat: the beat forgets it again.
      if (L != watch->mState && spent <= kFirstStep && watch->mNextStep > kFirstStep)
        watch->RememberLongStep(L);
    }
    return;
  }
  const str where = Where(L);
  if (!wasStopping) EngineLog("Script %s %s", where.CStr(), reason);
  lua_sethook(L, &TScriptWatch::OnCount, LUA_MASKCOUNT, 1);
  // The main thread too: a coroutine's error returns into its resumer, which must not go on.
  if (L != watch->mState) lua_sethook(watch->mState, &TScriptWatch::OnCount, LUA_MASKCOUNT, 1);
  lua_pushstring(L, str::Format("%s: %s", where.CStr(), reason).CStr());
  lua_error(L);
}
