// "Who is playing?" as a person uses it in the running sample game: the chooser a fresh
// installation opens after the intro, and the one the menu's Change player opens. The checks
// read the players the preferences hold, who is current and what the chooser shows.
#include "e2e/PlayThrough.h"

#include <algorithm>
#include <string>
#include <vector>

#include "window/TButton.h"
#include "window/TText.h"
#include "window/TTextEdit.h"

namespace {

class PlayerChooserTest : public PlayThrough {
protected:
  static bool AtChooser() { return Find<TChoosePlayer>("chooser") != nullptr; }
  static std::vector<std::string> Players(QMGameManager& game) {
    std::vector<std::string> names;
    for (int i = 0; i < game.GetNumUsers(); ++i) names.push_back(game.GetUserName(i).CStr());
    return names;
  }
  // Two clicks at a point a frame apart, as a quick double click arrives.
  static void DoubleClick(TPlatform* p, TPoint at) {
    Click(p, at.x, at.y);
    Tick(p, 1);
    Click(p, at.x, at.y);
    Tick(p, 2);
  }
  static std::string Message() {
    TText* text = Find<TText>("chooserinfo");
    return text && Shown("chooserinfo") ? text->GetText().CStr() : "";
  }
  // Typing a new name from an empty field: the field is clicked first (which clears what the
  // layout put there), then the name typed and Create clicked.
  static void Create(TPlatform* p, const std::string& name) {
    ClickOn(p, "newname");
    Type(p, name);
    Tick(p, 2);
    ClickOn(p, "create");
    Tick(p, 2);
  }
  // Checks the player of the button, presses Delete and gives the question its answer,
  // "confirmyes" (delete) or "confirmno" (keep); the chooser is back on top after.
  static void AnswerDelete(TPlatform* p, const char* button, const char* answer) {
    ClickOn(p, button);
    ClickOn(p, "delete");
    ASSERT_TRUE(Until(p, [answer] { return Shown(answer); })) << Log();
    ClickOn(p, answer);
    ASSERT_TRUE(Until(p, AtChooser));
    Tick(p, 4);
  }
  // Waits until the name field's caret is in the phase asked for, then for the frame that
  // shows it.
  static platform::display::Image FrameWithCaret(TPlatform* p, bool shown) {
    TTextEdit* field = Find<TTextEdit>("newname");
    for (int i = 0; i < 200 && field && field->IsCaretShown() != shown; ++i) Tick(p, 1);
    EXPECT_TRUE(field && field->IsCaretShown() == shown) << "the caret blinks";
    Tick(p, 2);
    return Frame();
  }
  // The name field's caret: the box of the pixels that differ between its hidden and shown
  // phases, relative to the field's top left (empty when nothing blinks).
  static TRect CaretBox(TPlatform* p) {
    const platform::display::Image hidden = FrameWithCaret(p, false);
    const platform::display::Image shown = FrameWithCaret(p, true);
    TRect field(0, 0, 0, 0);
    if (TWindow* w = FindWindow("newname")) w->GetScreenRect(field);
    TRect box(0, 0, 0, 0);
    bool any = false;
    for (int y = field.top; y < field.bottom; ++y)
      for (int x = field.left; x < field.right; ++x) {
        if (hidden.At(x, y) == shown.At(x, y)) continue;
        const TRect at(x - field.left, y - field.top, x - field.left + 1, y - field.top + 1);
        if (!any) box = at;
        box.left = std::min(box.left, at.left);
        box.top = std::min(box.top, at.top);
        box.right = std::max(box.right, at.right);
        box.bottom = std::max(box.bottom, at.bottom);
        any = true;
      }
    return box;
  }
  // The caret of an empty field, or of one that still shows its hint, stands at the field's
  // start, as tall as the 18-pixel font (15 pixels from its ascent to its descent), inside the
  // 26-pixel field.
  static void ExpectCaretAtStart(TPlatform* p, const char* when) {
    const TRect caret = CaretBox(p);
    EXPECT_LE(caret.left, 2) << when;
    EXPECT_LE(caret.right - caret.left, 3) << when;
    EXPECT_GE(caret.bottom - caret.top, 15) << when;
    EXPECT_GE(caret.top, 0) << when;
    EXPECT_LE(caret.bottom, 26) << when;
  }
  // The darkest pixel of the name field in a frame, as the mean of its three channels: the ink
  // of the text drawn there (the field itself is a pale cream).
  static int DarkestInField(const platform::display::Image& frame) {
    TRect field(0, 0, 0, 0);
    if (TWindow* w = FindWindow("newname")) w->GetScreenRect(field);
    int darkest = 255;
    for (int y = field.top; y < field.bottom; ++y)
      for (int x = field.left; x < field.right; ++x) {
        const uint32_t c = frame.At(x, y);
        darkest = std::min(darkest, int((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF)) / 3);
      }
    return darkest;
  }
  // The player backspaces the field empty.
  static void ClearField(TPlatform* p) {
    ClickOn(p, "newname");
    for (int i = 0; i < 24; ++i) Send(p, kEventChar, 0, 0, 8);
    Tick(p, 1);
    EXPECT_EQ(std::string(Find<TText>("newname")->GetText().CStr()), "");
  }
};

// Delete acts on the checked player only, and asks before it removes a player and their saved
// game: a double click on Delete asks once, No keeps everyone, Yes removes the checked player.
// Afterwards no one is checked, so Delete and Play are hidden until a player is checked again.
TEST_F(PlayerChooserTest, DeleteAsksFirstAndActsOnlyOnTheCheckedPlayer) {
  Play([&](TPlatform* p, QMGameManager& game) {
    ASSERT_EQ(FirstPlayer(p, game, "Ann"), 0);
    NewPlayer(p, game, "Bob", "changeplayer");
    Create(p, "Cy");
    ASSERT_EQ(game.GetCurrentUser(), 2);
    EXPECT_TRUE(Shown("delete") && Shown("pick")) << "the new player is checked";

    const TPoint del = Centre("delete");
    ClickOn(p, "button2");
    DoubleClick(p, del);
    ASSERT_TRUE(Until(p, [] { return Shown("confirmno"); })) << "Delete asks first\n" << Log();
    EXPECT_EQ(std::string(Find<TText>("confirmname")->GetText().CStr()), "Cy");
    EXPECT_EQ(std::string(Find<TText>("confirmtext")->GetText().CStr()),
              "Delete this player and their saved game?");
    EXPECT_EQ(Players(game), (std::vector<std::string>{"Ann", "Bob", "Cy"}));
    ClickOn(p, "confirmno");
    ASSERT_TRUE(Until(p, AtChooser));
    EXPECT_EQ(Players(game), (std::vector<std::string>{"Ann", "Bob", "Cy"})) << "No keeps Cy";

    DoubleClick(p, del);
    ASSERT_TRUE(Until(p, [] { return Shown("confirmyes"); })) << Log();
    ClickOn(p, "confirmyes");
    ASSERT_TRUE(Until(p, AtChooser));
    Tick(p, 4);
    EXPECT_EQ(Players(game), (std::vector<std::string>{"Ann", "Bob"})) << "only Cy is deleted";
    EXPECT_EQ(game.GetCurrentUser(), -1);
    EXPECT_FALSE(Shown("delete")) << "no player is checked";
    EXPECT_FALSE(Shown("pick"));

    // Where Delete was: nothing happens to Ann.
    DoubleClick(p, del);
    Watch(p, 500);
    EXPECT_FALSE(Shown("confirmyes"));
    EXPECT_EQ(Players(game), (std::vector<std::string>{"Ann", "Bob"}));

    // Checking a player offers Delete and Play again; Play picks that player.
    ClickOn(p, "button1");
    Tick(p, 2);
    EXPECT_TRUE(Shown("delete") && Shown("pick"));
    ClickOn(p, "pick");
    ASSERT_TRUE(Until(p, AtMenu)) << Log();
    EXPECT_EQ(game.GetCurrentUser(), 1);
    QuitFromMenu(p);
  });
  EXPECT_FALSE(Logged("rror")) << Log();
}

// The player picked at the first start goes from the menu's Play straight into the story. Once
// Change player has deleted them and Back has closed the chooser, no one is playing: Play asks
// who is, rather than playing the story for no one.
TEST_F(PlayerChooserTest, PlayAsksAgainOnceThePickedPlayerIsDeletedAndTheChooserLeft) {
  Play([&](TPlatform* p, QMGameManager& game) {
    ASSERT_EQ(FirstPlayer(p, game, "Ann"), 0);
    ClickOn(p, "changeplayer");
    ASSERT_TRUE(Until(p, AtChooser)) << Log();
    Tick(p, 4);
    AnswerDelete(p, "button0", "confirmyes");
    ASSERT_EQ(game.GetNumUsers(), 0);
    ClickOn(p, "back");
    ASSERT_TRUE(Until(p, AtMenu)) << Log();
    ClickOn(p, "play");
    EXPECT_TRUE(Until(p, [] { return AtChooser() || Scene() != nullptr; })) << Log();
    EXPECT_TRUE(AtChooser()) << "Play asks who is playing";
    EXPECT_EQ(Scene(), nullptr) << "no story for no one";
  });
}

// Ten players fill the chooser: an eleventh is refused with a message that says to delete one
// first, and the name typed stays in the field. Once a player is deleted the same name is made,
// checked and played in its own game.
TEST_F(PlayerChooserTest, AnEleventhPlayerIsRefusedUntilOneIsDeleted) {
  Play([&](TPlatform* p, QMGameManager& game) {
    ASSERT_TRUE(Until(p, AtChooser, 9000)) << Log();
    Tick(p, 4);
    for (int i = 0; i < 10; ++i) Create(p, "P" + std::to_string(i));
    ASSERT_EQ(game.GetNumUsers(), 10);
    EXPECT_EQ(game.GetCurrentUser(), 9);
    EXPECT_EQ(Message(), "");

    Create(p, "Kit");
    EXPECT_EQ(game.GetNumUsers(), 10) << "no eleventh player";
    EXPECT_EQ(game.GetCurrentUser(), 9) << "the checked player stays current";
    EXPECT_NE(Message().find("elete"), std::string::npos) << "says to delete one: " << Message();
    EXPECT_EQ(std::string(Find<TText>("newname")->GetText().CStr()), "Kit") << "kept to retry";

    // A double click on Create while the list is full refuses twice and makes no one.
    ClickOn(p, "create");
    Tick(p, 1);
    ClickOn(p, "create");
    Tick(p, 2);
    EXPECT_EQ(game.GetNumUsers(), 10);

    AnswerDelete(p, "button3", "confirmyes");
    ASSERT_EQ(game.GetNumUsers(), 9);
    ClickOn(p, "create");
    Tick(p, 2);
    ASSERT_EQ(game.GetNumUsers(), 10);
    EXPECT_EQ(std::string(game.GetUserName(9).CStr()), "Kit");
    EXPECT_EQ(game.GetCurrentUser(), 9);
    EXPECT_EQ(Message(), "") << "the refusal is gone once Create succeeds";
    ClickOn(p, "pick");
    ASSERT_TRUE(Until(p, AtMenu)) << Log();
    EXPECT_EQ(std::string(game.GetCurrentUserName().CStr()), "Kit") << "Kit plays their own game";
    QuitFromMenu(p);
  });
  EXPECT_FALSE(Logged("rror")) << Log();
}

// Create shows only for a name the player typed: a letter the font lacks, typed while the field
// still shows its "Type a name" hint, leaves Create hidden and makes no player. Names are
// trimmed; one of only blanks is refused with a message.
TEST_F(PlayerChooserTest, CreateTakesOnlyATypedTrimmedName) {
  Play([&](TPlatform* p, QMGameManager& game) {
    ASSERT_TRUE(Until(p, AtChooser, 9000)) << Log();
    Tick(p, 4);
    Send(p, kEventUnicodeChar, 0, 0, 0xE9);  // é
    Tick(p, 2);
    EXPECT_FALSE(Shown("create")) << "the field holds only its hint";
    ClickOn(p, "create");
    Tick(p, 2);
    EXPECT_EQ(game.GetNumUsers(), 0);

    struct Case {
      const char* typed;
      const char* made;  // nullptr: refused
    };
    const Case cases[] = {{"   ", nullptr}, {"  Dee  ", "Dee"}, {"Eve ", "Eve"}};
    for (const Case& c : cases) {
      ClearField(p);
      const int before = game.GetNumUsers();
      Create(p, c.typed);
      if (c.made) {
        ASSERT_EQ(game.GetNumUsers(), before + 1) << '"' << c.typed << '"';
        EXPECT_EQ(std::string(game.GetUserName(before).CStr()), c.made);
        EXPECT_EQ(Message(), "");
      } else {
        EXPECT_EQ(game.GetNumUsers(), before) << '"' << c.typed << '"';
        EXPECT_NE(Message(), "") << "a blank name is refused aloud";
      }
    }
    // Trimmed, "Dee" is a name in use.
    ClearField(p);
    Create(p, " Dee");
    EXPECT_EQ(Players(game), (std::vector<std::string>{"Dee", "Eve"}));

    // A letter the font lacks in the emptied field: still nothing to create.
    ClearField(p);
    Send(p, kEventUnicodeChar, 0, 0, 0xE9);
    Tick(p, 2);
    EXPECT_FALSE(Shown("create"));
    ClickOn(p, "pick");
    ASSERT_TRUE(Until(p, AtMenu)) << Log();
    EXPECT_EQ(std::string(game.GetCurrentUserName().CStr()), "Eve");
    QuitFromMenu(p);
  });
  EXPECT_FALSE(Logged("rror")) << Log();
}

// Enter presses Create while a typed name shows it, whoever is checked, and Play once the
// field is empty again: a name typed and Enter twice make the player and play them.
TEST_F(PlayerChooserTest, EnterCreatesTheTypedPlayerAndThenPlays) {
  Play([&](TPlatform* p, QMGameManager& game) {
    auto enter = [&] {
      p->GetWindowManager()->HandleEvent(MakeEvent(kEventKeyDown, 0, 0, 13, 0));
      Send(p, kEventChar, 0, 0, 13);
      Send(p, kEventKeyUp, 0, 0, 13);
      Tick(p, 2);
    };
    ASSERT_TRUE(Until(p, AtChooser, 9000)) << Log();
    Tick(p, 4);
    Type(p, "Ann");
    Tick(p, 2);
    enter();
    EXPECT_EQ(Players(game), (std::vector<std::string>{"Ann"}));
    EXPECT_TRUE(AtChooser()) << "Enter made the player and stays for Play";
    Type(p, "Bob");
    Tick(p, 2);
    enter();
    EXPECT_EQ(Players(game), (std::vector<std::string>{"Ann", "Bob"}))
        << "with Ann checked, Enter still makes the typed player";
    enter();
    ASSERT_TRUE(Until(p, AtMenu)) << Log();
    EXPECT_EQ(std::string(game.GetCurrentUserName().CStr()), "Bob");
    QuitFromMenu(p);
  });
}

// Typing always goes to the name field: after a player's button is clicked, after the delete
// question is answered either way and after a player is made, the letters typed land there.
TEST_F(PlayerChooserTest, TypingGoesToTheNameFieldWhateverWasClickedBefore) {
  Play([&](TPlatform* p, QMGameManager& game) {
    ASSERT_EQ(FirstPlayer(p, game, "Ann"), 0);
    NewPlayer(p, game, "Bob", "changeplayer");
    auto typed = [&](const char* letters) {
      Type(p, letters);
      Tick(p, 2);
      return std::string(Find<TText>("newname")->GetText().CStr());
    };
    EXPECT_EQ(typed("Cy"), "Cy") << "after Create";
    ClearField(p);
    ClickOn(p, "button0");
    Tick(p, 2);
    EXPECT_EQ(typed("Di"), "Di") << "after a player's button";
    AnswerDelete(p, "button0", "confirmno");
    EXPECT_EQ(typed("a"), "Dia") << "after Keep";
    AnswerDelete(p, "button0", "confirmyes");
    EXPECT_EQ(Players(game), (std::vector<std::string>{"Bob"}));
    EXPECT_EQ(typed("n"), "Dian") << "after Delete";
    ClickOn(p, "create");
    EXPECT_EQ(Players(game), (std::vector<std::string>{"Bob", "Dian"}));
  });
}

// A name as long as the field takes stands whole in the list: a window draws only inside its
// parent, so each name's box lies inside its player's button, in both columns. A click on the
// name, past the round mark, checks that player.
TEST_F(PlayerChooserTest, ALongNameReadsWholeAndItsClickChecksThePlayer) {
  Play([&](TPlatform* p, QMGameManager& game) {
    ASSERT_TRUE(Until(p, AtChooser, 9000)) << Log();
    Tick(p, 4);
    // Nineteen letters each, the most the field takes; the sixth player heads the second column.
    const std::vector<std::string> names = {"Bartholomew Wembley", "P1", "P2", "P3", "P4",
                                            "Wilhelmina Woodward"};
    for (const std::string& name : names) Create(p, name);
    ASSERT_EQ(Players(game), names);
    for (const char* button : {"button0", "button5"}) {
      const std::string label = std::string("playername") + button[6];
      TRect b, l;
      FindWindow(button)->GetScreenRect(b);
      FindWindow(label.c_str())->GetScreenRect(l);
      EXPECT_TRUE(l.left >= b.left && l.right <= b.right && l.top >= b.top && l.bottom <= b.bottom)
          << label << " lies outside " << button << ", which cuts it off";
    }
    TRect l;
    FindWindow("playername0")->GetScreenRect(l);
    Click(p, l.left + 200, (l.top + l.bottom) / 2);
    Tick(p, 2);
    EXPECT_TRUE(Find<TButton>("button0")->GetToggleState()) << "the click on the name checks it";
    EXPECT_FALSE(Find<TButton>("button5")->GetToggleState());
  });
}

// The name field's caret stands at its start, as tall as the letters: when the chooser opens
// with the field's grey hint (the hint is not typed text), and when the field is empty after a
// player is made, on the first start and on a later one.
TEST_F(PlayerChooserTest, TheNameFieldsCaretIsFullHeightAtTheStartOfAnEmptyField) {
  Play([&](TPlatform* p, QMGameManager& game) {
    ASSERT_TRUE(Until(p, AtChooser, 9000)) << Log();
    Tick(p, 4);
    ASSERT_EQ(std::string(Find<TText>("newname")->GetText().CStr()), "Type a name");
    ExpectCaretAtStart(p, "beside the hint at the first start");
    Type(p, "Ann");
    Tick(p, 2);
    ClickOn(p, "create");
    Tick(p, 2);
    ASSERT_EQ(game.GetNumUsers(), 1);
    ASSERT_EQ(std::string(Find<TText>("newname")->GetText().CStr()), "");
    ExpectCaretAtStart(p, "in the field emptied by Create");
    ClickOn(p, "pick");
    ASSERT_TRUE(Until(p, AtMenu)) << Log();

    // A later start of the chooser shows the hint again, the caret before it.
    ClickOn(p, "changeplayer");
    ASSERT_TRUE(Until(p, AtChooser)) << Log();
    Tick(p, 4);
    ASSERT_EQ(std::string(Find<TText>("newname")->GetText().CStr()), "Type a name");
    ExpectCaretAtStart(p, "beside the hint at a later start");
    // The first letter typed replaces the hint; the caret follows the letter.
    Type(p, "B");
    Tick(p, 2);
    EXPECT_EQ(std::string(Find<TText>("newname")->GetText().CStr()), "B");
    const TRect typed = CaretBox(p);
    EXPECT_GT(typed.left, 4) << "the caret after the typed letter";
    EXPECT_EQ(typed.bottom - typed.top, 15) << "the caret as tall as beside the hint";
    ClickOn(p, "back");
    ASSERT_TRUE(Until(p, AtMenu)) << Log();
    QuitFromMenu(p);
  });
  EXPECT_FALSE(Logged("rror")) << Log();
}

// The field's "Type a name" hint is drawn in a grey well lighter than typed letters, so that with
// the caret before it it does not read as a name already typed; the letters typed in its place
// are drawn in the field's own near-black.
TEST_F(PlayerChooserTest, TheNameFieldsHintIsGreyAndTypedLettersAreDark) {
  Play([&](TPlatform* p, QMGameManager&) {
    ASSERT_TRUE(Until(p, AtChooser, 9000)) << Log();
    Tick(p, 4);
    ASSERT_EQ(std::string(Find<TText>("newname")->GetText().CStr()), "Type a name");
    const int hint = DarkestInField(FrameWithCaret(p, false));
    EXPECT_LT(hint, 200) << "the hint is drawn";
    EXPECT_GE(hint, 110) << "the hint's ink is grey, not the near-black of typed letters";
    Type(p, "Ann");
    Tick(p, 2);
    ASSERT_EQ(std::string(Find<TText>("newname")->GetText().CStr()), "Ann");
    EXPECT_LE(DarkestInField(FrameWithCaret(p, false)), 60) << "typed letters are near-black";
    ClickOn(p, "back");
    ASSERT_TRUE(Until(p, AtMenu)) << Log();
    QuitFromMenu(p);
  });
}

}  // namespace
