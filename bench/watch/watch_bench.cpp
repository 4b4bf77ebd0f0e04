// The cost of the script watch in an ordinary frame: 40 coroutines of about 130 instructions
// each, resumed once after the loop's beat, as the task list resumes a scene's script tasks.
// Each figure is the best of several rounds, so that a busy machine spoils fewer of them; the
// frame without a watch is the interpreter's own share.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "script/LuaApi.h"
#include "script/LuaAux.h"
#include "script/LuaLibs.h"
#include "script/binding/TScriptWatch.h"

namespace {

constexpr int kTasks = 40;
constexpr int kFrames = 20000;
constexpr int kRounds = 7;

// A script task as a scene runs them: it moves a thing along a little every frame and yields.
const char kTask[] =
    "return function(id)\n"
    "  local x, y, angle, odd = id * 10, 0, 0, false\n"
    "  while true do\n"
    "    odd = not odd\n"
    "    for k = 1, 20 do\n"
    "      angle = angle + 0.01 * k\n"
    "      x = x + angle\n"
    "      y = y - angle * 0.5\n"
    "    end\n"
    "    if odd then x = x - 1 end\n"
    "    coroutine.yield()\n"
    "  end\n"
    "end\n";

long gCounted = 0;
void CountEach(lua_State*, lua_Debug*) { ++gCounted; }

struct Frame {
  lua_State* L = nullptr;
  std::vector<lua_State*> tasks;
};

// A state with the tasks made and each run up to its first yield; null when the script fails.
bool Open(Frame& f, bool watched, TScriptWatch** watch) {
  f.L = lua_open();
  luaopen_base(f.L);
  luaopen_table(f.L);
  luaopen_math(f.L);
  lua_settop(f.L, 0);
  *watch = watched ? new TScriptWatch(f.L) : nullptr;
  if (luaL_loadbuffer(f.L, kTask, std::strlen(kTask), "=task") != 0 ||
      lua_pcall(f.L, 0, 1, 0) != 0) {
    std::fprintf(stderr, "the task script fails: %s\n", lua_tostring(f.L, -1));
    return false;
  }
  for (int i = 0; i < kTasks; ++i) {
    lua_State* co = lua_newthread(f.L);  // stays on the main stack, which anchors it
    lua_pushvalue(f.L, 1);
    lua_xmove(f.L, co, 1);
    lua_pushnumber(co, i);
    if (lua_resume(co, 1) != 0) {
      std::fprintf(stderr, "a task fails: %s\n", lua_tostring(co, -1));
      return false;
    }
    f.tasks.push_back(co);
  }
  return true;
}

void Close(Frame& f, TScriptWatch* watch) {
  delete watch;
  lua_close(f.L);
  f = Frame{};
}

bool RunFrame(Frame& f, TScriptWatch* watch) {
  if (watch) watch->Beat();
  for (lua_State* co : f.tasks)
    if (lua_resume(co, 0) != 0) return false;
  return true;
}

// Microseconds a frame, the best of kRounds rounds of kFrames frames.
double Measure(bool watched) {
  Frame f;
  TScriptWatch* watch = nullptr;
  if (!Open(f, watched, &watch)) return -1;
  double best = 1e300;
  for (int round = 0; round < kRounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kFrames; ++i) {
      if (!RunFrame(f, watch)) {
        std::fprintf(stderr, "a frame fails\n");
        Close(f, watch);
        return -1;
      }
    }
    const double us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
            .count() /
        kFrames;
    best = std::min(best, us);
  }
  Close(f, watch);
  return best;
}

// The instructions a task runs in a frame, counted one by one without a watch.
long InstructionsPerTask() {
  Frame f;
  TScriptWatch* none = nullptr;
  if (!Open(f, false, &none)) return -1;
  for (lua_State* co : f.tasks) lua_sethook(co, CountEach, LUA_MASKCOUNT, 1);
  gCounted = 0;
  const bool ran = RunFrame(f, nullptr);
  Close(f, none);
  return ran ? gCounted / kTasks : -1;
}

}  // namespace

int main() {
  std::printf("%d tasks of %ld instructions each a frame; best of %d rounds of %d frames\n", kTasks,
              InstructionsPerTask(), kRounds, kFrames);
  const double bare = Measure(false);
  const double watched = Measure(true);
  if (bare < 0 || watched < 0) return 1;
  std::printf("%-30s %8.2f us/frame\n", "frame without a watch", bare);
  std::printf("%-30s %8.2f us/frame (%.2fx)\n", "frame under the watch", watched, watched / bare);
  return 0;
}
