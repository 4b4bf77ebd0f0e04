// Every script function of a sprite window, reached from its own Lua state: arguments in,
// effect or result out; then every function again with arguments of the wrong types, which
// convert (strings to "", numbers to 0) and never raise or crash.
#include "SpriteWindowFixture.h"

#include <cmath>
#include <functional>

#include "anim/KAnimMultiple.h"
#include "anim/KAnimQueue.h"
#include "engine/render/RenderFixture.h"
#include "render/TTexture.h"
#include "window/TButton.h"

namespace {

// Game hook installed for the first test: it gives a fixed map string and sound level, counts
// BlackenWindow calls, and hands out its debug flag once, clearing it as it is read.
class RecordingGame : public ISpriteWindowGame {
public:
  str GetMapString() override { return "level7"; }
  int GetSoundLevel() override { return 500; }
  void BlackenWindow() override { ++blackened; }
  bool GetScriptDebugMode() override {
    bool was = debug;
    debug = false;
    return was;
  }
  int blackened = 0;
  bool debug = false;
};

// All 44 script function names; the wrong-type test calls each one, except CloseWindow and
// DoModal, with every entry of its four argument lists.
const char* const kAllFunctions[] = {"_AddTextureSprite",
                                     "_AddSprite",
                                     "_AddColorSprite",
                                     "_AddTextSprite",
                                     "_SetSpriteLocX",
                                     "_SetSpriteLocY",
                                     "_SetSpriteLoc",
                                     "_SetSpriteOpacity",
                                     "_SetSpriteScale",
                                     "_SetSpriteDimmensions",
                                     "_SetSpriteRotationRadians",
                                     "_SetSpriteRotationDegrees",
                                     "_SetSpriteAnchorPoint",
                                     "CenterRegisterInPlace",
                                     "ResetSprite",
                                     "SetSpriteBlur",
                                     "SetSpriteMask",
                                     "IsSpriteExist",
                                     "_RemoveSprite",
                                     "_AddMoveAnim",
                                     "_AddScaleAnim",
                                     "_AddRotationAnim",
                                     "_AddBlendAnim",
                                     "_AddTimer",
                                     "_AddStartSound",
                                     "_AddStopSound",
                                     "StartMulti",
                                     "EndMulti",
                                     "_Start",
                                     "ShowButton",
                                     "HideButton",
                                     "SetButtonPosition",
                                     "CreateButton",
                                     "DoModal",
                                     "CloseWindow",
                                     "BlackenWindow",
                                     "DeactivateWindow",
                                     "ActivateMapButtonAnims",
                                     "DeActivateMapButtonAnims",
                                     "SendGameMessage",
                                     "AddParticleSystem",
                                     "SetParticleLoc",
                                     "StartParticleSystem",
                                     "StopParticleSystem"};

// The cases run in order on one window and share its sprites and queue. Each check relies on the
// ones before it: hero's place from the _SetSpriteLoc case is still read after scaling and
// turning.
TEST_F(SpriteWindowTest, EveryFunctionTakesItsArgumentsAndActs) {
  // A 16×16 picture whose left and right halves differ in colour; the width checks below expect
  // 16.
  WritePng("pic.png", 16, 16, [](int x, int) { return x < 8 ? 0xFF2060C0u : 0xFFC06020u; });
  Script("other.lua", "gOther = (gOther or 0) + 1\n");
  Script("modal.lua", "gModalRan = 1\n");
  RecordingGame game;
  ISpriteWindowGame::Install(&game);
  Run("--multiple", [&](TPlatform* p) {
    p->InitScreen(320, 240, false);
    TWindowManager* wm = p->GetWindowManager();
    KSpriteWindow* w =
        Open(p, "", ", Button({ name = 'nextButton', x = 10, y = 10, w = 20, h = 20 })");
    ASSERT_NE(w, nullptr);
    TScript* s = w->GetScript();
    lua_State* L = s->GetState();
    // These lambdas run a chunk in the window's own Lua state and read its globals, sprites,
    // sprite transforms and the count of waiting queue steps.
    auto run = [&](const std::string& text) { s->DoLuaString(text.c_str()); };
    auto number = [&](const char* name) { return s->GetGlobalNumber(name); };
    auto sprite = [&](const char* name) { return w->GetSprite(name); };
    auto m = [&](const char* name) -> TMat3& { return sprite(name)->GetDrawState().transform; };
    auto waiting = [&] { return w->GetQueue()->GetWaitingCount(); };
    EXPECT_EQ(s->GetGlobalString("map_level_string"), str("level7"));
    // The creation hid the navigation button.
    TWindow* next = w->FindChild("nextButton", -1);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetFlags() & kWindowShown, 0u);

    // A Lua chunk paired with the checks that run right after it.
    struct Case {
      const char* call;
      std::function<void()> check;
    };
    const Case cases[] = {
        {"gR = _AddTextureSprite('tex', 'pic.png', 2, '')",
         [&] {
           EXPECT_EQ(number("gR"), 2);
           ASSERT_TRUE(sprite("tex")->GetTexture());
           EXPECT_EQ(sprite("tex")->GetTexture()->GetWidth(), 16);
         }},
        {"gR = _AddSprite('hero', 4, 'tex')",
         [&] {
           EXPECT_EQ(number("gR"), 4);
           // The third argument names the parent, so hero becomes a child of tex.
           EXPECT_EQ(sprite("hero")->GetParent(), sprite("tex").get());
         }},
        {"gR = _AddColorSprite('clear', 1, 4.9, 3, {1, 0, 0}, '')"
         " gS = _AddColorSprite('red', 1, 4, 3, {1, 0, 0, 1}, '')",
         [&] {
           // A width of 4.9 comes out as 4 pixels, so the fraction is cut off. A three-part colour
           // gives a pixel whose top byte (alpha) is 0. The four-part {1,0,0,1} gives opaque red,
           // 0xFFFF0000.
           EXPECT_EQ(number("gR"), 1);
           ASSERT_TRUE(sprite("clear")->GetTexture());
           EXPECT_EQ(sprite("clear")->GetTexture()->GetWidth(), 4);
           EXPECT_EQ(PixelAt(sprite("clear")->GetTexture(), 1, 1) >> 24, 0u);
           EXPECT_EQ(PixelAt(sprite("red")->GetTexture(), 1, 1), 0xFFFF0000u);
         }},
        {"gR = _AddTextSprite('label', {text = 'Hi', localize = false, font = 'sans',"
         " box = {0, 0, 30, 12}}, 9, '')",
         [&] {
           // Only "not -1" is checked, since -1 is the result for a sprite that could not be made.
           EXPECT_NE(number("gR"), -1);
           EXPECT_TRUE(sprite("label"));
         }},
        {"_SetSpriteLocX('hero', 12) _SetSpriteLocY('hero', 34)",
         [&] {
           EXPECT_FLOAT_EQ(m("hero")(2, 0), 12);
           EXPECT_FLOAT_EQ(m("hero")(2, 1), 34);
         }},
        {"_SetSpriteLoc('hero', 5, 6) _SetSpriteLoc('nobody', 1, 1)",
         [&] {
           // The call for 'nobody' neither raises nor touches hero.
           EXPECT_FLOAT_EQ(m("hero")(2, 0), 5);
           EXPECT_FLOAT_EQ(m("hero")(2, 1), 6);
         }},
        {"_SetSpriteOpacity('hero', 0.25)",
         [&] { EXPECT_FLOAT_EQ(sprite("hero")->GetDrawState().alpha, 0.25f); }},
        {"_SetSpriteScale('hero', 2, 2) _SetSpriteScale('hero', 2, 2)",
         [&] {
           // Scale multiplies onto the scale already there, 2 × 2 = 4, and leaves the place at 5.
           EXPECT_FLOAT_EQ(m("hero")(0, 0), 4);
           EXPECT_FLOAT_EQ(m("hero")(1, 1), 4);
           EXPECT_FLOAT_EQ(m("hero")(2, 0), 5);
         }},
        {"_SetSpriteRotationDegrees('hero', 0)",
         [&] {
           // Setting a turn of 0 puts (0,0) back to 1 from the 4 left by scaling, while the place
           // (y = 6) stays, so the turn setter replaces the scale part.
           EXPECT_FLOAT_EQ(m("hero")(0, 0), 1);
           EXPECT_FLOAT_EQ(m("hero")(2, 1), 6);
         }},
        {"_SetSpriteRotationRadians('hero', 1.5707963267948966)",
         [&] {
           // π/2 radians gives cos 0 in (0,0), sin 1 in (0,1) and −1 in (1,0).
           EXPECT_NEAR(m("hero")(0, 0), 0, 1e-6);
           EXPECT_NEAR(m("hero")(0, 1), 1, 1e-6);
           EXPECT_NEAR(m("hero")(1, 0), -1, 1e-6);
         }},
        {"_SetSpriteDimmensions('tex', 32, 8) _SetSpriteDimmensions('hero', 32, 8)",
         [&] {
           // tex's texture is 16×16, so 32×8 scales it by 32/16 = 2 and 8/16 = 0.5. Hero has no
           // texture, so its (0,0) stays at about 0 from the quarter turn.
           EXPECT_FLOAT_EQ(m("tex")(0, 0), 2);
           EXPECT_FLOAT_EQ(m("tex")(1, 1), 0.5f);
           EXPECT_NEAR(m("hero")(0, 0), 0, 1e-6);  // no texture: unchanged
         }},
        {"_SetSpriteAnchorPoint('hero', 3, 4)",
         [&] {
           // The anchor point becomes the draw origin and sets the draw-state flag bit valued 8.
           EXPECT_FLOAT_EQ(sprite("hero")->GetDrawState().origin.x, 3);
           EXPECT_NE(sprite("hero")->GetDrawState().flags & 8u, 0u);
         }},
        {"ResetSprite('tex') _SetSpriteLoc('tex', 100, 50) _SetSpriteAnchorPoint('tex', 2, 2)"
         " CenterRegisterInPlace('tex')",
         [&] {
           // CenterRegisterInPlace moves the origin from 2 to 8, half of 16, and shifts the place
           // by 8 − 2 = 6, to (106, 56), so the picture stays where it was drawn.
           EXPECT_FLOAT_EQ(sprite("tex")->GetDrawState().origin.x, 8);
           EXPECT_FLOAT_EQ(m("tex")(2, 0), 106);
           EXPECT_FLOAT_EQ(m("tex")(2, 1), 56);
         }},
        {"ResetSprite('hero')",
         [&] {
           // Reset also clears the place back to 0, not just scale and opacity.
           EXPECT_FLOAT_EQ(sprite("hero")->GetDrawState().alpha, 1);
           EXPECT_FLOAT_EQ(m("hero")(0, 0), 1);
           EXPECT_FLOAT_EQ(m("hero")(2, 0), 0);
         }},
        {"gBefore = 1 SetSpriteBlur('red', 1)",
         [&] {
           ASSERT_TRUE(sprite("red")->GetTexture());
           // The blurred sprite still has a texture of the same width, 4.
           EXPECT_EQ(sprite("red")->GetTexture()->GetWidth(), 4);
         }},
        // A mask that is no render target is refused; the sprite keeps its texture.
        {"SetSpriteMask('tex', 'pic.png')",
         [&] { EXPECT_EQ(sprite("tex")->GetTexture()->GetWidth(), 16); }},
        {"gA = IsSpriteExist('hero') gB = IsSpriteExist('nobody')",
         [&] {
           // The results are Lua booleans, read back as the text "true" and "false".
           EXPECT_EQ(GlobalText(L, "gA"), "true");
           EXPECT_EQ(GlobalText(L, "gB"), "false");
         }},
        {"_AddSprite('gone', 0, '') gA = _RemoveSprite('gone') gB = _RemoveSprite('gone')",
         [&] {
           // Removing a name a second time finds nothing and returns false.
           EXPECT_EQ(GlobalText(L, "gA"), "true");
           EXPECT_EQ(GlobalText(L, "gB"), "false");
           EXPECT_FALSE(w->IsSpriteExist("gone"));
         }},
        {"_AddMoveAnim('hero', 100, 0, 0, 10, 10, 'sinIn') _AddMoveAnim('nobody', 1, 0, 0, 0, 0,"
         " '')",
         [&] { EXPECT_EQ(waiting(), 1u); }},
        {"_AddScaleAnim('hero', 100, 1, 1, 2, 2, 'powerOut')", [&] { EXPECT_EQ(waiting(), 2u); }},
        {"_AddRotationAnim('hero', 100, 0, 1, 'other')", [&] { EXPECT_EQ(waiting(), 3u); }},
        {"_AddBlendAnim('hero', 100, 1, 0, '')", [&] { EXPECT_EQ(waiting(), 4u); }},
        {"_AddTimer(20)", [&] { EXPECT_EQ(waiting(), 5u); }},
        {"_AddStartSound('', 1, false, false, 10, true)", [&] { EXPECT_EQ(waiting(), 5u); }},
        {"_AddStartSound('sounds/none.ogg', 1, false, false, 10, true)",
         [&] { EXPECT_EQ(waiting(), 8u); }},
        {"_AddStopSound(1, 0, true)", [&] { EXPECT_EQ(waiting(), 10u); }},
        {"StartMulti() StartMulti() _AddTimer(5) _AddTimer(6)",
         [&] {
           // The counts up to here: the move for 'nobody' queued nothing, the empty sound name
           // queued nothing, the named sound file added three steps and the stop added two, for a
           // total of 10. Timers added while a group is open are not counted yet.
           ASSERT_NE(w->GetOpenGroup(), nullptr);
           EXPECT_EQ(waiting(), 10u);
         }},
        {"EndMulti() EndMulti()",
         [&] {
           EXPECT_EQ(w->GetOpenGroup(), nullptr);
           // After both EndMulti calls no group is open, and the whole group counts as one step:
           // 10 becomes 11.
           EXPECT_EQ(waiting(), 11u);
         }},
        {"_Start()", [&] { EXPECT_TRUE(w->IsStartPending()); }},
        {"ShowButton('nextButton')", [&] { EXPECT_NE(next->GetFlags() & kWindowShown, 0u); }},
        {"HideButton('nextButton')", [&] { EXPECT_EQ(next->GetFlags() & kWindowShown, 0u); }},
        {"SetButtonPosition('nextButton', 40.9, 50)",
         [&] {
           // 40.9 lands at 40, so the fraction is cut off.
           EXPECT_EQ(next->GetRect().left, 40);
           EXPECT_EQ(next->GetRect().top, 50);
         }},
        {"SendGameMessage('quit')", [&] {}},
        {"BlackenWindow()", [&] { EXPECT_EQ(game.blackened, 1); }},
        {"SetParticleLoc(7, 9)",
         [&] {
           EXPECT_FLOAT_EQ(w->GetLocus().GetPoint().x, 7);
           EXPECT_FLOAT_EQ(w->GetLocus().GetPoint().y, 9);
         }},
        {"AddParticleSystem('particles/none.lua', 'hero')",
         [&] {
           // The particles now follow hero, and their own Lua state reports them active.
           EXPECT_EQ(w->GetFollowSprite(), str("hero"));
           EXPECT_EQ(GlobalText(w->GetParticles().GetScript()->GetState(), "gActive"), "true");
         }},
        {"StopParticleSystem()",
         [&] {
           EXPECT_EQ(GlobalText(w->GetParticles().GetScript()->GetState(), "gActive"), "false");
         }},
        {"StartParticleSystem()",
         [&] {
           EXPECT_EQ(GlobalText(w->GetParticles().GetScript()->GetState(), "gActive"), "true");
         }},
        {"ActivateMapButtonAnims() DeActivateMapButtonAnims()",
         [&] { EXPECT_TRUE(w->AreMapAnimsActive()); }},
    };
    // SCOPED_TRACE tags any failure with the chunk that caused it.
    for (const Case& c : cases) {
      SCOPED_TRACE(c.call);
      run(c.call);
      c.check();
    }

    // Messages: only the two known texts post.
    size_t queued = wm->GetQueuedMessageCount();
    run("SendGameMessage('enableButtons') SendGameMessage('disableButtons')");
    EXPECT_EQ(wm->GetQueuedMessageCount(), queued + 2);

    // The queue starts on the next tick and the locus follows the sprite.
    run("_SetSpriteLoc('hero', 30, 40)");
    // One tick clears the pending start. The locus takes hero's new place because
    // AddParticleSystem made it follow hero.
    Pump(p, 20);
    EXPECT_FALSE(w->IsStartPending());
    EXPECT_FLOAT_EQ(w->GetLocus().GetPoint().x, 30);

    // RunAnimScript lives in the window system's host and runs the file here; the debug flag
    // is read once.
    game.debug = true;
    // Run from the window system's root, yet gOther lands in the sprite window's state.
    wm->RunScriptString(wm->GetRoot(), "RunAnimScript('scripts/other.lua')");
    EXPECT_EQ(number("gOther"), 1);
    EXPECT_EQ(GlobalText(L, "gScriptDebugMode"), "true");
    EXPECT_FALSE(game.debug);

    run("DeactivateWindow()");
    // Deactivating drops every sprite and hides the window.
    EXPECT_TRUE(w->GetSprites().empty());
    EXPECT_EQ(w->GetFlags() & kWindowShown, 0u);

    run("DoModal('scripts/modal.lua')");
    // The pushed modal is named by the script path. modal.lua runs in the window system's script
    // state, not the sprite window's.
    EXPECT_EQ(wm->GetTopModal()->GetName(), str("scripts/modal.lua"));
    EXPECT_EQ(TWindowScript::Of(wm)->GetGlobalNumber("gModalRan"), 1);

    // Closing pops down to and including the sprite window's modal.
    run("CloseWindow()");
    EXPECT_EQ(wm->GetTopModal(), wm->GetRoot());
    // Ticks still run after the window is gone.
    Pump(p, 10);
  });
  // Uninstalled because `game` dies when the test ends.
  ISpriteWindowGame::Install(nullptr);
}

TEST_F(SpriteWindowTest, WrongArgumentTypesConvertAndNeverRaise) {
  Run("--multiple", [&](TPlatform* p) {
    p->InitScreen(320, 240, false);
    TWindowManager* wm = p->GetWindowManager();
    KSpriteWindow* w = Open(p, "");
    ASSERT_NE(w, nullptr);
    TScript* s = w->GetScript();
    // No arguments, only tables, booleans with nil and text, and numbers with text and an easing
    // name.
    const char* const argumentLists[] = {"", "{}, {}, {}, {}, {}, {}, {}",
                                         "true, false, nil, true, 'x', 'y', {}",
                                         "12, '3', '4', 5, 6, 7, 'sinOut'"};
    for (const char* name : kAllFunctions) {
      // Closing and opening modals are checked above; here they would take the window away.
      if (std::string(name) == "CloseWindow" || std::string(name) == "DoModal") continue;
      for (const char* args : argumentLists) {
        SCOPED_TRACE(std::string(name) + "(" + args + ")");
        // pcall catches any raise. With an empty list the comma is left out, giving for example
        // "pcall(_Start)".
        s->DoLuaString(str::Format("gOk, gErr = pcall(%s%s%s)", name, *args ? ", " : "", args));
        // gErr is printed only when a call raised.
        EXPECT_EQ(GlobalText(s->GetState(), "gOk"), "true") << GlobalText(s->GetState(), "gErr");
      }
    }
    // A number where a name is expected reads as that name's text.
    s->DoLuaString("_AddSprite('12', 0, '')");
    ASSERT_TRUE(w->GetSprite("12"));
    // The name 12 reads as "12" and the text '7' as 7, so x becomes 7.
    s->DoLuaString("_SetSpriteLocX(12, '7')");
    EXPECT_FLOAT_EQ(w->GetSprite("12")->GetDrawState().transform(2, 0), 7);
    // A table where a number is expected reads as 0.
    s->DoLuaString("gR = _AddSprite('z', {}, '')");
    // A table as the layer reads as 0, and 0 is returned.
    EXPECT_EQ(s->GetGlobalNumber("gR"), 0);
    Pump(p, 30);
    // The top modal is still "map", so none of the calls took the window's modal away.
    EXPECT_EQ(wm->GetTopModal()->GetName(), str("map"));
  });
}

// A button's place and the particles' place refuse what is not a finite number, as the sprite
// setters do; numbers past the int range are taken at its edges, as are a colour sprite's sides.
TEST_F(SpriteWindowTest, PlacesRefuseValuesThatAreNotFiniteAndTakeHugeOnesAtTheEdges) {
  Run("--multiple", [&](TPlatform* p) {
    p->InitScreen(320, 240, false);
    KSpriteWindow* w =
        Open(p, "", ", Button({ name = 'nextButton', x = 10, y = 10, w = 20, h = 20 })");
    ASSERT_NE(w, nullptr);
    TScript* s = w->GetScript();
    TWindow* next = w->FindChild("nextButton", -1);
    ASSERT_NE(next, nullptr);
    const TRect start = next->GetRect();
    // The infinite x and the NaN y are each refused and logged, so the locus keeps (7, 9).
    s->DoLuaString("SetParticleLoc(7, 9) SetParticleLoc(1/0, 0) SetParticleLoc(3, 0/0)");
    EXPECT_FLOAT_EQ(w->GetLocus().GetPoint().x, 7);
    EXPECT_FLOAT_EQ(w->GetLocus().GetPoint().y, 9);
    s->DoLuaString(
        "SetButtonPosition('nextButton', 0/0, 5) SetButtonPosition('nextButton', 1, -1/0)");
    EXPECT_EQ(next->GetRect().left, start.left);
    EXPECT_EQ(next->GetRect().top, start.top);
    EXPECT_EQ(CountLogged("SetParticleLoc: a value that is not a finite number; the particles keep "
                          "their place"),
              2u)
        << Log();
    EXPECT_EQ(CountLogged("SetButtonPosition: a value for \"nextButton\" is not a finite number; "
                          "the button keeps its place"),
              2u)
        << Log();
    s->DoLuaString("SetButtonPosition('nextButton', 1e10, -1e10)");
    // 1e10 and −1e10 are taken at the int range's edges rather than overflowing.
    EXPECT_GT(next->GetRect().left, 1000000) << "at the right-hand edge";
    EXPECT_LT(next->GetRect().top, -1000000) << "at the top edge";
    s->DoLuaString("gR = _AddColorSprite('wide', 1, 1e10, 0/0, {1, 1, 1, 1}, '')");
    // A width of 1e10 is taken at the edge and the height is NaN. The call still returns layer 1
    // and makes the sprite, but without a texture.
    EXPECT_EQ(s->GetGlobalNumber("gR"), 1);
    ASSERT_TRUE(w->GetSprite("wide"));
    EXPECT_FALSE(w->GetSprite("wide")->GetTexture());
    // Ticks run on after the refused values.
    Pump(p, 20);
  });
}

}  // namespace
