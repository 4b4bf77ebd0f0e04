// Overlays built from Lua tables: placement, sizing, reuse of named sprites, static filters,
// animations, and a golden frame of the result drawn on the headless display.
#include <cfloat>
#include <cmath>
#include <filesystem>

#include "FilterTestSupport.h"
#include "anim/KAnimFilterStack.h"
#include "anim/KAnimProperties.h"
#include "anim/KAnimQueue.h"
#include "anim/QMOverlays.h"
#include "anim/TTextSprite.h"
#include "render/QMSearchableSprite.h"
#include "script/binding/TWindowScript.h"
#include "support/Golden.h"
#include "window/TImage.h"
#include "window/TModalWindow.h"
#include "window/TWindowManager.h"

namespace {

// Quarters of red, green, blue and white.
uint32_t Quarters(int x, int y) {
  // In a 100 by 100 image the top-left quarter is red, the bottom-left blue, the top-right green
  // and the bottom-right white. So pixel (0, 0) is pure red, which the darken checks rely on, and
  // (75, 75) is white.
  if (x < 50) return y < 50 ? 0xFFFF0000u : 0xFF0000FFu;
  return y < 50 ? 0xFF00FF00u : 0xFFFFFFFFu;
}

// Lua evaluates the expression, so "0/0" and "1/0" in a test string arrive as NaN and infinity,
// and an immediately called function can build tables that refer to themselves. Each call
// overwrites the global gOverlay. The caller owns the returned table, and tests check it before
// use.
std::unique_ptr<TLuaTable> Table(const std::string& expression) {
  TWindowScript* script = TWindowScript::Of(TWindowManager::Instance());
  script->DoLuaString(("gOverlay = " + expression).c_str());
  return std::unique_ptr<TLuaTable>(script->GetGlobalTable("gOverlay"));
}

// Adds nothing to QMOverlays; every test here builds its overlay list from this type.
struct Overlays : QMOverlays {};

// A scene to lay overlays on: its root sprite, which finds sprites by name, the overlays and a
// running clock, and a parser of overlay tables into them.
struct OverlayScene {
  // The clock is started in the body, after every member below has been built, so the parser is
  // handed a clock that is already running.
  OverlayScene() { clock.Start(); }
  // The root must stay declared above named, because named is initialised from it.
  boost::shared_ptr<TSprite> root{new QMSearchableSprite(0)};
  // A non-owning view of root for name lookups; it is valid as long as root holds the sprite.
  QMSearchableSprite* named = static_cast<QMSearchableSprite*>(root.get());
  Overlays overlays;
  TClock clock;
  // The parser keeps the addresses of the clock, the root and the overlay list. Declaring it last
  // keeps it among members that live exactly as long as it does.
  QMOverlayParser parser{&clock, &root, &overlays};
};

}  // namespace

TEST_F(RenderTest, OverlayFromALuaTable) {
  WritePng("quarters.png", 100, 100, Quarters);
  RunScreen(
      [&](TPlatform* platform) {
        ASSERT_NE(TWindowManager::Instance(), nullptr);
        ASSERT_NE(TWindowScript::Of(TWindowManager::Instance()), nullptr);
        OverlayScene scene;
        // The entry nests an item list with a boxed image, a sprite item whose list names "flat"
        // twice, and a zero-length move. It also has an opacity animation of its own.
        auto entry = Table(
            "{ name = 'frame', image = 'quarters.png', position = {60, 8}, darken = 0.5,"
            "  scale = {0.5, 0.5}, layer = 2,"
            "  KSprite = { name = 'inner', position = {4, 4},"
            "    { type = 'image', image = 'quarters.png', box = {10, 20, 50, 25} },"
            "    { type = 'sprite', name = 'box', sprites = {"
            "      { type = 'image', image = 'quarters.png', name = 'flat', scale = {0, 2},"
            "        position = {70, 60} },"
            "      { type = 'sprite', name = 'flat', opacity = 0.5 } } },"
            "    { type = 'KAnim', { type = 'position', to = {2, 2}, duration = 0 } } },"
            "  KAnim = { { type = 'opacity', from = 1, to = 0.5, duration = 100 } } }");
        ASSERT_TRUE(entry);
        // A parsed entry is added under the root as a sprite named by its "name" key, so it can be
        // looked up right away.
        scene.parser.Parse(*entry, 0);
        auto frame = scene.named->GetSprite("frame");
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->GetLayer(), 2);
        // Layers past the int range, or no number at all, are taken at the range's edges.
        boost::shared_ptr<TSprite> farRoot(new QMSearchableSprite(0));
        Overlays farOverlays;
        QMOverlayParser farParser(&scene.clock, &farRoot, &farOverlays);
        // Each layer string is Lua arithmetic. 1e30 clamps to INT32_MAX, -1e30 clamps to
        // INT32_MIN, and 0/0 (NaN) becomes 0.
        for (const auto& [layer, want] : std::vector<std::pair<std::string, int32_t>>{
                 {"1e30", INT32_MAX}, {"-1e30", INT32_MIN}, {"0/0", 0}}) {
          // Each sprite is named after its expected layer, for example "far2147483647", so every
          // case gets its own sprite.
          auto far = Table("{ name = 'far" + std::to_string(want) +
                           "', image = 'quarters.png', layer = " + layer + " }");
          ASSERT_TRUE(far);
          farParser.Parse(*far, 0);
          auto sprite = static_cast<QMSearchableSprite*>(farRoot.get())
                            ->GetSprite(("far" + std::to_string(want)).c_str());
          ASSERT_TRUE(sprite) << layer;
          EXPECT_EQ(sprite->GetLayer(), want) << layer;
        }
        // The nested "KAnim" list adds its own overlay besides the entry's, which makes two.
        ASSERT_EQ(scene.overlays.GetOverlays().size(), 2u) << "the entry and the list's animation";
        EXPECT_EQ(KGetSpritePosition(*frame), TVec2(60, 8));
        // The darken runs as a static filter: the sprite shows the stack's output.
        QMFilterStack* still = scene.overlays.GetOverlays().front().GetFilterStack();
        ASSERT_NE(still, nullptr);
        EXPECT_EQ(frame->GetTexture(), still->GetOutput());
        // The scale lives in the transform, not the texture, so texel (0, 0) is still the red
        // quarter. Darkening 255 by 0.5 gives 127.5, which comes out as 0x7F.
        EXPECT_EQ(ReadBack(frame->GetTexture()).At(0, 0), 0xFF7F0000u);

        ASSERT_EQ(frame->GetChildren().size(), 1u);
        auto inner = frame->GetChildren()[0];
        ASSERT_EQ(inner->GetChildren().size(), 2u);
        const auto& boxed = inner->GetChildren()[0];
        // The box {10, 20, 50, 25} on the 100 by 100 image places the sprite at (10, 20). It
        // scales x by 50 / 100 = 0.5 and y by 25 / 100 = 0.25.
        EXPECT_EQ(KGetSpritePosition(*boxed), TVec2(10, 20));
        EXPECT_FLOAT_EQ(boxed->GetDrawState().transform.m[0].x, 0.5f);
        EXPECT_FLOAT_EQ(boxed->GetDrawState().transform.m[1].y, 0.25f);
        auto* box = dynamic_cast<QMSearchableSprite*>(inner->GetChildren()[1].get());
        ASSERT_NE(box, nullptr);
        // The second "flat" in the list changes the sprite the first one created instead of adding
        // a sibling.
        ASSERT_EQ(box->GetChildren().size(), 1u) << "the named sprite is found, not added again";
        auto flat = box->GetSprite("flat");
        ASSERT_TRUE(flat);
        // A zero scale is stored as FLT_EPSILON, not zero, while the y scale of 2 is kept as
        // given.
        EXPECT_EQ(flat->GetDrawState().transform.m[0].x, FLT_EPSILON);
        EXPECT_EQ(flat->GetDrawState().transform.m[1].y, 2.0f);
        // The opacity comes from the second "flat" item and lands on the sprite built by the
        // first.
        EXPECT_EQ(flat->GetDrawState().alpha, 0.5f);

        // A second entry naming the frame reuses it.
        auto again = Table("{ sprite = 'frame', opacity = 0.8 }");
        // An entry with "sprite" instead of "name" looks up the existing frame and applies only
        // the keys it carries.
        scene.parser.Parse(*again, 0);
        // The scene root still holds just the frame: reuse adds no sprite.
        EXPECT_EQ(scene.root->GetChildren().size(), 1u);
        EXPECT_FLOAT_EQ(frame->GetDrawState().alpha, 0.8f);
        // Reuse still adds an overlay, bringing the count from two to three.
        ASSERT_EQ(scene.overlays.GetOverlays().size(), 3u);

        // The queues run on the top modal's clock once the owner starts them.
        scene.overlays.VisitOverlayQueues(&KAnimProcess::Start);
        // After 50 ms of virtual time the zero-length move has finished, so inner is at its end
        // point. The 100 ms opacity step is only halfway.
        platform::os::AdvanceVirtualTime(50);
        auto* top = dynamic_cast<TModalWindow*>(TWindowManager::Instance()->GetTopModal());
        ASSERT_NE(top, nullptr);
        top->RunTasks(0);
        EXPECT_EQ(KGetSpritePosition(*inner), TVec2(2, 2));

        // A picture drawn at run time in an image window: the entry shows a filtered copy.
        auto* board = new TImage();
        board->SetName("board");
        auto drawn =
            MakeTexture(8, 8, [](int x, int) { return x < 4 ? 0xFF112233u : 0xFF445566u; });
        board->SetTexture(drawn, 1.0f);
        TWindowManager::Instance()->GetRoot()->AddChild(std::unique_ptr<TWindow>(board));
        auto picture = Table("{ name = 'picture', image = 'window:board', position = {0, 100} }");
        scene.parser.Parse(*picture, 0);
        auto shown = scene.named->GetSprite("picture");
        ASSERT_TRUE(shown && shown->GetTexture());
        // The sprite gets a copy with the same pixels, not the window's own texture handle.
        EXPECT_NE(shown->GetTexture(), drawn);
        EXPECT_EQ(ReadBack(shown->GetTexture()).pixels, ReadBack(drawn).pixels);
        auto missing = Table("{ name = 'nothing', image = 'window:no such window' }");
        scene.parser.Parse(*missing, 0);
        // A window name that matches nothing still builds the sprite, only without a texture.
        EXPECT_FALSE(scene.named->GetSprite("nothing")->GetTexture());

        TRenderer* r = TRenderer::Instance();
        ASSERT_TRUE(r->BeginDraw());
        ASSERT_TRUE(r->Begin2d());
        // A dark grey background fills the 160 by 120 frame before the scene root draws on top of
        // it.
        r->FillRect(TRect(0, 0, 160, 120), TColor(0.2f, 0.2f, 0.2f, 1));
        scene.root->Draw(TSpriteDrawState(), -1);
        r->End2d();
        r->EndDraw();
        EXPECT_TRUE(golden::MatchesGolden(Frame(), "anim/overlay.png", 2));
        // The queues were started on the top modal's clock, and scene is destroyed when the lambda
        // returns. Cancelling them here means no step runs after that.
        scene.overlays.VisitOverlayQueues(&KAnimProcess::Cancel);
        (void)platform;
      },
      160, 120);
}

// A picture loaded from a file is shown from that file loaded again, also from a folder whose
// name holds a dot, and also when the picture has a mask.
TEST_F(RenderTest, WindowPicturesFromFilesReloadFromTheirFolder) {
  // The folder name holds a dot, so reloading from it has to keep the whole folder name.
  std::filesystem::create_directories(mWork + "/assets/pics.v2");
  WritePng("pics.v2/quarters.png", 100, 100, Quarters);
  WritePng("pics.v2/cut.png", 100, 100, [](int x, int) { return x < 50 ? 0xFFFFFFFFu : 0u; });
  RunScreen(
      [&](TPlatform*) {
        OverlayScene scene;
        const boost::shared_ptr<TTexture> pictures[] = {
            TTexture::Get("pics.v2/quarters.png"),
            TTexture::GetWithMask("pics.v2/quarters.png", "pics.v2/cut.png", false)};
        for (const auto& picture : pictures) {
          ASSERT_TRUE(picture);
          auto* board = new TImage();
          board->SetName("board");
          board->SetTexture(picture, 1.0f);
          // A fresh "board" window is added on each pass and removed at the end of it, so
          // "window:board" finds only this pass's picture.
          TWindow* windows = TWindowManager::Instance()->GetRoot();
          windows->AddChild(std::unique_ptr<TWindow>(board));
          scene.parser.Parse(*Table("{ name = 'copy', image = 'window:board' }"), 0);
          auto shown = scene.named->GetSprite("copy");
          ASSERT_TRUE(shown);
          ASSERT_TRUE(shown->GetTexture()) << picture->GetFileName().CStr();
          // (75, 75) lies in the white quarter, and both pictures are expected to show it there.
          EXPECT_EQ(ReadBack(shown->GetTexture()).At(75, 75), 0xFFFFFFFFu);
          // Removing "copy" lets the next pass build a new sprite under that name instead of
          // reusing this one.
          scene.named->RemoveSpriteByName("copy");
          windows->RemoveChild(board);
        }
      },
      160, 120);
}

TEST_F(RenderTest, OverlayTextItemsAreTextSprites) {
  RunScreen(
      [&](TPlatform*) {
        boost::shared_ptr<TSprite> root(new QMSearchableSprite(0));
        Overlays overlays;
        TClock clock;
        clock.Start();
        // The scene is built by hand here with the same root, overlay list and clock as
        // OverlayScene uses.
        QMOverlayParser parser(&clock, &root, &overlays);
        auto entry = Table(
            "{ name = 'caption', KText = {"
            "  { text = 'Harbour', localize = false, fontSize = 16, box = {12, 30, 120, 24},"
            "    color = {1, 1, 0, 1} },"
            "  { type = 'text', text = 'Dock', localize = false, box = {5, 6, 60, 20},"
            "    position = {40, 50} } } }");
        ASSERT_TRUE(entry);
        parser.Parse(*entry, 0);
        auto caption = static_cast<QMSearchableSprite*>(root.get())->GetSprite("caption");
        ASSERT_TRUE(caption);
        // The entry's child table holds the items, as a "KSprite" table does.
        ASSERT_EQ(caption->GetChildren().size(), 1u);
        // The items sit one level down, under the single child the entry made for its "KText"
        // table.
        const auto& items = caption->GetChildren()[0]->GetChildren();
        ASSERT_EQ(items.size(), 2u);
        for (const auto& child : items)
          EXPECT_NE(dynamic_cast<QMTextSprite*>(child.get()), nullptr);
        // The box gives the default position; "position" wins over it.
        EXPECT_EQ(KGetSpritePosition(*items[0]), TVec2(12, 30));
        EXPECT_EQ(KGetSpritePosition(*items[1]), TVec2(40, 50));
        // A text sprite gets a texture as soon as it is built, before anything is drawn.
        EXPECT_TRUE(items[0]->GetTexture());
      },
      200, 120);
}

// Pages an owner drops before it ever runs them (an info panel closed early) take their
// queues, steps, sprites and textures with them, copied entries or not.
TEST_F(RenderTest, OverlayEntriesDroppedBeforeTheyRunLeaveNothingBehind) {
  WritePng("quarters.png", 100, 100, Quarters);
  RunScreen(
      [&](TPlatform*) {
        // Taken as the baseline; once everything built below has gone, the count must return to
        // it.
        const size_t live = KRefCountedObject::GetLiveCount();
        boost::weak_ptr<TSprite> first, second;
        TClock clock;
        clock.Start();
        {
          boost::shared_ptr<TSprite> root(new QMSearchableSprite(0));
          auto overlays = std::make_unique<Overlays>();
          QMOverlayParser parser(&clock, &root, overlays.get());
          // Both waits and the move are never reached, because no queue is started in this test.
          auto entry = Table(
              "{ image = 'quarters.png',"
              "  KAnim = { { type = 'wait', duration = 100 },"
              "            { type = 'position', to = {10, 10}, duration = 100 },"
              "            { type = 'wait', message = 2016 } } }");
          ASSERT_TRUE(entry);
          parser.Parse(*entry, 0);
          // Parsing the same unnamed entry twice builds two separate overlays, each with its own
          // sprite.
          parser.Parse(*entry, 0);
          ASSERT_EQ(overlays->GetOverlays().size(), 2u);
          first = overlays->GetOverlays().front().GetSprite();
          second = overlays->GetOverlays().back().GetSprite();
          // The owner takes one page out, as a panel takes its current page.
          OverlayItem shown(overlays->GetOverlays().front());
          overlays->GetOverlays().pop_front();
          overlays.reset();
          root.reset();
          // The back page had no other holder, so dropping the list and the root released its
          // sprite.
          EXPECT_TRUE(second.expired());
          EXPECT_FALSE(first.expired()) << "the copy still holds its page";
        }
        // Leaving the block destroys the copy, the last holder of the first page's sprite.
        EXPECT_TRUE(first.expired());
        // Equal counts show that queues, steps and textures were released along with the sprites.
        EXPECT_EQ(KRefCountedObject::GetLiveCount(), live);
      },
      160, 120);
}

// A "darken" step in a sprite item's animation refilters the item's picture over its duration
// from the picture it started with, leaving the shared texture itself as it was.
TEST_F(RenderTest, SpriteItemAnimationDarkensItsPicture) {
  WritePng("quarters.png", 100, 100, Quarters);
  RunScreen(
      [&](TPlatform*) {
        boost::shared_ptr<TSprite> root(new QMSearchableSprite(0));
        Overlays overlays;
        TClock clock;
        clock.Start();
        auto list = Table(
            "{ { type = 'image', name = 'shade', image = 'quarters.png',"
            "    KAnim = { { type = 'darken', from = 1, to = 0.5, duration = 100 } } } }");
        ASSERT_TRUE(list);
        {
          // The context is scoped to this block, so the sprite and its queue must outlive it.
          OverlayBuildContext context(root, &clock, &overlays);
          context.BuildItems(*list);
        }
        auto shade = static_cast<QMSearchableSprite*>(root.get())->GetSprite("shade");
        ASSERT_TRUE(shade);
        // The handle is kept so the end can check that the animation never wrote into it.
        const boost::shared_ptr<TTexture> original = shade->GetTexture();
        ASSERT_TRUE(original);
        overlays.VisitOverlayQueues(&KAnimProcess::Start);
        auto* top = dynamic_cast<TModalWindow*>(TWindowManager::Instance()->GetTopModal());
        ASSERT_NE(top, nullptr);
        // Twenty steps of 10 ms make 200 ms, past the 100 ms darken, so the last frame applies the
        // end value 0.5.
        for (int ms = 0; ms < 200; ms += 10) {
          platform::os::AdvanceVirtualTime(10);
          top->RunTasks(0);
        }
        ASSERT_TRUE(shade->GetTexture());
        EXPECT_NE(shade->GetTexture(), original);
        const uint32_t red = ReadBack(shade->GetTexture()).At(0, 0);
        // 255 times 0.5 gives 0x7F red, the same as the static darken in the first overlay test.
        EXPECT_EQ(red, 0xFF7F0000u) << std::hex << red << ": half red, the alpha kept";
        EXPECT_EQ(ReadBack(original).At(0, 0), 0xFFFF0000u) << "the shared texture is untouched";
        overlays.VisitOverlayQueues(&KAnimProcess::Cancel);
      },
      160, 120);
}

// A value that is not a finite number, in an entry or in a sprite item, is left out with a line
// in the log: the sprite keeps a finite transform, origin and opacity, and the keys beside it
// still apply.
TEST_F(RenderTest, OverlayValuesThatAreNotFiniteAreLeftOut) {
  WritePng("quarters.png", 100, 100, Quarters);
  RunScreen(
      [&](TPlatform*) {
        OverlayScene scene;
        // Each entry also sets layer 3, which must still apply beside the value that is left out.
        const char* const entries[] = {
            "position = {0/0, 5}",    "scale = {1/0, 1}", "rotation = -1/0", "opacity = 0/0",
            "anchorPoint = {0, 1/0}", "blur = 1/0",       "darken = 0/0",
        };
        const char* const items[] = {
            "position = {1/0, 0}", "scale = {2, 0/0}",       "rotation = 1e38",
            "opacity = 1/0",       "anchorPoint = {0/0, 0}", "box = {0, 0, 1/0, 10}",
        };
        // The draw state's transform is read as three rows of two columns. All six entries, the
        // origin and the alpha must be finite.
        auto check = [](const TSprite& s, const std::string& what) {
          const TSpriteDrawState& d = s.GetDrawState();
          for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 2; ++col)
              EXPECT_TRUE(std::isfinite(d.transform(row, col))) << what << " " << row << col;
          EXPECT_TRUE(std::isfinite(d.origin.x) && std::isfinite(d.origin.y)) << what;
          EXPECT_TRUE(std::isfinite(d.alpha)) << what;
        };
        // The counter carries on from the entries into the items, so the names run entry0 to
        // entry6, then item7 to item12, and never clash.
        int n = 0;
        for (const char* value : entries) {
          const std::string name = "entry" + std::to_string(n++);
          scene.parser.Parse(
              *Table("{ name = '" + name + "', image = 'quarters.png', layer = 3, " + value + " }"),
              0);
          auto sprite = scene.named->GetSprite(name.c_str());
          ASSERT_TRUE(sprite) << value;
          check(*sprite, value);
          EXPECT_EQ(sprite->GetLayer(), 3) << value;
          // back() is the overlay just parsed. If it has a filter stack, a non-finite "blur" or
          // "darken" must not have added a filter.
          if (QMFilterStack* still = scene.overlays.GetOverlays().back().GetFilterStack()) {
            EXPECT_EQ(still->GetFilterCount(), 0u) << value;
          }
        }
        for (const char* value : items) {
          const std::string name = "item" + std::to_string(n++);
          // Items are built through a context rather than the parser, so the item path's own
          // checks are exercised as well.
          OverlayBuildContext context(scene.root, &scene.clock, &scene.overlays);
          context.BuildItems(*Table("{ { type = 'image', image = 'quarters.png', name = '" + name +
                                    "', layer = 4, " + value + " } }"));
          auto sprite = scene.named->GetSprite(name.c_str());
          ASSERT_TRUE(sprite) << value;
          check(*sprite, value);
          EXPECT_EQ(sprite->GetLayer(), 4) << value;
        }
        // Each key must have its own log line. "box" can only come from the items and "blur" and
        // "darken" only from the entries.
        for (const char* key :
             {"position", "scale", "rotation", "opacity", "anchorPoint", "blur", "darken", "box"})
          EXPECT_TRUE(Logged(std::string("Overlays: a \"") + key +
                             "\" that is not a finite number is left out"))
              << key << "\n"
              << Log();
      },
      160, 120);
}

// A "sprites" list that holds itself, through its own item or another's, or one nested inside
// more than a thousand sprite items, is left out with a line in the log; the rest builds.
TEST_F(RenderTest, SpritesListsHoldingThemselvesOrNestedPastTheBoundAreLeftOut) {
  RunScreen(
      [&](TPlatform*) {
        OverlayScene scene;
        auto build = [&](const std::string& list) {
          OverlayBuildContext context(scene.root, &scene.clock, &scene.overlays);
          context.BuildItems(*Table(list));
        };
        // "a" holds "b", whose list holds "a" again; "self" lists itself directly. Both inner
        // occurrences are left out, which gives the two log lines below.
        build(
            "(function()\n"
            "  local a = {type='sprite', name='a'}\n"
            "  a.sprites = { {type='sprite', name='b', sprites={a}} }\n"
            "  local self = {type='sprite', name='self'}\n"
            "  self.sprites = {self}\n"
            "  return { a, self, {type='image', name='after'} }\n"
            "end)()");
        EXPECT_TRUE(scene.named->GetSprite("after"));
        ASSERT_TRUE(scene.named->GetSprite("a"));
        // "a" keeps its one child "b"; only the repeat of "a" inside "b" is dropped.
        EXPECT_EQ(scene.named->GetSprite("a")->GetChildren().size(), 1u);
        EXPECT_EQ(
            CountLogged("Overlays: a \"sprites\" list holds itself; the inner one is left out"), 2u)
            << Log();

        // Depth 1001 comes last, so its log line cannot affect the checks made for 150 and 1000.
        for (int depth : {150, 1000, 1001}) {
          SCOPED_TRACE(depth);
          const std::string outer = "n" + std::to_string(depth);
          // The Lua loop wraps the leaf list once per pass, so "n1" sits innermost and "n" plus
          // depth is the outermost sprite.
          build(
              "(function()\n"
              "  local inner = { {type='image', name='leaf'} }\n"
              "  for i = 1, " +
              std::to_string(depth) +
              " do inner = { {type='sprite', name='n' .. i, sprites=inner} } end\n"
              "  return inner\n"
              "end)()");
          boost::shared_ptr<TSprite> s = scene.named->GetSprite(outer.c_str());
          ASSERT_TRUE(s);
          int levels = 0;
          // The walk follows first children down to a sprite with none. For depth 150 that is 150
          // steps from n150 to the leaf.
          while (!s->GetChildren().empty()) {
            s = s->GetChildren()[0];
            ++levels;
          }
          // Past 1000 nesting levels the build stops, so 1001 also yields exactly 1000 levels.
          EXPECT_EQ(levels, std::min(depth, 1000));
          EXPECT_EQ(Logged("\"sprites\" lists nested deeper than 1000 are left out"), depth > 1000)
              << Log();
        }
      },
      160, 120);
}
