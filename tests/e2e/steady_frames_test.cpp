// Once a step of the sample has settled, its frames allocate nothing: the harbour level, with
// its drifting clouds, animated scroll arrows, covers, list, sound and running clock; the study
// and the cellar with the magnifying glass and the flashlight over the scene; the word,
// sequence and layer puzzles; the codex with its tips (feedback zones that ask in every frame
// whether cheats are on); and an arcade run. A level's clock keeps running while the frames are
// counted: the frames between its once-a-second ticks allocate nothing, and a tick (a script
// command that rewrites the time shown) takes from the heap, outside the interpreter, no more
// than its command's message needs (the README tells what it still allocates). Every
// allocation is counted, on every thread (the sound thread's too), and every request to the
// script interpreter's allocator.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

#include "game/scenes/QMSearch.h"
#include "game/scenes/QMSearchList.h"
#include "platform/display/Image.h"
#include "platform/display/headless/Display.h"
#include "render/TDXContext.h"
#include "render/TDxDisplayHandler.h"
#include "script/LuaApi.h"
#include "support/GameFixture.h"
#include "window/TText.h"
#include "window/WindowTestSupport.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define STEADY_FRAMES_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define STEADY_FRAMES_SANITIZED 1
#endif
#endif

#ifdef STEADY_FRAMES_SANITIZED
// The sanitizer owns malloc: it tells of each block it hands out, whoever asked for it (malloc
// and its kin, operator new, the C libraries), on any thread.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*,
                                                                  std::size_t),
                                                         void (*)(const volatile void*));
#else
// Without a sanitizer the C library's allocation functions are replaced for the whole program.
#include "bench/support/CountingAllocator.h"
#endif

namespace {

std::atomic<bool> gCounting{false};
std::atomic<long> gScriptAllocations{0};
lua_Alloc gScriptAlloc = nullptr;

#ifdef STEADY_FRAMES_SANITIZED
std::atomic<long> gBlocks{0};
void OnMalloc(const volatile void*, std::size_t) {
  gBlocks.fetch_add(1, std::memory_order_relaxed);
}
void OnFree(const volatile void*) {}
bool StartHeapCount() {
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree) != 0;
  return installed;
}
long HeapBlocks() { return gBlocks.load(); }
#else
bool StartHeapCount() { return true; }
long HeapBlocks() { return bench::Allocations(); }
#endif

// Every request that takes memory; the default allocator then runs without its block cache, so
// a block the interpreter recycles counts as well.
void* CountingScriptAlloc(void* ud, void* block, size_t oldsize, size_t newsize, int a, int hint) {
  if (newsize > 0 && gCounting.load()) ++gScriptAllocations;
  return gScriptAlloc(ud, block, oldsize, newsize, a, hint);
}

}  // namespace

namespace {

// The level's clock: a search list's, the arcade run's, or none.
enum StepClock { kNoClock, kListClock, kArcadeClock };
// A step of the sample as its script opens it from the menu, and what shows it has settled.
struct Step {
  const char* name;
  const char* script;
  const char* window;  // a window of the step's modal
  StepClock clock;
  int shows;  // kClouds, kTool
};
// What a step shows: clouds that drift across the scene, so frames differ; a search tool.
enum : int { kStill = 0, kClouds = 1, kTool = 2 };

void PrintTo(const Step& step, std::ostream* out) { *out << step.name; }

// clang-format off
const Step kSteps[] = {
    {"harbour", "dofile('scripts/levels/harbour.lua')()", "searchListWindow", kListClock, kClouds},
    {"study", "dofile('scripts/levels/study.lua')()", "searchListWindow", kListClock, kTool},
    {"cellar", "dofile('scripts/levels/cellar.lua')()", "searchListWindow", kListClock, kTool},
    {"word", "ShowWordPuzzle()", "wordback", kNoClock, kStill},
    {"sequence", "ShowSequencePuzzle()", "sequencepuzzle", kListClock, kStill},
    {"layer", "ShowLayerPuzzle()", "layerwindow", kNoClock, kStill},
    {"codex", "ShowCodexPuzzle()", "tipfirstcheck", kNoClock, kStill},
    {"arcade", "dofile('assets/scripts/arcade.lua')()", "arcadetimer", kArcadeClock, kClouds},
};
// clang-format on

// Where the pointer rests: over the scene, where the study's glass and the cellar's light
// follow it.
const TPoint kPointer(400, 260);

// What a clock's tick still takes from the heap outside the script interpreter: the time's
// text as the script hands it to the new message (two blocks), the message and its wrapper for
// the window manager (two), and the entry of the queue that holds it until it is delivered
// (one).
constexpr long kTickHeapBlocks = 5;

class SteadyFramesTest : public GameTest, public testing::WithParamInterface<Step> {
protected:
  void SetUp() override {
    GameTest::SetUp();
    UseWholeSample();
    // Straight to the menu: no intro, and without a player chooser the game makes its player.
    std::filesystem::remove(mWork + "/assets/scripts/ui/intro.lua");
    std::filesystem::remove(mWork + "/assets/scripts/ui/chooseplayer.lua");
    mSaved = *lua_settings();
    gScriptAlloc = mSaved.alloc;
    lua_settings()->alloc = CountingScriptAlloc;
  }
  void TearDown() override {
    *lua_settings() = mSaved;
    GameTest::TearDown();
  }

  static TWindow* Find(const char* name) {
    TWindow* top = TWindowManager::Instance()->GetTopModal();
    return top ? top->FindChild(name, -1) : nullptr;
  }
  static platform::display::Image Shown() {
    auto* display = dynamic_cast<platform::display::headless::Display*>(
        TDxDisplayHandler::Instance()->GetContext()->GetBackend());
    return display ? display->Frame() : platform::display::Image();
  }
  static bool AtTheMenu(TPlatform* p) {
    for (int i = 0; i < 60 && !Find("mainmenu"); ++i) Tick(p, 16);
    return Find("mainmenu") != nullptr;
  }
  // Runs the level's clock, in whole seconds, for a minute: every figure of the time shown has
  // been drawn once, so the frames counted draw none for the first time.
  static void RunClockAMinute(TPlatform* p, StepClock clock) {
    if (clock == kNoClock) return;
    if (clock == kListClock) {
      auto* list = WindowCast<QMSearchList>(Find("searchListWindow"));
      EXPECT_TRUE(list && list->IsGameTimerRunning()) << "the level's clock runs";
    }
    TPlatformEvent e;
    for (int s = 0; s < 60; ++s) {
      platform::os::AdvanceVirtualTime(1000);
      p->GetEvent(e);
      p->GetWindowManager()->HandleEvent(e);
    }
    Tick(p, 16 * 16);
  }
  // The time the level's clock shows.
  static std::string ShownTime(StepClock clock) {
    TText* time = TText::Cast(Find(clock == kArcadeClock ? "arcadetimer" : "timeText"));
    return time ? time->GetText().CStr() : "<no clock>";
  }
  // What 200 frames (3.2 s, so a running clock ticks three times) allocate, on any thread:
  // the frames in which the clock's time changed apart from the others.
  struct Counts {
    long heap = 0, script = 0;                     // in frames without a tick
    long tickHeap = 0, tickScript = 0, ticks = 0;  // in the frames of the clock's ticks
  };
  static Counts CountedFrames(TPlatform* p, StepClock clock) {
    Counts counts;
    EXPECT_TRUE(StartHeapCount()) << "the allocations can be counted";
    std::string shown = ShownTime(clock);
    for (int frame = 0; frame < 200; ++frame) {
      gScriptAllocations = 0;
      gCounting = true;
      const long before = HeapBlocks();
      Tick(p, 16);
      const long heap = HeapBlocks() - before;
      gCounting = false;
      const long script = gScriptAllocations.load();
      // Read with the count off: the text is copied.
      std::string now = ShownTime(clock);
      if (now != shown) {
        ++counts.ticks;
        counts.tickHeap += heap;
        counts.tickScript += script;
      } else {
        counts.heap += heap;
        counts.script += script;
      }
      shown.swap(now);
    }
    return counts;
  }

  lua_Settings mSaved{};
};

// Each step runs as a command of the waiting host script; once its banners, flights and fades
// are over, its frames take nothing from the heap nor from the interpreter, the clock's ticks
// aside; the arcade run's clock, which no script drives, ticks without allocating too.
TEST_P(SteadyFramesTest, ASettledStepDrawsItsFramesWithoutAllocating) {
  const Step& step = GetParam();
  RunGame([&](TPlatform* p, QMGameManager&) {
    TWindowManager* wm = p->GetWindowManager();
    ASSERT_TRUE(AtTheMenu(p));
    wm->RunScriptString(wm->GetRoot(), step.script);
    wm->HandleEvent(MakeEvent(kEventMouseMove, kPointer.x, kPointer.y));
    Tick(p, 200 * 16);  // the scene has centred itself, banners and first flights are over
    ASSERT_NE(Find(step.window), nullptr) << step.name;
    if (step.shows & kTool) {
      auto* scene = WindowCast<QMSearch>(Find("puzzleWindow"));
      ASSERT_TRUE(scene && scene->HasTool()) << "the level hands the player its tool";
    }
    RunClockAMinute(p, step.clock);

    auto* display = dynamic_cast<platform::display::headless::Display*>(
        TDxDisplayHandler::Instance()->GetContext()->GetBackend());
    ASSERT_NE(display, nullptr);
    const uint64_t presents = display->PresentCount();
    const platform::display::Image before = Shown();
    const Counts counts = CountedFrames(p, step.clock);
    if (step.shows & kClouds) {
      EXPECT_NE(before.pixels, Shown().pixels) << "the clouds have moved on";
    }
    EXPECT_GE(display->PresentCount(), presents + 100) << "the frames were drawn";
    EXPECT_EQ(counts.heap, 0) << step.name;
    EXPECT_EQ(counts.script, 0) << step.name;
    if (step.clock == kNoClock) return;
    EXPECT_GE(counts.ticks, 3) << "the clock ticked, rewriting the time shown";
    if (step.clock == kArcadeClock) {
      EXPECT_EQ(counts.tickHeap, 0) << step.name;
      return;
    }
    // A search list's tick runs a script command, whose message still takes memory (the README
    // tells what), and nothing more: the time's new text is laid out and drawn without
    // allocating.
    EXPECT_LE(counts.tickHeap - counts.tickScript, kTickHeapBlocks * counts.ticks)
        << step.name << ": " << counts.ticks << " ticks, " << counts.tickHeap << " blocks, "
        << counts.tickScript << " of them the interpreter's";
  });
}

INSTANTIATE_TEST_SUITE_P(SampleSteps, SteadyFramesTest, testing::ValuesIn(kSteps),
                         [](const testing::TestParamInfo<Step>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
