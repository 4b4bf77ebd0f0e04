// Animations built from Lua step tables and run on the virtual clock.
#include "AnimTestSupport.h"
#include "anim/KAnimDescription.h"
#include "anim/KAnimFilterStack.h"
#include "anim/KAnimMultiple.h"
#include "anim/KAnimProperties.h"
#include "anim/KAnimQueue.h"
#include "anim/KAnimSteps.h"
#include "core/EngineLog.h"
#include "render/QMSearchableSprite.h"
#include "render/TAnimatedSprite.h"
#include "script/binding/TScript.h"
#include "render/sprites/SpriteTestSupport.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Degrees in the steps become radians on the sprite, so 90 degrees is checked as kPi / 2.
constexpr float kPi = 3.14159265f;

}  // namespace

// Each test gets one 64 by 32 sprite at (10, 20); Build turns a Lua step table into a queue and a
// filter stack over it, and Step advances the modal clock that both run on. Tests that build a
// second time cancel and release the old queue first, by hand or through Rebuild, because Build
// itself does not.
class DescriptionTest : public AnimTest {
protected:
  void SetUp() override {
    AnimTest::SetUp();
    // The texture's size matters for anchorPoint steps: an anchor of (0.5, 0.5) becomes an origin
    // of (32, 16).
    sprite = TSprite::Create(0, RecordingTexture::Make(1, 64, 32, nullptr));
    // Position steps without a full "from" start here; for example a missing y keeps 20.
    KSetSpritePosition(*sprite, TVec2(10, 20));
  }
  void TearDown() override {
    // Cancelled before the reference is dropped, the order Rebuild keeps too.
    if (queue) {
      queue->Cancel();
      KReleaseRef(queue);
    }
    if (filters) KReleaseRef(filters);
    AnimTest::TearDown();
  }
  // Builds the steps into a new queue over the sprite and starts it.
  void Build(const std::string& steps, bool start = true) {
    queue = new KAnimQueue();
    // The filter stack is replaced at each Build, so filters always belongs to the table built
    // last.
    if (filters) KReleaseRef(filters);
    filters = new KAnimFilterStack();
    StepBuildContext c;
    c.container = queue;
    // The address of the sprite member, not the sprite: a sprite assigned to it before Build, as
    // the animation test does, is the one animated.
    c.target = &sprite;
    c.clock = &modal->GetClock();
    // The record carries each step's end value to the next step of its type, which is how a step
    // with no "from" starts where the last one ended.
    c.record = &record;
    c.filters = filters;
    auto t = Table(steps);
    // A failed assertion here ends only Build, not the test.
    ASSERT_TRUE(t) << steps;
    BuildAnimSequence(c, *t);
    // Passing false leaves the queue unstarted so a test can count its waiting steps before any of
    // them runs.
    if (start) queue->Start();
  }
  TVec2 Position() const { return KGetSpritePosition(*sprite); }
  // The engine log, opened for the test in a folder of its own.
  void OpenLog() {
    // The test's name and the process id keep each test's log in its own folder.
    logFolder = std::filesystem::temp_directory_path() /
                ("description_" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                 "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(logFolder);
    OpenEngineLog(logFolder.c_str());
  }
  std::string Log() const {
    std::ifstream in(logFolder / "logfile.txt");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  void CloseLog() {
    // The log is closed before its folder is removed.
    OpenEngineLog(nullptr);
    std::filesystem::remove_all(logFolder);
  }
  void Rebuild(const std::string& steps) {
    if (queue) {
      queue->Cancel();
      KReleaseRef(queue);
      queue = nullptr;
    }
    Build(steps);
  }

  boost::shared_ptr<TSprite> sprite;
  PropertyRecord record;
  KAnimQueue* queue = nullptr;
  KAnimFilterStack* filters = nullptr;
  std::filesystem::path logFolder;
};

// A duration of 500.9 runs as 500: nothing at 499 ms, the command at 500. A wait with a message
// ignores its duration: after 100 ms it still waits, and the message 2016 ends it and runs the
// command at once.
TEST_F(DescriptionTest, WaitsTruncateFractionsAndMessageWaitsIgnoreDuration) {
  Build("{ {type='wait', duration=500.9}, {type='command', command='gDone = 1'} }");
  Step(499);
  EXPECT_EQ(host->GetGlobalNumber("gDone"), 0.0);
  Step(1);
  EXPECT_EQ(host->GetGlobalNumber("gDone"), 1.0);
  queue->Cancel();
  KReleaseRef(queue);

  Build("{ {type='wait', message=2016, duration=10}, {type='command', command='gDone = 2'} }");
  Step(100);
  EXPECT_EQ(host->GetGlobalNumber("gDone"), 1.0);
  auto* waiter = dynamic_cast<KAnimMessageWaiter*>(queue->GetCurrent());
  ASSERT_NE(waiter, nullptr);
  EXPECT_EQ(waiter->GetId(), 2016);
  EXPECT_TRUE(waiter->OnMessage(2016));
  EXPECT_EQ(host->GetGlobalNumber("gDone"), 2.0);
}

// A message past the int range waits for the range's edge; one that is not a number is no
// message, so the step is a timer.
TEST_F(DescriptionTest, MessageWaitsPastTheIntRangeTakeItsEdges) {
  Build("{ {type='wait', message=1e30}, {type='command', command='gDone = 3'} }");
  auto* waiter = dynamic_cast<KAnimMessageWaiter*>(queue->GetCurrent());
  ASSERT_NE(waiter, nullptr);
  // 1e30 is clamped to 2147483647, the largest int.
  EXPECT_EQ(waiter->GetId(), 2147483647);
  queue->Cancel();
  KReleaseRef(queue);

  // In Lua 0/0 is NaN, so this step has no message and is a 10 ms timer.
  Build("{ {type='wait', message=0/0, duration=10}, {type='command', command='gDone = 4'} }");
  Step(10);
  EXPECT_EQ(host->GetGlobalNumber("gDone"), 4.0);
}

TEST_F(DescriptionTest, PositionStepsChainThroughTheRecordAndPartialFromsKeepTheRest) {
  Build(
      "{ {type='position', from={5}, to={100, 50}, duration=100},"
      "  {type='position', to={0, 0}, duration=100},"
      "  {type='position', duration=100} }");
  // One millisecond of 100 is 1%: x goes from 5 toward 100, 5 + 95 × 0.01 = 5.95; y goes from the
  // sprite's 20 toward 50, 20 + 30 × 0.01 = 20.3.
  Step(1);
  EXPECT_NEAR(Position().x, 5.95f, 1e-3);
  EXPECT_NEAR(Position().y, 20.3f, 1e-3) << "a missing component keeps the sprite's own";
  Step(99);
  EXPECT_EQ(Position(), TVec2(100, 50));
  // Halfway from (100, 50) to (0, 0) is (50, 25).
  Step(50);
  EXPECT_EQ(Position(), TVec2(50, 25)) << "the second starts where the first ended";
  Step(50);
  Step(50);
  EXPECT_EQ(Position(), TVec2(0, 0)) << "no from and no to: it holds still";
  EXPECT_EQ(record["position"][0], 0.0f);
}

TEST_F(DescriptionTest, RotationIsInDegreesAndAddsToTheCurrentTurn) {
  // 0.3 radians; 90 degrees on top gives 0.3 + pi/2. Eleven steps of 10 ms run past the 100 ms
  // end.
  sprite->GetDrawState().transform.Rotate(0.3f);
  Build("{ {type='rotation', from=0, to=90, duration=100} }");
  for (int i = 0; i < 11; ++i) Step(10);
  EXPECT_NEAR(Angle(*sprite), 0.3f + kPi / 2, 1e-4);
  EXPECT_EQ(record["rotation"][0], 90.0f) << "the record keeps degrees";
}

TEST_F(DescriptionTest, ScaleComposesWithAnExistingScale) {
  sprite->GetDrawState().transform.Scale(3.0f);
  Build("{ {type='scale', from={2, 2}, to={4, 4}, duration=100} }");
  // After 1 ms of 100 the step's scale is 2 + 2 × 0.01 = 2.02, times the existing 3 = 6.06; at the
  // end it is 4 × 3 = 12.
  Step(1);
  EXPECT_NEAR(ScaleX(*sprite), 3.0f * 2.02f, 1e-3) << "the step's values multiply the transform";
  Step(100);
  EXPECT_NEAR(ScaleX(*sprite), 12.0f, 1e-3);

  sprite->GetDrawState().transform = TMat3();
  sprite->GetDrawState().transform.Scale(2.0f);
  record.clear();
  queue->Cancel();
  KReleaseRef(queue);
  // The default "from" is (1, 1), not the sprite's scale of 2, and the zero x of "to" is stored as
  // FLT_EPSILON.
  Build("{ {type='scale', to={0, 3}, duration=100} }");
  auto* scale = dynamic_cast<KAnimScale<KSpritePtr>*>(queue->GetCurrent());
  ASSERT_NE(scale, nullptr);
  EXPECT_EQ(scale->GetFrom(), TVec2(1, 1)) << "not the sprite's own scale";
  EXPECT_EQ(scale->GetTo().x, FLT_EPSILON) << "a zero becomes the float epsilon";
}

TEST_F(DescriptionTest, OpacityReadsNumbersInStringsAndUnknownEaseIsLinear) {
  Build(
      "{ {type='opacity', from=1, to='0.5', duration=100, ease='Sin'},"
      "  {type='opacity', to=true, duration=100},"
      "  {type='anchorPoint', to={0.5, 0.5}, duration=0, ease='powerOut'} }");
  // The string '0.5' is read as a number, and the unknown ease 'Sin' is linear: halfway from 1 to
  // 0.5 gives 0.75.
  Step(50);
  EXPECT_FLOAT_EQ(sprite->GetDrawState().alpha, 0.75f) << "linear";
  Step(50);
  EXPECT_FLOAT_EQ(sprite->GetDrawState().alpha, 0.5f);
  auto* second = dynamic_cast<KAnimOpacity<KSpritePtr>*>(queue->GetCurrent());
  ASSERT_NE(second, nullptr);
  // to=true gives no number, so the second step's end stays 0.5, the value the first step ended
  // on.
  EXPECT_EQ(second->GetTo(), 0.5f) << "a boolean gives no floats";
  Step(100);
  Step(1);
  // The zero-length anchorPoint step applies (0.5, 0.5) of 64 by 32 at its first pass.
  EXPECT_EQ(sprite->GetDrawState().origin, TVec2(32, 16));
}

TEST_F(DescriptionTest, EaseNamesPickTheirCurves) {
  Build("{ {type='position', to={100, 20}, duration=100, ease='powerOut'} }");
  Step(50);
  // powerOut at halfway gives 0.875, which is 1 - 0.5³: x = 10 + 90 × 0.875 = 88.75.
  EXPECT_NEAR(Position().x, 10 + 90 * 0.875f, 1e-3);
}

TEST_F(DescriptionTest, GroupsRunTogetherAndFilterStepsAddNoLength) {
  Build(
      "{ {type='blur', from=0, to=4, duration=300},"
      "  {type='multiple', {type='position', to={30, 20}, duration=100},"
      "                    {type='opacity', to=0, duration=200}, 7, {type='nothing'}},"
      "  {type='multiple'},"
      "  {type='command', command='gDone = 3'} }");
  // The blur goes onto the filter stack with its 300 ms and not into the queue, so the group
  // becomes the current step.
  EXPECT_EQ(filters->GetFilterCount(), 1u);
  EXPECT_EQ(filters->GetDuration(), 300.0f);
  auto* group = dynamic_cast<KAnimMultiple*>(queue->GetCurrent());
  ASSERT_NE(group, nullptr) << "the blur step starts nothing";
  // Only the position and opacity entries become children; the number 7 and the 'nothing' step add
  // none.
  EXPECT_EQ(group->GetChildCount(), 2u);
  // At 150 ms the 100 ms move has ended but the 200 ms fade still runs, so the command waits; by
  // 210 ms the group is done, and the empty group does not hold up the command.
  Step(150);
  EXPECT_EQ(Position(), TVec2(30, 20));
  EXPECT_EQ(host->GetGlobalNumber("gDone"), 0.0);
  Step(60);
  EXPECT_EQ(host->GetGlobalNumber("gDone"), 3.0) << "the empty group built nothing";
}

TEST_F(DescriptionTest, AGroupWhoseEntriesBuildNothingLetsTheQueueGoOn) {
  // A filter step and an "animation" step over a plain sprite: a group, but nothing in it.
  Build(
      "{ {type='multiple', {type='blur', from=0, to=2, duration=10}, {type='animation'}},"
      "  {type='command', command='gDone = 4'} }");
  // No Step is needed: a group with no children ends as it starts, and the queue goes straight on
  // to the command.
  EXPECT_EQ(host->GetGlobalNumber("gDone"), 4.0);
}

TEST_F(DescriptionTest, RemoveWindowAndUnknownSteps) {
  auto parent = boost::shared_ptr<QMSearchableSprite>(new QMSearchableSprite(0));
  parent->AddSprite(sprite, "piece");
  Build(
      "{ {type='wait', duration=10}, {type='remove'}, {type='window', window='x'},"
      "  {type='window', window='', command='clear'}, {type='Position'}, {type='animation'} }",
      false);
  // Of the six steps only the wait and the remove are queued; the windows, the capitalised
  // 'Position' and an 'animation' over a plain sprite build nothing.
  EXPECT_EQ(queue->GetWaitingCount(), 2u) << "wait and remove; the rest build nothing";
  queue->Start();
  EXPECT_EQ(parent->GetSprite("piece"), sprite);
  // The remove runs after the 10 ms wait and takes the sprite out of its parent under "piece".
  Step(20);
  EXPECT_EQ(parent->GetSprite("piece"), nullptr);
}

TEST_F(DescriptionTest, AnimationStepPlaysTheSpriteScriptUntilItCallsAnimDone) {
  auto animated = TAnimatedSprite::Create(0);
  animated->SetClock(&modal->GetClock());
  TScript* script = animated->GetScript();
  ASSERT_NE(script, nullptr);
  script->DoLuaString("gPlayed = 0 function DoAnim() gPlayed = 1 AnimDone() end");
  // The animated sprite replaces the fixture's sprite before Build, so the step's target is the
  // one with a script.
  sprite = animated;
  Build("{ {type='animation'}, {type='command', command='gAfter = 1'} }");
  // Up to five passes of 10 ms each run the sprite script's task when it is ready, and stop early
  // once the command after the step has run.
  for (int i = 0; i < 5 && host->GetGlobalNumber("gAfter") == 0.0; ++i) {
    Step(10);
    if (script->Ready(0)) script->DoTask();
  }
  EXPECT_EQ(script->GetGlobalNumber("gPlayed"), 1.0);
  EXPECT_EQ(host->GetGlobalNumber("gAfter"), 1.0) << "AnimDone ended the step";
  EXPECT_EQ(animated->GetCurrentFrame(), 0);
}

// A duration at or below zero, or not a number at all, ends a step at its first pass at its end
// value, as zero does; the steps after it run on.
TEST_F(DescriptionTest, DurationsAtOrBelowZeroOrNotFiniteEndTheStepAtOnce) {
  // In Lua -1/0 and 1/0 are infinities and 0/0 is NaN; -1e300 is finite but far below zero.
  const char* const durations[] = {"-100", "-1", "0", "-1/0", "1/0", "0/0", "-1e300"};
  for (const char* d : durations) {
    SCOPED_TRACE(d);
    sprite->GetDrawState().transform = TMat3();
    sprite->GetDrawState().alpha = 1.0f;
    record.clear();
    host->DoLuaString("gDone = 0");
    const std::string ms = std::string(", duration=") + d + "}";
    // All five steps share one duration; a single 1 ms pass must end them all and run the command.
    Rebuild("{ {type='multiple', {type='position', from={0, 0}, to={50, 60}" + ms +
            ", {type='opacity', from=1, to=0.25" + ms + ", {type='rotation', from=0, to=90" + ms +
            ", {type='scale', from={1, 1}, to={2, 2}" + ms + ", {type='wait'" + ms +
            "}, {type='command', command='gDone = 1'} }");
    Step(1);
    EXPECT_EQ(host->GetGlobalNumber("gDone"), 1.0) << "the steps ended";
    Step(500);
    // The 500 ms pass confirms nothing moves on afterwards: each property keeps its end value.
    EXPECT_EQ(Position(), TVec2(50, 60));
    EXPECT_FLOAT_EQ(sprite->GetDrawState().alpha, 0.25f);
    EXPECT_NEAR(Angle(*sprite), kPi / 2, 1e-4);
    EXPECT_NEAR(ScaleX(*sprite), 2.0f, 1e-4);

    // A filter step's duration drives the sprite's filter stack the same way.
    Rebuild(std::string("{ {type='darken', from=1, to=0.5, duration=") + d + "} }");
    // The filter stack is given its target and started by hand, since Build starts only the queue.
    filters->SetTarget(sprite);
    filters->Start();
    EXPECT_TRUE(filters->IsRunning());
    Step(1);
    EXPECT_FALSE(filters->IsRunning()) << "the filters ended at their end values";
  }
}

// A duration past the millisecond range, even one that single precision cannot hold, keeps the
// step running as the longest wait does, in property, wait and filter steps alike.
TEST_F(DescriptionTest, DurationsPastTheMillisecondRangeHoldTheStepAsTheLongestWait) {
  // 1e39 is past the single-precision range of about 3.4e38, 4294967296 is 2^32, and 1e30 is a
  // finite float past any millisecond count.
  for (const char* d : {"1e308", "1e39", "4294967296", "1e30"}) {
    SCOPED_TRACE(d);
    KSetSpritePosition(*sprite, TVec2(0, 0));
    record.clear();
    host->DoLuaString("gDone = 0");
    const std::string ms = std::string(", duration=") + d + "}";
    Rebuild("{ {type='multiple', {type='position', from={0, 0}, to={50, 60}" + ms +
            ", {type='wait'" + ms + "}, {type='command', command='gDone = 1'} }");
    Step(1);
    // After 10001 ms the wait still holds the command back, and the move has barely left zero.
    Step(10000);
    EXPECT_EQ(host->GetGlobalNumber("gDone"), 0.0) << "the steps still run";
    EXPECT_LT(Position().x, 0.01f);

    Rebuild(std::string("{ {type='darken', from=1, to=0.5, duration=") + d + "} }");
    filters->SetTarget(sprite);
    filters->Start();
    Step(1);
    Step(10000);
    EXPECT_TRUE(filters->IsRunning());
    filters->Cancel();
  }
}

// A step through a value that is not a finite number is refused with a line in the log: it
// waits its time, the sprite keeps its value and the next step starts from the one before.
TEST_F(DescriptionTest, StepsThroughValuesThatAreNotFiniteChangeNothingAndSaySo) {
  OpenLog();
  // Each pair holds the record's name for the step and its text without the duration; the -3e38 to
  // 3e38 case has finite ends whose span, 6e38, is past the float range.
  const char* const steps[][2] = {
      {"position", "{type='position', to={0/0, 5}"},
      {"position", "{type='position', from={-3e38, 0}, to={3e38, 0}"},
      {"scale", "{type='scale', to={100/0, 1}"},
      {"scale", "{type='scale', from={0/0}, to={2, 2}"},
      {"rotation", "{type='rotation', to=1/0"},
      {"rotation", "{type='rotation', from=-1/0, to=90"},
      {"opacity", "{type='opacity', to=0/0"},
      {"anchorPoint", "{type='anchorPoint', to={1/0, 0}"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step[1]);
    // Rotation, scale, translation, alpha and origin are all set away from their defaults, so a
    // change to any of them would show.
    TMat3 start;
    start.Rotate(0.5f);
    start.Scale(2.0f);
    start.m[2].x = 10;
    start.m[2].y = 20;
    sprite->GetDrawState().transform = start;
    sprite->GetDrawState().alpha = 0.5f;
    sprite->GetDrawState().origin = TVec2(3, 4);
    record.clear();
    // The record is seeded with (1, 1), so a refused step that wrote to it would show.
    record[step[0]] = KFloatsOf(TVec2(1, 1));
    host->DoLuaString("gDone = 0");
    Rebuild(std::string("{ ") + step[1] +
            ", duration=100}, {type='command', command='gDone = 1'} }");
    // A refused step still takes its 100 ms: not done at 50, done at 101.
    Step(50);
    EXPECT_EQ(host->GetGlobalNumber("gDone"), 0.0) << "the refused step waits its time";
    Step(51);
    EXPECT_EQ(host->GetGlobalNumber("gDone"), 1.0);
    for (int row = 0; row < 3; ++row) {
      EXPECT_EQ(sprite->GetDrawState().transform.m[row].x, start.m[row].x) << row;
      EXPECT_EQ(sprite->GetDrawState().transform.m[row].y, start.m[row].y) << row;
    }
    EXPECT_EQ(sprite->GetDrawState().alpha, 0.5f);
    EXPECT_EQ(sprite->GetDrawState().origin, TVec2(3, 4));
    EXPECT_EQ(record[step[0]], KFloatsOf(TVec2(1, 1))) << "the record keeps its value";
    EXPECT_NE(Log().find(std::string("a \"") + step[0] +
                         "\" step with a value that is not a finite number changes nothing"),
              std::string::npos)
        << Log();
  }
  CloseLog();
}

// A group that holds itself, or groups nested past any real use, are left out with a line in
// the log; the rest of the table builds and runs. Deep nesting short of that bound works.
TEST_F(DescriptionTest, AGroupHoldingItselfOrNestedPastTheBoundIsLeftOutAndTheRestRuns) {
  OpenLog();
  // gRec holds itself as its second entry, and its third is a group holding gRec again; both
  // self-references are dropped while the move and the fade still run.
  Build(
      "(function()\n"
      "  gRec = {type='multiple', {type='position', to={30, 40}, duration=10}}\n"
      "  gRec[2] = gRec\n"
      "  gRec[3] = {type='multiple', gRec, {type='opacity', to=0.5, duration=10}}\n"
      "  return { gRec, {type='command', command='gDone = 1'} }\n"
      "end)()");
  Step(11);
  EXPECT_EQ(Position(), TVec2(30, 40));
  EXPECT_FLOAT_EQ(sprite->GetDrawState().alpha, 0.5f);
  EXPECT_EQ(host->GetGlobalNumber("gDone"), 1.0);
  EXPECT_NE(Log().find("a \"multiple\" step holds itself; the inner one is left out"),
            std::string::npos)
      << Log();

  // The same step table twice in one group is no cycle.
  Rebuild(
      "(function()\n"
      "  local move = {type='position', to={70, 80}, duration=10}\n"
      "  return { {type='multiple', move, {type='multiple', move}} }\n"
      "end)()");
  // The same move table reached twice gives two children, one of them the inner group.
  auto* group = dynamic_cast<KAnimMultiple*>(queue->GetCurrent());
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetChildCount(), 2u);
  // Nor is one group table reached through several groups: each place runs it.
  host->DoLuaString("gCount = 0");
  Rebuild(
      "(function()\n"
      "  local shared = {type='multiple', {type='command', command='gCount = gCount + 1'}}\n"
      "  return { shared, {type='multiple', shared, {type='multiple', shared}} }\n"
      "end)()");
  // The shared group runs in each of its three places, and the command steps end at once, so the
  // count is 3 before any Step.
  EXPECT_EQ(host->GetGlobalNumber("gCount"), 3.0);

  for (int depth : {150, 1000, 1001, 20000}) {
    SCOPED_TRACE(depth);
    KSetSpritePosition(*sprite, TVec2(0, 0));
    record.clear();
    host->DoLuaString("gDone = 0");
    Rebuild(
        "(function()\n"
        "  local inner = {type='position', to={5, 6}, duration=10}\n"
        "  for i = 1, " +
        std::to_string(depth) +
        " do inner = {type='multiple', inner} end\n"
        "  return { inner, {type='command', command='gDone = 1'} }\n"
        "end)()");
    Step(11);
    EXPECT_EQ(host->GetGlobalNumber("gDone"), 1.0);
    // Nesting of 150 or 1000 groups still moves the sprite; at 1001 and 20000 the nested move is
    // left out, but the command after it runs.
    EXPECT_EQ(Position(), depth <= 1000 ? TVec2(5, 6) : TVec2(0, 0));
    EXPECT_EQ(Log().find("nested deeper than 1000 are left out") != std::string::npos, depth > 1000)
        << Log();
  }
  CloseLog();
}

// Steps that end as they start move the queue on in a loop, however many there are.
TEST_F(DescriptionTest, ThirtyThousandStepsThatEndAsTheyStartRunInOneGo) {
  // The loop makes 15000 pairs: each group holds only a blur, which goes to the filter stack, so
  // the group ends at once, and each command runs at once; the move at 30001 is the first step
  // that waits.
  Build(
      "(function()\n"
      "  gCount = 0\n"
      "  local steps = {}\n"
      "  for i = 1, 30000, 2 do\n"
      "    steps[i] = {type='multiple', {type='blur', to=1}}\n"
      "    steps[i + 1] = {type='command', command='gCount = gCount + 1'}\n"
      "  end\n"
      "  steps[30001] = {type='position', to={9, 9}, duration=10}\n"
      "  return steps\n"
      "end)()");
  EXPECT_EQ(host->GetGlobalNumber("gCount"), 15000.0);
  // The move is the current step, not a waiting one, so nothing is left waiting.
  EXPECT_EQ(queue->GetWaitingCount(), 0u);
  Step(11);
  EXPECT_EQ(Position(), TVec2(9, 9));
}

// Finite values can still carry a sprite past what single precision holds: a scale multiplied
// onto a scale, an anchor point times the picture's size. The sprite keeps the last value it
// could take, the step says so once, and the steps after it run.
TEST_F(DescriptionTest, StepsPastTheFloatRangeKeepTheLastValueTheSpriteCouldTake) {
  OpenLog();
  struct Case {
    const char* steps;
    float scale;  // of the sprite at the end, over its start of 2
    TVec2 origin;
  };
  // First case: the zero-length scale makes the sprite 2 × 1e30 = 2e30, and the second step would
  // carry it toward 2e60, so it stays 2e30. Second: 1e38 × 64 is past the range, so the origin
  // stays (3, 4). Third: (0.5, 0.25) of 64 by 32 gives (32, 8), and -1e38 × 64 is refused, so (32,
  // 8) stays.
  const Case cases[] = {
      {"{type='scale', to={1e30, 1e30}, duration=0},"
       " {type='scale', from={1, 1}, to={1e30, 1e30}, duration=10}",
       2e30f, TVec2(3, 4)},
      {"{type='anchorPoint', to={1e38, 0.5}, duration=0}", 2.0f, TVec2(3, 4)},
      {"{type='anchorPoint', to={0.5, 0.25}, duration=0},"
       " {type='anchorPoint', to={-1e38, 1}, duration=10}",
       2.0f, TVec2(32, 8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    TMat3 start;
    start.Scale(2.0f);
    sprite->GetDrawState().transform = start;
    sprite->GetDrawState().origin = TVec2(3, 4);
    record.clear();
    host->DoLuaString("gDone = 0");
    Rebuild(std::string("{ ") + c.steps + ", {type='command', command='gDone = 1'} }");
    // Six passes of 3 ms go past the 10 ms steps, and after each pass the matrix and the origin
    // must still be finite.
    for (int i = 0; i < 6; ++i) {
      Step(3);
      const TMat3& m = sprite->GetDrawState().transform;
      for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 2; ++col) ASSERT_TRUE(std::isfinite(m(row, col))) << row << col;
      ASSERT_TRUE(std::isfinite(sprite->GetDrawState().origin.x));
    }
    EXPECT_EQ(host->GetGlobalNumber("gDone"), 1.0);
    EXPECT_FLOAT_EQ(ScaleX(*sprite), c.scale);
    EXPECT_EQ(sprite->GetDrawState().origin, c.origin);
  }
  // One line for each refused step, however many of its passes were refused.
  const std::string log = Log();
  // Counts every occurrence of the line across all three cases.
  auto count = [&](const std::string& what) {
    const std::string line = "a \"" + what +
                             "\" step would take its sprite past the range of numbers it can "
                             "hold; the sprite keeps its current value";
    size_t n = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("scale"), 1u) << log;
  // Two anchorPoint lines, from the second and third cases; one scale line, from the first case's
  // second step however many passes it refused.
  EXPECT_EQ(count("anchorPoint"), 2u) << log;
  CloseLog();
}

// A filter step through a value that is not a finite number adds no filter and says so.
TEST_F(DescriptionTest, FilterStepsThroughValuesThatAreNotFiniteAddNoFilter) {
  OpenLog();
  for (const char* step :
       {"{type='blur', to=1/0, duration=10}", "{type='darken', from=0/0, to=0.5, duration=10}",
        "{type='blur', from=-3e38, to=3e38, duration=10}"}) {
    SCOPED_TRACE(step);
    record.clear();
    Rebuild(std::string("{ ") + step + ", {type='blur', to=2, duration=10} }");
    // The refused step adds nothing, so the only filter is the finite blur after it, which also
    // wrote 2 to the record.
    EXPECT_EQ(filters->GetFilterCount(), 1u) << "only the finite step's filter";
    EXPECT_EQ(record["blur"][0], 2.0f);
  }
  for (const char* type : {"blur", "darken"})
    EXPECT_NE(Log().find(std::string("a \"") + type +
                         "\" step with a value that is not a finite number changes nothing"),
              std::string::npos)
        << Log();
  CloseLog();
}
