// The sound thread refilling streams while the main thread plays, changes volumes and takes
// the ends; run under ThreadSanitizer with the rest of the threaded tests.
#include "SoundFixture.h"

#include <chrono>
#include <fstream>
#include <set>

namespace {

// The thread wakes every 50 ms of real time; each wait gives it the chance to run a pass.
void LetTheThreadRun() { std::this_thread::sleep_for(std::chrono::milliseconds(60)); }

// The ids of this process's threads.
std::set<std::string> ThreadIds() {
  std::set<std::string> ids;
  for (const auto& entry : fs::directory_iterator("/proc/self/task"))
    ids.insert(entry.path().filename().string());
  return ids;
}

// How often a thread has gone to sleep so far: each wait is one. Being pre-empted by other
// programs (which a loaded machine does often) is counted apart, and left out here.
long Sleeps(const std::string& tid) {
  std::ifstream status("/proc/self/task/" + tid + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
      return std::stol(line.substr(line.find(':') + 1));
  return -1;
}

}  // namespace

class SoundThread : public SoundTest {};

TEST_F(SoundThread, ThreadRefillsAndTheEndArrivesOnTheMainThread) {
  // A manager of its own that runs the thread, over the fixture's asset manager.
  mManager.reset();
  mManager = std::make_unique<TSoundManager>();
  auto device = std::make_unique<platform::audio::headless::Device>(44100);
  mDevice = device.get();
  ASSERT_TRUE(mManager->Init(std::move(device), true));

  auto click = TSound::Get(MakeOgg("click.ogg", 0.3), true, 1000);
  auto music = TSound::Get(MakeOgg("music.ogg", 3.0), false, 1001);
  ASSERT_TRUE(click && music);
  EndRecorder ends;
  auto c = click->Play(false);
  c->SetCallBack(&ends);
  auto m = music->Play(true);

  for (int i = 0; i < 200 && ends.ends.empty(); ++i) {
    platform::os::AdvanceVirtualTime(200);
    mManager->SetGroupVolume(1001, i % 2 ? 0.5f : 0.7f);
    LetTheThreadRun();
    mManager->DispatchCallBacks();
  }
  ASSERT_EQ(ends.ends.size(), 1u);
  EXPECT_EQ(ends.threads[0], std::this_thread::get_id());
  EXPECT_EQ(mManager->GetStreamCount(), 1u);
  EXPECT_GT(mDevice->GetMixedFrames(), 0u);
  m->Stop();
  EXPECT_EQ(mManager->GetStreamCount(), 0u);
}

// Teardown order of the platform: the manager (and its thread) goes while sounds still play and
// their callbacks, instances and sounds are still held by the game.
TEST_F(SoundThread, SoundsInstancesAndCallbacksOutliveTheManagerSafely) {
  mManager.reset();
  mManager = std::make_unique<TSoundManager>();
  auto device = std::make_unique<platform::audio::headless::Device>(44100);
  mDevice = device.get();
  ASSERT_TRUE(mManager->Init(std::move(device), true));

  auto music = TSound::Get(MakeOgg("music.ogg", 3.0), false, 1001);
  auto click = TSound::Get(MakeOgg("click.ogg", 0.2), true, 1000);
  ASSERT_TRUE(music && click);
  auto ends = std::make_unique<EndRecorder>();
  auto m = music->Play(true);
  auto c = click->Play(false);
  m->SetCallBack(ends.get());
  c->SetCallBack(ends.get());
  for (int i = 0; i < 10; ++i) {
    platform::os::AdvanceVirtualTime(100);
    LetTheThreadRun();
  }
  mManager.reset();
  EXPECT_TRUE(ends->ends.empty()) << "no callback runs while the sound system shuts down";
  EXPECT_EQ(m->GetStream(), nullptr);
  EXPECT_EQ(c->GetStream(), nullptr);
  EXPECT_FALSE(music->Play(false)) << "no manager, no instance";
  EXPECT_NE(Log().find("No Sound Manager"), std::string::npos);
  m->SetPaused(true);
  m->Stop();
  music->StopAll();
  ends.reset();
  music.reset();
  click.reset();
  EXPECT_EQ(m->GetSound(), nullptr);
}

// On the real clock, with music streaming: the thread sleeps from one pass to the next (about
// two a second) instead of waking every 50 ms, and still refills in time. The music is two
// seconds of silence, then a second of tone: its 2-second buffer holds only the silence at
// first, so the tone is heard only if the thread refills the buffer before it plays there, and
// the end is heard only if the thread keeps passing.
TEST_F(SoundThread, ThreadSleepsBetweenPassesAndStillRefillsInTime) {
  mManager.reset();
  platform::os::UseVirtualClock(false);
  mManager = std::make_unique<TSoundManager>();
  auto device = std::make_unique<platform::audio::headless::Device>(44100);
  mDevice = device.get();
  const std::set<std::string> before = ThreadIds();
  ASSERT_TRUE(mManager->Init(std::move(device), true));
  std::string thread;
  for (const std::string& id : ThreadIds())
    if (!before.count(id)) thread = id;
  ASSERT_FALSE(thread.empty()) << "the sound thread is running";

  std::vector<int16_t> pcm(size_t(44100 * 2) * 2, 0);
  const std::vector<int16_t> tone = testsupport::SineFrames(44100, 2, 1.0, 441.0);
  pcm.insert(pcm.end(), tone.begin(), tone.end());
  const std::string path = (mDir / "late.ogg").string();
  ASSERT_TRUE(testsupport::WriteBytes(path, testsupport::EncodeOgg(pcm, 2, 44100)));
  // Streamed, not loaded whole.
  auto music = TSound::Get(str(("::" + path).c_str()), false, 1001);
  ASSERT_TRUE(music);
  EndRecorder ends;
  mDevice->TakeMixed();
  auto m = music->Play(false);
  ASSERT_TRUE(m);
  m->SetCallBack(&ends);
  const long sleeps0 = Sleeps(thread);
  ASSERT_GE(sleeps0, 0) << "the thread's sleeps can be counted";
  for (int i = 0; i < 50 && ends.ends.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    mManager->DispatchCallBacks();
  }
  const long woke = Sleeps(thread) - sleeps0;
  std::vector<int16_t> mixed = mDevice->TakeMixed();

  EXPECT_EQ(ends.ends.size(), 1u) << "the end was heard";
  // About two passes a second; a thread that wakes every 50 ms sleeps twenty times a second.
  const double seconds = double(mixed.size() / 2) / 44100.0;
  EXPECT_LE(double(woke), 5.0 * seconds + 4.0)
      << "the sound thread woke " << woke << " times in " << seconds << " s";
  // The tone starts two seconds in (give or take the start-up) and sounds its whole second.
  size_t start = 0;
  while (start < mixed.size() / 2 && std::abs(int(mixed[2 * start])) < 1000) ++start;
  EXPECT_NEAR(double(start) / 44100.0, 2.0, 0.15);
  for (size_t from = start; from + 4410 <= start + 44100 * 9 / 10; from += 4410)
    EXPECT_GT(Rms(mixed, from, from + 4410), 4000.0) << "a gap at frame " << from;
}
