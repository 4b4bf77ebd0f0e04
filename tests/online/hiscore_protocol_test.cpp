// The score-server conversation against a loopback server named in "hiscoreserver.txt": the
// query of each request, the enciphered documents, and how each kind of reply, a refused
// connection and a stalled server come back through GetRequestStatus.
#include <cstring>
#include <map>

#include "HiscoreFixture.h"
#include "online/TSimpleHttp.h"
#include "support/LoopbackHttpServer.h"

namespace {

// Turns each "%" and the two characters after it into the byte those hex digits spell, and copies
// every other character as is, so "x%20y%26z" comes back as "x y&z". A "%" in the last two places
// is kept as it is, and "+" stays "+".
std::string PercentDecode(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      out += char(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The value of one query parameter, decoded.
std::string Param(const std::string& target, const std::string& name) {
  // The name must follow "?" or "&", so asking for "name" cannot match inside "username=". The
  // first parameter is looked for with "?", and the later ones with "&".
  size_t at = target.find("?" + name + "=");
  if (at == std::string::npos) at = target.find("&" + name + "=");
  if (at == std::string::npos) return "<absent>";
  // Steps past the separator, the name and "=". For "...?lang=en&ver=1.0" and "lang" this lands on
  // "e".
  at += name.size() + 2;
  // When no "&" follows, find gives npos, and substr then takes the rest of the target.
  return PercentDecode(target.substr(at, target.find('&', at) - at));
}

// Deciphers in two passes: the first, with no buffer, returns the plain length n; the second fills
// a buffer of that size. The buffer holds at least one byte so data() is usable when n is 0, and a
// negative n yields an empty string.
std::string Decipher(const std::string& text) {
  StringCipher cipher(HiscoreTest::kKey);
  int n = cipher.Decipher(text.c_str(), int(text.size()), nullptr, 0, true);
  std::vector<char> plain(size_t(std::max(n, 1)));
  cipher.Decipher(text.c_str(), int(text.size()), plain.data(), n, true);
  return std::string(plain.data(), size_t(std::max(n, 0)));
}

}  // namespace

// Runs a loopback server whose replies come from the fixture's fields, so each test sets the body,
// status or stall before it sends a request. The server records what it receives, and Finish polls
// the client until the request ends.
class HiscoreServerTest : public HiscoreTest {
protected:
  void SetUp() override {
    HiscoreTest::SetUp();
    // The handler and the tests read and write the reply fields under mReplyMutex, so each reply
    // is built from one consistent set of them. The request itself goes unused here, because the
    // server records it for LastTarget.
    mServer = std::make_unique<LoopbackHttpServer>([this](const LoopbackHttpServer::Request& r) {
      std::lock_guard<std::mutex> lock(mReplyMutex);
      LoopbackHttpServer::Reply reply;
      reply.body = mReply;
      reply.status = mStatus;
      reply.stall = mStall;
      (void)r;
      return reply;
    });
    // A Windows line end must not become part of the address.
    std::ofstream("hiscoreserver.txt") << mServer->Url("/go/hiscore") << "\r\n";
  }

  // The body stays in place for every later reply until Answer is called again.
  void Answer(const std::string& body) {
    std::lock_guard<std::mutex> lock(mReplyMutex);
    mReply = body;
  }

  // Polls (bounded) until the request leaves "in progress".
  int Finish(THwHiscores& h, bool* scoreReceived = nullptr) {
    // Clearing the text first keeps a message left by an earlier request from passing a later
    // check.
    mMessage[0] = '\0';
    // The deadline bounds a request that never ends; the status then stays 1 and the test's
    // expectation fails instead of hanging.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The tests read 1 as still running, 0 as success and 2 as failure, with the message in
    // mMessage.
    int status = 1;
    while ((status = h.GetRequestStatus(mMessage, sizeof mMessage, scoreReceived)) == 1 &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return status;
  }

  // Gives an empty string when nothing was received, so a comparison fails cleanly.
  std::string LastTarget() const {
    auto requests = mServer->Requests();
    return requests.empty() ? std::string() : requests.back().target;
  }

  std::unique_ptr<LoopbackHttpServer> mServer;
  std::mutex mReplyMutex;
  // A bare document, the default reply for tests that never call Answer.
  std::string mReply = "<hiscore/>";
  int mStatus = 200;
  bool mStall = false;
  // Receives the text GetRequestStatus reports; its size bounds what the client writes into it.
  char mMessage[256] = {0};
};

TEST_F(HiscoreServerTest, RequestsSendExactlyTheirParameters) {
  THwHiscores h(false);
  EXPECT_EQ(std::string(h.GetServerAddress().CStr()), mServer->Url("/go/hiscore"));
  // The log says which file gave the address.
  EXPECT_NE(Log().find("the score server is " + mServer->Url("/go/hiscore") + ", named by " +
                       std::filesystem::current_path().string() + "/hiscoreserver.txt"),
            std::string::npos)
      << Log();
  Play(h, "Ann", "story mode");

  // The <skip/> element between the tables is not counted, so there are 2 categories. "t&amp;2" is
  // read as "t&2" and later sent as "t%262".
  Answer(
      "<hiscore><tables><table table=\"t1\" name=\"Daily\"/><skip/>"
      "<table table=\"t&amp;2\" name=\"All time\"/></tables></hiscore>");
  h.RequestCategoryInformation();
  ASSERT_EQ(Finish(h), 0);
  // The tables request carries no type and no table.
  EXPECT_EQ(LastTarget(), "/go/hiscore?lang=en&ver=1.0&action=tables&game=quill");
  ASSERT_EQ(h.GetCategoryCount(), 2);
  char name[32];
  ASSERT_TRUE(h.GetCategoryName(1, name, sizeof name));
  EXPECT_STREQ(name, "All time");

  Answer("<hiscore><scores/></hiscore>");
  struct Case {
    int index;
    const char* query;
  } cases[] = {
      {-1, "/go/hiscore?lang=en&ver=1.0&action=get&game=quill&type=story%20mode&numScores=500"},
      {2, "/go/hiscore?lang=en&ver=1.0&action=get&game=quill&type=story%20mode&numScores=500"},
      {1,
       "/go/hiscore?lang=en&ver=1.0&action=get&game=quill&type=story%20mode&table=t%262"
       "&numScores=500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    h.RequestScores(c.index);
    ASSERT_EQ(Finish(h), 0);
    EXPECT_EQ(LastTarget(), c.query);
    EXPECT_EQ(h.GetScoreCount(false), 0);
    EXPECT_EQ(h.GetAccountRow(), -1);
  }
}

// The language file outranks SetParameter: "fr" gives way to "de", and an unreadable reply reports
// the file's default error.
TEST_F(HiscoreServerTest, LanguageFileFixesTheLanguageAndTheDefaultError) {
  std::ofstream("hiscore.xml")
      << "<hiscore><language>de</language><defaulterror>Kein Server</defaulterror></hiscore>";
  THwHiscores h(false);
  h.SetParameter(0, "fr");
  h.RequestCategoryInformation();
  Answer("not xml at all");
  EXPECT_EQ(Finish(h), 2);
  EXPECT_STREQ(mMessage, "Kein Server");
  EXPECT_EQ(Param(LastTarget(), "lang"), "de");
}

TEST_F(HiscoreServerTest, AnonymousSubmissionSendsTheScoreDocumentAndMarksTheRows) {
  {
    THwHiscores h(true);
    Play(h, "Ann", "story");
    // Ann holds 120 and 80, Bob holds 90, and Ann is set back as the player before the submit.
    h.AddScoreWithData(120, false, "ch=3", "<extra/>");
    h.AddScore(80, false, "");
    h.SetParameter(1, "Bob");
    h.AddScore(90, false, "");
    h.SetParameter(1, "Ann");

    Answer("<hiscore><score/></hiscore>");
    // With index -1, only Ann's best score is sent: 120, with its data "ch=3" and the extra text
    // "<extra/>" placed inside the score element.
    ASSERT_TRUE(h.Submit("Ann", "", true, -1));
    bool received = false;
    ASSERT_EQ(Finish(h, &received), 0) << mMessage;
    EXPECT_TRUE(received);

    std::string target = LastTarget();
    EXPECT_EQ(target.substr(0, target.find("&score=")),
              "/go/hiscore?lang=en&ver=1.0&game=quill&action=submit");
    std::string text = SavedText();
    // The guid is read back from the saved file as the 32 characters after guid=".
    std::string guid = text.substr(text.find("guid=\"") + 6, 32);
    EXPECT_EQ(Decipher(Param(target, "score")),
              "<?xml version=\"1.0\"?>\n<score\n    guid=\"" + guid +
                  "\"\n    name=\"Ann\"\n    type=\"story\"\n    game=\"quill\"\n    "
                  "score=\"120\"\n    data=\"ch=3\"\n    ver=\"1.2\">\n<extra/></score>");
    // Every row of the player is marked, and the file says so.
    int score = 0;
    // After the submit, Ann has no row left to find, and a second submit has nothing to send.
    EXPECT_FALSE(h.FindPlayerScore(0, &score, nullptr, nullptr, 0));
    EXPECT_FALSE(h.Submit("Ann", "", true, 1));
    str login, pass;
    ASSERT_TRUE(h.GetPlayerLogin(&login, &pass));
    EXPECT_EQ(login, "Ann");
  }
  // A fresh instance reads the same file and finds Ann's rows marked, while Bob's 90 is still
  // found.
  THwHiscores h(false);
  Play(h, "Ann", "story");
  int score = 0;
  EXPECT_FALSE(h.FindPlayerScore(0, &score, nullptr, nullptr, 0));
  h.SetParameter(1, "Bob");
  EXPECT_TRUE(h.FindPlayerScore(0, &score, nullptr, nullptr, 0));
  EXPECT_EQ(score, 90);
  std::string text = SavedText();
  // Counts the marked rows: Ann's 120 and 80 make 2.
  size_t submitted = 0;
  for (size_t at = text.find("submit=\"1\""); at != std::string::npos;
       at = text.find("submit=\"1\"", at + 1))
    ++submitted;
  EXPECT_EQ(submitted, 2u);
}

TEST_F(HiscoreServerTest, AccountSubmissionNestsEscapedMedalsAndSavesTheirFlags) {
  {
    THwHiscores h(true);
    Play(h, "Ann", "story");
    h.AddScore(50, false, "");
    // The medal name carries a quote and angle brackets. They must arrive escaped, so the name
    // cannot close the element or open a new one.
    h.SetMedal("gold\"/><medal name=\"x", 0, "");
    h.SetMedal("fast", 1, "");
    ASSERT_EQ(h.CountPendingMedals(), 2);
    Answer("<hiscore><score/></hiscore>");
    ASSERT_TRUE(h.Submit("acct", "pw&1", false, -1));
    ASSERT_EQ(Finish(h), 0) << mMessage;
    std::string document = Decipher(Param(LastTarget(), "score"));
    EXPECT_NE(document.find("    name=\"acct\"\n    password=\"pw&amp;1\"\n"), std::string::npos);
    // Medal 0 is sent as per="game" and medal 1 as per="type"; the password's "&" arrives as
    // "&amp;".
    EXPECT_EQ(document.substr(document.rfind("\">\n") + 3),
              "<medal name=\"gold&quot;/&gt;&lt;medal name=&quot;x\" per=\"game\"/>"
              "<medal name=\"fast\" per=\"type\"/></score>");
    EXPECT_EQ(h.CountPendingMedals(), 0);

    // The next score request names the account.
    Answer("<hiscore><scores/></hiscore>");
    h.RequestScores(-1);
    ASSERT_EQ(Finish(h), 0);
    EXPECT_EQ(Param(LastTarget(), "username"), "acct");
    // The test expects no stored login once the account has been used for this request.
    EXPECT_FALSE(h.GetPlayerLogin(nullptr, nullptr));
  }
  // The medals' sent flags live in the saved file, so a new instance has none pending.
  THwHiscores h(false);
  Play(h, "Ann", "story");
  EXPECT_EQ(h.CountPendingMedals(), 0) << "medal flags must survive a restart";
}

TEST_F(HiscoreServerTest, MedalSubmissionSendsTheMedalDocument) {
  THwHiscores h(true);
  Play(h, "Ann", "story");
  h.SetMedal("fast", 1, "");
  // A name holding the UTF-8 bytes of "é" is refused before any request goes out; the log says so
  // and the server stays untouched.
  EXPECT_FALSE(h.Submit("Ann\xC3\xA9", "pw", false, 2));
  EXPECT_NE(Log().find("ERROR -------- ERROR -------- Invalid User name"), std::string::npos);
  EXPECT_TRUE(mServer->Requests().empty());

  Answer("<hiscore><medals/></hiscore>");
  ASSERT_TRUE(h.Submit("acct", "pw", true, 2));
  // Starts out true, so the check proves the medal request writes false.
  bool received = true;
  ASSERT_EQ(Finish(h, &received), 0);
  EXPECT_FALSE(received);
  std::string target = LastTarget();
  EXPECT_EQ(target.substr(0, target.find("&medals=")),
            "/go/hiscore?lang=en&ver=1.0&game=quill&action=medals");
  // The medal document names the account and the game, and each medal carries the mode as its
  // type.
  EXPECT_EQ(Decipher(Param(target, "medals")),
            "<?xml version=\"1.0\"?>\n<medals\n    name=\"acct\"\n    password=\"pw\"\n    "
            "game=\"quill\">\n<medal name=\"fast\" per=\"type\" type=\"story\"/></medals>");
  EXPECT_EQ(h.CountPendingMedals(), 0);
  // With no medal left pending, a second medal submit has nothing to send and returns false.
  EXPECT_FALSE(h.Submit("acct", "pw", true, 2));
}

TEST_F(HiscoreServerTest, ScoreRepliesFillTheServerTable) {
  THwHiscores h(false);
  Play(h, "Ann", "story");
  // The <note/> is skipped. The score "x" is read as 0, and the row marked account="true" becomes
  // the account row, index 1.
  Answer(
      "<hiscore><scores>"
      "<score name=\"Zed\" data=\"d1\" ver=\"2\" guid=\"g1\" anonymous=\"true\" score=\"900\" "
      "rank=\"1\"/><note/>"
      "<score name=\"acct\" guid=\"g2\" anonymous=\"false\" score=\"x\" rank=\"2\" "
      "account=\"true\"/>"
      "</scores></hiscore>");
  h.RequestScores(-1);
  ASSERT_EQ(Finish(h), 0);
  ASSERT_EQ(h.GetScoreCount(false), 2);
  int rank = 0, score = -1;
  char name[16], data[16];
  bool anonymous = false;
  ASSERT_TRUE(h.GetScore(false, 0, &rank, name, 16, &anonymous, &score, data, 16));
  EXPECT_EQ(std::string(name) + "/" + data + "/" + std::to_string(score), "Zed/d1/900");
  EXPECT_TRUE(anonymous);
  // A null data buffer with a length of 0 is accepted.
  ASSERT_TRUE(h.GetScore(false, 1, &rank, name, 16, &anonymous, &score, nullptr, 0));
  EXPECT_EQ(std::string(name) + "/" + std::to_string(rank) + "/" + std::to_string(score),
            "acct/2/0");
  EXPECT_FALSE(anonymous);
  EXPECT_EQ(h.GetAccountRow(), 1);
  // With argument 1 the call reports the account row's rank, 2.
  EXPECT_TRUE(h.FindPlayerScore(1, &score, &rank, data, 16));
  EXPECT_EQ(rank, 2);
}

TEST_F(HiscoreServerTest, FailuresComeBackWithTheirTexts) {
  // The server's texts go into the log on lines of their own, bounded: a line break or a
  // backslash it sends is written escaped, and a long text is cut. No entry leaves an empty
  // line after it. A reply that holds nothing to read is told as such: the server did answer.
  const std::string longError = std::string(600, 'e');
  const std::string longReply =
      "<hiscore><protocolError>" + longError + "</protocolError></hiscore>";
  // The log keeps the first 512 characters, then "..." and a line end.
  const std::string cutError = "HiScore Protocol Error: " + longError.substr(0, 512) + "...\n";
  const char* const unreadable =
      "The score server answered, but the online scores could not be read. Please try again "
      "later.";
  struct Case {
    const char* reply;
    int request;  // 0 categories, 1 scores, 2 a score submitted
    const char* message;
    const char* logLine;
  } cases[] = {
      {"<hiscore><message>Name taken</message></hiscore>", 0, "Name taken",
       "HiScore User Message: Name taken\n"},
      {"<hiscore><protocolError>bad game</protocolError></hiscore>", 0,
       "Unable to connect to server. Please try again later.",
       "HiScore Protocol Error: bad game\n"},
      {"<hiscore><message>Name taken&#10;Mon Jan 01 00:00:00 2024: forged\\</message></hiscore>", 0,
       "Name taken\nMon Jan 01 00:00:00 2024: forged\\",
       "HiScore User Message: Name taken\\x0AMon Jan 01 00:00:00 2024: forged\\x5C\n"},
      {longReply.c_str(), 0, "Unable to connect to server. Please try again later.",
       cutError.c_str()},
      {"<html>down</html>", 0, unreadable, "HiScore XML parsing error!\n"},
      {"<html>down</html>", 2,
       "The score server answered, but its reply to the score could not be read. Please try "
       "again later.",
       "HiScore XML parsing error!\n"},
      {"<hiscore><message>Missing required parameter: type</message></hiscore>", 1,
       "Score request failed because game mode is not valid", nullptr},
      {"<hiscore/>", 1,
       "Score request failed because no category information has been received yet", nullptr},
      {"<hiscore/>", 0, unreadable, "HiScore reply without tables"},
  };
  THwHiscores h(false);
  Play(h, "Ann", "story");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    Answer(c.reply);
    // Searching the log from this offset checks only what the current case wrote.
    size_t before = Log().size();
    if (c.request == 0) {
      h.RequestCategoryInformation();
    } else if (c.request == 1) {
      h.RequestScores(-1);
    } else {
      // A request of kind 2 needs a fresh score, so the submit has something to send.
      h.AddScore(10, false, "");
      ASSERT_TRUE(h.Submit("Ann", "", false, 1));
    }
    EXPECT_EQ(Finish(h), 2);
    EXPECT_STREQ(mMessage, c.message);
    const std::string log = Log();
    if (c.logLine) {
      EXPECT_NE(log.find(c.logLine, before), std::string::npos) << log.substr(before);
    }
    // Each case also shows that an entry leaves no empty line behind it.
    EXPECT_EQ(log.find("\n\n", before), std::string::npos) << log.substr(before);
  }
}

// A 503 status with a readable body still hands the server's message to the player and logs the
// status.
TEST_F(HiscoreServerTest, ErrorStatusStillDeliversTheServersMessage) {
  THwHiscores h(false);
  {
    std::lock_guard<std::mutex> lock(mReplyMutex);
    mStatus = 503;
  }
  Answer("<hiscore><message>Down for repairs</message></hiscore>");
  h.RequestCategoryInformation();
  EXPECT_EQ(Finish(h), 2);
  EXPECT_STREQ(mMessage, "Down for repairs");
  EXPECT_NE(Log().find("HTTP status 503 from " + mServer->Url("/go/hiscore")), std::string::npos);
}

// The login is held while the request runs and dropped once the server rejects it, while the score
// stays unsent and can still be found.
TEST_F(HiscoreServerTest, RejectedLoginIsForgotten) {
  THwHiscores h(true);
  Play(h, "Ann", "story");
  h.AddScore(5, false, "");
  Answer("<hiscore><message>hiscore.error.invalidUsernameOrPassword</message></hiscore>");
  ASSERT_TRUE(h.Submit("acct", "wrong", true, 1));
  EXPECT_TRUE(h.GetPlayerLogin(nullptr, nullptr));
  EXPECT_EQ(Finish(h), 2);
  EXPECT_STREQ(mMessage, "hiscore.error.invalidUsernameOrPassword");
  EXPECT_FALSE(h.GetPlayerLogin(nullptr, nullptr));
  int score = 0;
  EXPECT_TRUE(h.FindPlayerScore(0, &score, nullptr, nullptr, 0));
}

TEST_F(HiscoreServerTest, RefusedAndStalledServersFail) {
  // The first client is pointed at a port that refuses connections.
  std::ofstream("hiscoreserver.txt")
      << "http://127.0.0.1:" << LoopbackHttpServer::RefusedPort() << "/go/hiscore\n";
  {
    THwHiscores h(false);
    h.RequestCategoryInformation();
    EXPECT_EQ(Finish(h), 2);
    EXPECT_STREQ(mMessage, "Unable to connect to server. Please try again later.");
  }
  std::ofstream("hiscoreserver.txt") << mServer->Url("/go/hiscore");
  // A one-unit stall limit and a server that stalls make the second request fail with the same
  // message.
  SetConfig("httpstalltimeout", "1");
  {
    std::lock_guard<std::mutex> lock(mReplyMutex);
    mStall = true;
  }
  THwHiscores h(false);
  h.RequestCategoryInformation();
  EXPECT_EQ(Finish(h), 2);
  EXPECT_STREQ(mMessage, "Unable to connect to server. Please try again later.");
  // The refused attempt never reached this server, so the one request recorded is the stalled one.
  EXPECT_EQ(mServer->Requests().size(), 1u);
}

// UrlEncode keeps letters, digits and !'()*-._~ and percent-encodes the listed punctuation in
// upper-case hex. Bytes above 0x7E and control characters pass through unchanged, and a null input
// gives "". HexEncode writes two upper-case digits per byte, and a length of 0 or less gives "".
TEST(HttpEncodingTest, UrlEncodeAndHexEncode) {
  struct Case {
    const char* in;
    const char* out;
  } urls[] = {
      {"", ""},
      {"x y&z", "x%20y%26z"},
      {" \"#$%&+,/:;<=>?@[\\]^`{|}",
       "%20%22%23%24%25%26%2B%2C%2F%3A%3B%3C%3D%3E%3F%40%5B%5C%5D%5E%60%7B%7C%7D"},
      {"Az09!'()*-._~", "Az09!'()*-._~"},
      {"\xE9\x7F\t", "\xE9\x7F\t"},
  };
  for (const Case& c : urls) EXPECT_STREQ(UrlEncode(c.in).CStr(), c.out) << c.in;
  EXPECT_STREQ(UrlEncode(nullptr).CStr(), "");

  const uint8_t bytes[] = {0x00, 0x0F, 0xA5, 0xFF};
  struct Hex {
    int length;
    const char* out;
  } hexes[] = {{4, "000FA5FF"}, {1, "00"}, {0, ""}, {-3, ""}};
  for (const Hex& c : hexes) EXPECT_STREQ(HexEncode(bytes, c.length).CStr(), c.out);
}

TEST(HttpEncodingTest, GetParametersGoIntoTheQueryAndPostParametersIntoTheBody) {
  TSimpleHttp http;
  // A client that was never set up reports kFailed and has no data.
  EXPECT_EQ(http.GetStatus(), TSimpleHttp::kFailed);
  EXPECT_EQ(http.GetData(), nullptr);
  http.Setup("http://h/p", false, nullptr);
  http.AddParam("a", "x y&z");
  http.AddIntParam("b", 5);
  EXPECT_STREQ(http.GetUrl().CStr(), "http://h/p?a=x%20y%26z&b=5");
  // Setup starts over: the earlier a and b do not carry into the second URL, and with the post
  // flag the parameters go into the form body instead.
  http.Setup("http://h/p", true, nullptr);
  http.AddParam("a", "1");
  http.AddParam("c", "=");
  EXPECT_STREQ(http.GetUrl().CStr(), "http://h/p");
  EXPECT_STREQ(http.GetFormBody().CStr(), "a=1&c=%3D");
}

TEST_F(HiscoreServerTest, RepliesIntoFilesGoThroughTheFileLayer) {
  Answer("<hiscore/>");
  TSimpleHttp http;
  // The "user:" prefix puts the reply under the root's user folder, where the test reads it back.
  http.Setup(mServer->Url("/file").c_str(), false, "user:reply.xml");
  ASSERT_NE(http.Start(TSimpleHttp::kNoCacheWrite), nullptr);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (http.GetStatus() == TSimpleHttp::kRunning && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(http.GetStatus(), TSimpleHttp::kDone);
  // The body went into the file, so no data is kept in memory.
  EXPECT_EQ(http.GetData(), nullptr);
  std::vector<uint8_t> bytes = ReadBytes(mRoot + "/user/reply.xml");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "<hiscore/>");

  // A folder that does not exist makes the file unusable, and the request ends with kFileUnusable
  // instead of kDone.
  http.Setup(mServer->Url("/file").c_str(), false, "user:no/such/folder/reply.xml");
  http.Start(TSimpleHttp::kNoCacheWrite);
  deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (http.GetStatus() == TSimpleHttp::kRunning && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(http.GetStatus(), TSimpleHttp::kFileUnusable);
}
