// Start-up beside a bare SDL program, like for like in both window modes: the game from its
// exec to the first frame it presents, and idle_sdl_wait (SDL started, a window of the game's
// 800x600, one frame presented), each in a window and full screen. The game starts full screen
// the way a fresh installation does (hidden, sized to the desktop, then shown), and in a window
// once the player has chosen one with Alt+Enter; the bare program full screen opens its window
// the game's way. The four are started RUNS times each, taking turns so a busy spell on the
// machine falls on all. The first present to a shown window is seen by present_probe, loaded
// into each program alike, which writes its moment on the monotonic clock and the window's
// size and mode to a pipe; each figure is that moment less the one taken just before the
// program was started, and a start whose window is not of its kind's mode is not counted. All
// run on the X display named by DISPLAY (a virtual one: `ninja bench_startup` starts the bench
// under xvfb-run), with the same environment; xdotool presses the player's Alt+Enter.
// Target: the game's median at most 1.1 times the bare program's in the same window mode.
// Usage: startup_bench GAME SDL_PROGRAM PROBE_LIBRARY GAME_FOLDER [RUNS]
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

// The descriptor number the probe writes to in the started program.
constexpr int kProbeFd = 200;

long long NowNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

// Ends the program: asked first (SDL makes a quit event of it), then made to.
void End(pid_t pid) {
  kill(pid, SIGTERM);
  for (int i = 0; i < 300; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// What a start showed: the milliseconds from just before the start of argv to its first present
// (negative when it presented nothing within 30 s or did not start), and the window that frame
// went to.
struct Start {
  double ms = -1;
  int width = 0, height = 0;
  bool full = false;
};

// Reads one line of the probe's from fd into `line` (without its end); false when none came
// within the time allowed.
bool ReadProbeLine(int fd, std::string& pending, std::string& line, int timeoutMs) {
  const long long deadline = NowNs() + (long long)timeoutMs * 1000000;
  for (;;) {
    const size_t end = pending.find('\n');
    if (end != std::string::npos) {
      line = pending.substr(0, end);
      pending.erase(0, end + 1);
      return true;
    }
    const long long left = (deadline - NowNs()) / 1000000;
    pollfd p{fd, POLLIN, 0};
    if (left <= 0 || poll(&p, 1, int(left)) <= 0) return false;
    char buffer[256];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    pending.append(buffer, size_t(n));
  }
}

// Starts argv with the probe's pipe as kProbeFd, its output thrown away; the pipe's reading end
// in *readFd, or -1 when it did not start.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
            long long* startNs, int* readFd) {
  *readFd = -1;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], kProbeFd);
  // What either prints (the sound library's complaints on a machine without sound) is not
  // the bench's.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid;
  *startNs = NowNs();
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    return -1;
  }
  *readFd = fds[0];
  return pid;
}

Start ParseProbeLine(const std::string& line, long long startNs) {
  Start s;
  long long ns = 0;
  int full = 0;
  if (std::sscanf(line.c_str(), "%lld %d %d %d", &ns, &s.width, &s.height, &full) != 4)
    return Start{};
  s.ms = double(ns - startNs) / 1e6;
  s.full = full != 0;
  return s;
}

Start TimeToFirstPresent(const std::vector<std::string>& args,
                         const std::vector<std::string>& env) {
  long long start = 0;
  int fd;
  const pid_t pid = Spawn(args, env, &start, &fd);
  if (pid < 0) return Start{};
  std::string pending, line;
  const bool got = ReadProbeLine(fd, pending, line, 30000);
  close(fd);
  End(pid);
  return got ? ParseProbeLine(line, start) : Start{};
}

// Runs a program of the PATH in the bench's own environment to its end; true when it exited
// with 0.
bool RunToEnd(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Starts the game full screen, as a fresh installation does, and has the player switch it to a
// window with Alt+Enter (pressed through the X server's test extension, by xdotool): the game
// keeps that choice in its preferences in the data folder of env, as a player's does. True once
// the game has presented a frame to its window after the switch. It is then ended as asked: its
// loop keeps the choice as it takes the switch, before it takes the quit.
bool KeepWindowChoice(const std::vector<std::string>& game, std::vector<std::string> env) {
  env.push_back("STARTUP_PROBE_CHANGES=1");
  long long start = 0;
  int fd;
  const pid_t pid = Spawn(game, env, &start, &fd);
  if (pid < 0) return false;
  std::string pending, line;
  bool windowed = false;
  if (ReadProbeLine(fd, pending, line, 30000) && ParseProbeLine(line, start).full &&
      RunToEnd({"xdotool", "key", "alt+Return"})) {
    while (!windowed && ReadProbeLine(fd, pending, line, 10000))
      windowed = !ParseProbeLine(line, start).full;
  }
  close(fd);
  End(pid);
  return windowed;
}

// Connects to the X display for the rest of the bench's life. An X server whose last client
// leaves resets itself (it loads its fonts and compiles its keymap again, some tens of
// milliseconds of work on the bench's core), and a program started then would share the core
// with that: with the bench's own connection open, every program finds the display settled, as
// on a desktop where other programs are always connected. False when it cannot connect.
bool HoldDisplay() {
  void* x11 = dlopen("libX11.so.6", RTLD_NOW);
  const auto open =
      x11 ? reinterpret_cast<void* (*)(const char*)>(dlsym(x11, "XOpenDisplay")) : nullptr;
  return open && open(nullptr);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty()      ? 0
         : v.size() % 2 ? v[v.size() / 2]
                        : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr,
                 "usage: startup_bench GAME SDL_PROGRAM PROBE_LIBRARY GAME_FOLDER [RUNS]\n");
    return 2;
  }
  namespace fs = std::filesystem;
  const int runs = argc > 5 ? std::max(1, std::atoi(argv[5])) : 10;
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "startup_bench: no DISPLAY (run it under xvfb-run)\n");
    return 2;
  }
  if (!HoldDisplay()) {
    std::fprintf(stderr, "startup_bench: cannot connect to the X display %s\n",
                 std::getenv("DISPLAY"));
    return 2;
  }
  std::error_code ec;
  const std::string probe = fs::absolute(argv[3], ec).string();
  const std::string folder = fs::absolute(argv[4], ec).string();
  char pattern[] = "/tmp/startup_bench_XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string root = pattern;
  // The environment of all: this one without the switches that would change how a program
  // starts, and the probe; each start is given its data folder.
  std::vector<std::string> base;
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    if (v.rfind("ENGINE_HEADLESS=", 0) == 0 || v.rfind("LD_PRELOAD=", 0) == 0 ||
        v.rfind("XDG_DATA_HOME=", 0) == 0 || v.rfind("XDG_RUNTIME_DIR=", 0) == 0 ||
        v.rfind("STARTUP_PROBE_", 0) == 0)
      continue;
    base.push_back(v);
  }
  base.push_back("XDG_RUNTIME_DIR=" + root);
  base.push_back("LD_PRELOAD=" + probe);
  base.push_back("STARTUP_PROBE_FD=" + std::to_string(kProbeFd));
  const auto envWithData = [&](const std::string& data) {
    std::vector<std::string> env = base;
    env.push_back("XDG_DATA_HOME=" + data);
    return env;
  };
  auto fail = [&](const char* what) {
    std::fprintf(stderr, "startup_bench: %s\n", what);
    fs::remove_all(root, ec);
    return 1;
  };

  // The game starts full screen on a fresh installation, and in a window once the player has
  // chosen one with Alt+Enter. Each kind of start has a data folder made once by the game
  // itself: the full-screen one by a first start (which writes the player files), the windowed
  // one by a start in which the player switches to a window. Every timed start of the game
  // runs in a fresh copy of its kind's folder, so no start finds what an earlier one left.
  const std::vector<std::string> game = {argv[1], "-wd=" + folder, "--multiple"};
  const std::string fullData = root + "/full", windowData = root + "/window",
                    runData = root + "/run";
  fs::create_directories(fullData, ec);
  fs::create_directories(windowData, ec);
  if (TimeToFirstPresent(game, envWithData(fullData)).ms < 0)
    return fail("the game presented no frame");
  if (!KeepWindowChoice(game, envWithData(windowData)))
    return fail("the game did not switch to a window at Alt+Enter (is xdotool installed?)");

  // The bare program opens a plain window of the game's size, and a full-screen one made the
  // game's way: hidden, set to its final mode and size, and only then shown. (Made full screen
  // from the start, SDL waits for an answer from a window manager, which no virtual display
  // gives.)
  struct Program {
    const char* name;
    std::vector<std::string> args;
    std::string data;  // the game's data folder to copy for each start; none for the bare one
    bool full;
  };
  const Program programs[4] = {
      {"game, window", game, windowData, false},
      {"bare SDL, window", {argv[2], "800", "600"}, "", false},
      {"game, full screen", game, fullData, true},
      {"bare SDL, full screen", {argv[2], "800", "600", "full"}, "", true},
  };
  // One start: the game in a fresh copy of its folder. A start in the other window mode than
  // its kind's (or in a window not of the game's size) is a fault of the set-up, not a figure.
  auto startOnce = [&](const Program& program, Start* start) {
    fs::remove_all(runData, ec);
    if (!program.data.empty()) {
      fs::copy(program.data, runData, fs::copy_options::recursive, ec);
      if (ec) return false;
    }
    *start = TimeToFirstPresent(program.args, envWithData(runData));
    return start->ms >= 0 && start->full == program.full &&
           (program.full || (start->width == 800 && start->height == 600));
  };
  // A start of each first, not counted: the files all read come from the cache from then on.
  for (const Program& program : programs) {
    Start start;
    if (!startOnce(program, &start)) {
      std::fprintf(stderr, "startup_bench: %s: %s (%dx%d, %s)\n", program.name,
                   start.ms < 0 ? "no frame presented" : "a frame in the wrong mode", start.width,
                   start.height, start.full ? "full screen" : "window");
      fs::remove_all(root, ec);
      return 1;
    }
  }
  std::vector<double> times[4];
  int wrongMode[4] = {};
  Start shown[4];
  for (int i = 0; i < runs; ++i)
    for (int k = 0; k < 4; ++k) {
      // The order rotates each round, so none always comes first.
      const int which = (i + k) % 4;
      Start start;
      if (startOnce(programs[which], &start)) {
        times[which].push_back(start.ms);
        shown[which] = start;
      } else if (start.ms >= 0) {
        ++wrongMode[which];
      }
    }
  fs::remove_all(root, ec);
  double load[3] = {};
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3) load[0] = -1;
    std::fclose(f);
  }
  std::printf("exec to first frame presented, %d runs each, load average %.2f %.2f %.2f\n", runs,
              load[0], load[1], load[2]);
  for (int k = 0; k < 4; ++k) {
    if (times[k].empty()) {
      std::printf("%-22s no run presented a frame in its mode\n", programs[k].name);
      continue;
    }
    std::printf("%-22s median %8.1f ms  best %8.1f ms  worst %8.1f ms  (%zu runs, %dx%d)",
                programs[k].name, Median(times[k]),
                *std::min_element(times[k].begin(), times[k].end()),
                *std::max_element(times[k].begin(), times[k].end()), times[k].size(),
                shown[k].width, shown[k].height);
    if (wrongMode[k]) std::printf(", %d in the wrong mode not counted", wrongMode[k]);
    std::printf("\n");
  }
  // Like for like: each game start beside the bare program in the same window mode.
  for (int k = 0; k < 4; k += 2)
    if (!times[k].empty() && !times[k + 1].empty())
      std::printf("%s / %s: %.2f (median), %.2f (best) (target <= 1.10)\n", programs[k].name,
                  programs[k + 1].name, Median(times[k]) / Median(times[k + 1]),
                  *std::min_element(times[k].begin(), times[k].end()) /
                      *std::min_element(times[k + 1].begin(), times[k + 1].end()));
  return 0;
}
