// Loaded into a program under measure (LD_PRELOAD): notes the moment its first frame has been
// presented through a window surface to a window that is shown, and passes every call on to
// SDL. (A frame presented to a window still hidden is seen by nobody: the game presents one
// before it shows its window, and showing a full-screen window can take SDL 100 ms more.) The
// moment, in nanoseconds of the monotonic clock, is written as a line of text to the
// descriptor named by STARTUP_PROBE_FD, followed by the window's size and 1 when it is full
// screen, 0 when not: "NS WIDTH HEIGHT FULL". With STARTUP_PROBE_CHANGES=1 a line follows at
// each later present whose window differs in size or mode from the last line's (so the bench
// sees the game switch to a window). Nothing else of the program changes.
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

struct SDL_Window;
struct SDL_Rect;

namespace {

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// SDL_WINDOW_FULLSCREEN (set in SDL_WINDOW_FULLSCREEN_DESKTOP too) and SDL_WINDOW_SHOWN of
// SDL's window flags.
constexpr unsigned kWindowFullScreen = 0x1;
constexpr unsigned kWindowShown = 0x4;

// The last line written: -1 before the first.
std::atomic<long long> gLast{-1};

void NotePresent(SDL_Window* window) {
  static const auto flags = Next<unsigned (*)(SDL_Window*)>("SDL_GetWindowFlags");
  static const auto size = Next<void (*)(SDL_Window*, int*, int*)>("SDL_GetWindowSize");
  static const char* fd = std::getenv("STARTUP_PROBE_FD");
  static const bool changes = [] {
    const char* v = std::getenv("STARTUP_PROBE_CHANGES");
    return v && std::strcmp(v, "1") == 0;
  }();
  if (!fd || !flags || !size || (!changes && gLast.load() >= 0)) return;
  const unsigned f = flags(window);
  if (!(f & kWindowShown)) return;
  // The moment is taken before the window is asked its size.
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  int w = 0, h = 0;
  size(window, &w, &h);
  const int full = (f & kWindowFullScreen) ? 1 : 0;
  const long long key = ((long long)w << 32) | ((long long)h << 1) | full;
  long long last = gLast.load();
  if (last == key || (last >= 0 && !changes)) return;
  if (!gLast.compare_exchange_strong(last, key)) return;
  char line[64];
  const int n =
      std::snprintf(line, sizeof line, "%lld %d %d %d\n",
                    (long long)ts.tv_sec * 1000000000LL + (long long)ts.tv_nsec, w, h, full);
  if (n > 0 && write(std::atoi(fd), line, size_t(n)) < 0) return;
}

}  // namespace

extern "C" int SDL_UpdateWindowSurface(SDL_Window* window) {
  static const auto next = Next<int (*)(SDL_Window*)>("SDL_UpdateWindowSurface");
  const int result = next ? next(window) : -1;
  NotePresent(window);
  return result;
}

extern "C" int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
  static const auto next =
      Next<int (*)(SDL_Window*, const SDL_Rect*, int)>("SDL_UpdateWindowSurfaceRects");
  const int result = next ? next(window, rects, count) : -1;
  NotePresent(window);
  return result;
}
