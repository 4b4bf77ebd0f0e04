// The online high scores as a player opens them from the menu, against a loopback score server
// that answers with what no score list is made of: the screen says the server answered and its
// scores could not be read (not that it could not be reached), and the log keeps one line per
// entry. The score server and the transfers run on threads of their own.
#include "e2e/PlayThrough.h"

#include <memory>
#include <mutex>
#include <string>

#include "game/shell/THiscore.h"
#include "window/TButton.h"
#include "window/TText.h"

namespace {

// What the server sends back for the tables and for the scores asked for; the server reads
// them on its thread.
class Answers {
public:
  void Set(const std::string& tables, const std::string& scores) {
    std::lock_guard<std::mutex> lock(mMutex);
    mTables = tables;
    mScores = scores;
  }
  std::string For(const std::string& target) {
    std::lock_guard<std::mutex> lock(mMutex);
    return target.find("action=tables") != std::string::npos ? mTables : mScores;
  }

private:
  std::mutex mMutex;
  std::string mTables, mScores;
};

class OnlineScoresTest : public PlayThrough {
protected:
  // The server answers each request with the answers of the moment.
  void Serve(std::shared_ptr<Answers> answers) {
    mServer = std::make_unique<LoopbackHttpServer>([answers](const LoopbackHttpServer::Request& r) {
      LoopbackHttpServer::Reply reply;
      reply.body = answers->For(r.target);
      return reply;
    });
    std::ofstream(mWork + "/hiscoreserver.txt") << mServer->Url("/go/hiscore") << "\n";
  }

  // A new player's menu, then its high scores.
  static void OpenHighScores(TPlatform* p, QMGameManager& game) {
    FirstPlayer(p, game, "Robin");
    ClickOn(p, "hiscores");
    ASSERT_TRUE(Until(p, [] { return Find<THiscore>("hiscores") != nullptr; })) << Log();
  }
  // Online chosen (from the local view, or again after a failure), until the server's answer
  // is taken in: answers the state the screen ends in.
  static int GoOnline(TPlatform* p) {
    if (Find<TButton>("global_local")->GetToggleState()) ClickOn(p, "global_local");
    ClickOn(p, "global_local");
    const auto answered = [] {
      const int state = Find<THiscore>("hiscores")->GetState();
      return state == THiscore::kServerTable || state == THiscore::kFailed;
    };
    EXPECT_TRUE(UntilAnswered(p, answered)) << Log();
    return Find<THiscore>("hiscores")->GetState();
  }
  static std::string Status() {
    TText* text = Find<TText>("serverstatus");
    return text && Shown("serverstatus") ? text->GetText().CStr() : "";
  }
};

// The tables, or the scores of a table, come back as something else: a page of another kind,
// bytes no document is made of, a score document without the list asked for.
TEST_F(OnlineScoresTest, AnAnswerWithoutScoresIsToldAsScoresThatCouldNotBeRead) {
  const std::string tables =
      "<hiscore><tables><table table=\"t1\" name=\"All time\"/></tables></hiscore>";
  const std::string scores =
      "<hiscore><scores><score name=\"Robin\" anonymous=\"true\" score=\"1\" rank=\"1\"/></scores>"
      "</hiscore>";
  auto answers = std::make_shared<Answers>();
  Serve(answers);
  struct Case {
    std::string tables, scores;
  };
  const Case cases[] = {
      {"<html><body>Service moved</body></html>", scores},
      {"\x01\x7f not a document", scores},
      {tables, "<html><body>Service moved</body></html>"},
      {tables, "<hiscore><score/></hiscore>"},
  };
  Play([&](TPlatform* p, QMGameManager& game) {
    OpenHighScores(p, game);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.tables + " / " + c.scores);
      answers->Set(c.tables, c.scores);
      ASSERT_EQ(GoOnline(p), THiscore::kFailed);
      EXPECT_EQ(Status(),
                "The score server answered, but the online scores could not be read. Please try "
                "again later.");
    }
    // A readable answer shows the table as before.
    answers->Set(tables, scores);
    ASSERT_EQ(GoOnline(p), THiscore::kServerTable);
    EXPECT_EQ(std::string(Find<TText>("name1")->GetText().CStr()), "Robin");
    ClickOn(p, "back");
    ASSERT_TRUE(Until(p, AtMenu)) << Log();
    QuitFromMenu(p);
  });
}

// Each unreadable or refused answer leaves its entries in "logfile.txt", every one a line of its
// own with no empty line after it.
TEST_F(OnlineScoresTest, TheLogKeepsOneLinePerEntryOfTheServersAnswers) {
  auto answers = std::make_shared<Answers>();
  Serve(answers);
  Play([&](TPlatform* p, QMGameManager& game) {
    OpenHighScores(p, game);
    for (const char* reply : {"<html>down</html>", "<hiscore><message>Closed</message></hiscore>",
                              "<hiscore><protocolError>bad game</protocolError></hiscore>"}) {
      answers->Set(reply, "");
      ASSERT_EQ(GoOnline(p), THiscore::kFailed) << reply;
    }
    ClickOn(p, "back");
    ASSERT_TRUE(Until(p, AtMenu)) << Log();
    QuitFromMenu(p);
  });
  const std::string log = Log();
  for (const char* line : {": HiScore XML parsing error!\n", ": HiScore User Message: Closed\n",
                           ": HiScore Protocol Error: bad game\n"})
    EXPECT_NE(log.find(line), std::string::npos) << line << log;
  EXPECT_EQ(log.find("\n\n"), std::string::npos) << log;
}

}  // namespace
