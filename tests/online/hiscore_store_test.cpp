// The local high-score tables and "user:hiscore.dat": ranking, the row limit, one score per
// player, medals, queries into caller buffers, and the enciphered file with its checks.
#include <cstring>

#include "HiscoreFixture.h"

namespace {

// One row as GetScore reports it; the defaulted == compares rank, score and name, so a whole table
// can be checked with one EXPECT_EQ.
struct RowView {
  int rank;
  int score;
  std::string name;
  bool operator==(const RowView&) const = default;
};

// Reads the local table (first argument true) in index order, passing null for the outputs it does
// not need; every index below GetScoreCount(true) is expected to be readable.
std::vector<RowView> LocalRows(const THwHiscores& h) {
  std::vector<RowView> rows;
  for (int i = 0; i < h.GetScoreCount(true); ++i) {
    int rank = 0, score = 0;
    char name[64];
    // The 64-byte buffer bounds the name: GetScore copies at most size minus one characters plus
    // the terminator, as QueriesCopyIntoBuffersWithinTheirSize shows.
    EXPECT_TRUE(h.GetScore(true, i, &rank, name, sizeof name, nullptr, &score, nullptr, 0));
    rows.push_back({rank, score, name});
  }
  return rows;
}

// "user:hiscore.dat" content for any plain bytes: enciphered, optionally without its final
// (padding) block, and followed by a correct checksum block.
std::vector<uint8_t> FileFor(const std::string& plain, bool dropLastBlock) {
  StringCipher cipher(HiscoreTest::kKey);
  // The first call, with no output and size 0, only returns the enciphered length; the second
  // fills a buffer of that length.
  int n = cipher.Encipher(plain.data(), int(plain.size()), nullptr, 0, false);
  std::vector<uint8_t> bytes(static_cast<size_t>(n), 0);
  cipher.Encipher(plain.data(), int(plain.size()), bytes.data(), n, false);
  // Blocks are 8 bytes here, so this drops exactly the block the cipher appends after the text.
  if (dropLastBlock) bytes.resize(bytes.size() - 8);
  // The checksum covers the enciphered bytes, not the plain text, and is stored little-endian: a
  // sum of 0x04032211 becomes {0x11, 0x22, 0x03, 0x04}, enciphered into one more 8-byte block.
  uint32_t sum = HiscoreChecksum(bytes.data(), bytes.size());
  uint8_t word[4] = {uint8_t(sum), uint8_t(sum >> 8), uint8_t(sum >> 16), uint8_t(sum >> 24)};
  std::vector<uint8_t> block(8);
  cipher.Encipher(word, 4, block.data(), 8, false);
  bytes.insert(bytes.end(), block.begin(), block.end());
  return bytes;
}

// As a std::string this has no final zero, so FileFor(kGoodText, false) is the file whose text
// lacks it.
const char kGoodText[] =
    "<?xml version=\"1.0\"?>\n<score name=\"story\"><row rank=\"1\" score=\"9\" name=\"Ann\"/>"
    "</score>";

}  // namespace

// Equal scores share a rank and the next rank skips the tied places: three rows at 40 are all rank
// 2, so 30 is rank 5. The tied rows stay in the order they were added: B, D, E.
TEST_F(HiscoreTest, ScoresRankWithTiesAndEqualScoresKeepTheirOrder) {
  THwHiscores h(true);
  Play(h, "A", "story");
  h.AddScore(50, false, "");
  EXPECT_EQ(LocalRows(h), (std::vector<RowView>{{1, 50, "A"}}));
  const std::pair<int, const char*> more[] = {{40, "B"}, {30, "C"}, {40, "D"}, {40, "E"}};
  for (auto [score, player] : more) {
    h.SetParameter(1, player);
    h.AddScore(score, false, "");
  }
  EXPECT_EQ(
      LocalRows(h),
      (std::vector<RowView>{{1, 50, "A"}, {2, 40, "B"}, {2, 40, "D"}, {2, 40, "E"}, {5, 30, "C"}}));
  // Parameter 2 switches to another table, which starts empty.
  h.SetParameter(2, "arcade");
  EXPECT_EQ(h.GetScoreCount(true), 0);
}

TEST_F(HiscoreTest, OnePerPlayerKeepsTheBestScoreAndItsGuid) {
  THwHiscores h(true);
  Play(h, "Ann", "story");
  h.AddScore(60, true, "");
  h.SetParameter(1, "Bob");
  h.AddScore(50, true, "");
  h.SetParameter(1, "Ann");
  // Takes the 32 characters after the first guid=" in the saved text; the checks below expect them
  // to belong to Ann's row.
  std::string guid = SavedText().substr(SavedText().find("guid=\"") + 6, 32);

  struct Case {
    int score;
    std::vector<RowView> expected;
  } cases[] = {
      {60, {{1, 60, "Ann"}, {2, 50, "Bob"}}},
      {40, {{1, 60, "Ann"}, {2, 50, "Bob"}}},
      {70, {{1, 70, "Ann"}, {2, 50, "Bob"}}},
  };
  // An equal score (60) and a lower one (40) leave the table as it was; a better one (70) replaces
  // Ann's row instead of adding a second.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.score);
    h.AddScore(c.score, true, "");
    EXPECT_EQ(LocalRows(h), c.expected);
  }
  // The replaced row's identity goes on with the better score.
  std::string text = SavedText();
  size_t ann = text.find("name=\"Ann\"");
  ASSERT_NE(ann, std::string::npos);
  // Searching backwards from Ann's name finds the guid before it, so her row still carries it.
  EXPECT_NE(text.rfind(guid, ann), std::string::npos);
  // The guid occurs only once, so no second row with it was left behind.
  EXPECT_EQ(text.find(guid, text.find(guid) + 1), std::string::npos);
}

TEST_F(HiscoreTest, FullTableTakesOnlyScoresAboveItsLowest) {
  THwHiscores h(false);
  Play(h, "P", "story");
  for (int i = 0; i < THwHiscores::kMaxRows; ++i) h.AddScore(1000 - i, false, "");
  // kMaxRows is 500; the table now holds 1000 down to 501.
  ASSERT_EQ(h.GetScoreCount(true), 500);
  struct Case {
    int score;
    int lowest;  // lowest score afterwards
    int countOfScore;
  } cases[] = {{400, 501, 0}, {501, 501, 1}, {700, 502, 2}, {2000, 503, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.score);
    h.AddScore(c.score, false, "");
    std::vector<RowView> rows = LocalRows(h);
    ASSERT_EQ(rows.size(), 500u);
    EXPECT_EQ(rows.back().score, c.lowest);
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                            [&](const RowView& r) { return r.score == c.score; }),
              c.countOfScore);
  }
}

TEST_F(HiscoreTest, SavedScoresMedalsAndLoginsComeBack) {
  {
    THwHiscores h(true);
    // The name holds XML special characters and a non-ASCII byte, which must come back unchanged.
    Play(h, "Ann <&\"> \xE9", "story");
    h.AddScoreWithData(120, true, "chapter=3&x<y", "<extra a=\"1\"/>");
    h.SetMedal("gold", 0, "g\"d");
    h.SetMedal("gold", 0, "other");
    h.SetMedal("fast", 1, "");
    h.SetParameter(2, "arcade");
    h.SetMedal("fast", 1, "");
    h.AddScore(7, true, "");
    // The second gold in the same table counts once, whatever its data.
    EXPECT_EQ(h.CountPendingMedals(), 3);
  }
  // The save writes through a ".tmp" file, which must be gone once the destructor has saved.
  EXPECT_FALSE(std::filesystem::exists(DataFile() + ".tmp"));
  THwHiscores h(true);
  Play(h, "Ann <&\"> \xE9", "story");
  int rank = 0, score = 0;
  char name[64], data[64];
  bool anonymous = false;
  ASSERT_TRUE(h.GetScore(true, 0, &rank, name, sizeof name, &anonymous, &score, data, sizeof data));
  EXPECT_EQ(rank, 1);
  EXPECT_EQ(score, 120);
  EXPECT_STREQ(name, "Ann <&\"> \xE9");
  EXPECT_STREQ(data, "chapter=3&x<y");
  EXPECT_TRUE(anonymous);
  EXPECT_EQ(h.CountPendingMedals(), 3);
  // Server data is stored as an attribute with its markup escaped.
  EXPECT_NE(SavedText().find("serverData=\"&lt;extra a=&quot;1&quot;/&gt;\""), std::string::npos);
  h.SetParameter(2, "arcade");
  // The arcade row saved earlier came back too.
  EXPECT_EQ(h.GetScoreCount(true), 1);
}

TEST_F(HiscoreTest, MedalsOfAPlayerWithoutANameComeBack) {
  {
    THwHiscores h(true);
    Play(h, "", "story");
    h.SetMedal("gold", 0, "");
    EXPECT_EQ(h.CountPendingMedals(), 1);
  }
  // A player without a name is still written, with an empty user attribute, so the medal reloads.
  EXPECT_NE(SavedText().find("user=\"\""), std::string::npos) << SavedText();
  THwHiscores h(true);
  Play(h, "", "story");
  EXPECT_EQ(h.CountPendingMedals(), 1);
}

TEST_F(HiscoreTest, DamagedFileLoadsNothingAndSaysSo) {
  {
    THwHiscores h(true);
    Play(h, "Ann", "story");
    h.AddScore(10, false, "");
    h.AddScore(20, false, "");
  }
  const std::vector<uint8_t> good = ReadBytes(DataFile());
  ASSERT_GT(good.size(), 16u);
  std::vector<std::vector<uint8_t>> damaged;
  // Flips one bit in the first byte, in the middle, in the last text byte, and in the first and
  // last bytes of the checksum block.
  for (size_t at :
       {size_t(0), good.size() / 2, good.size() - 9, good.size() - 8, good.size() - 1}) {
    std::vector<uint8_t> bytes = good;
    bytes[at] ^= 0x01;
    damaged.push_back(bytes);
  }
  // Cutting three bytes leaves a length that is not a whole number of blocks.
  damaged.push_back(std::vector<uint8_t>(good.begin(), good.end() - 3));
  // Checksums that match, but the text lacks its final zero, or has a zero inside, or the
  // padding is not what the cipher writes.
  damaged.push_back(FileFor(kGoodText, false));
  damaged.push_back(FileFor(std::string(kGoodText) + '\0' + "tail" + '\0', false));
  std::string padded = std::string(kGoodText) + '\0';
  while ((padded.size() + 2) % 8 != 0) padded.insert(padded.size() - 1, " ");
  damaged.push_back(FileFor(padded + "X\x02", true));
  // That last file passes the cipher's own padding removal: only the exact check stops it.
  {
    // The same file with "\x02\x02" as its last two bytes loads, so only the "X" makes the damaged
    // one fail.
    WriteBytes(DataFile(), FileFor(padded + "\x02\x02", true));
    THwHiscores h(false);
    Play(h, "Ann", "story");
    ASSERT_EQ(h.GetScoreCount(true), 1);
  }

  for (size_t i = 0; i < damaged.size(); ++i) {
    SCOPED_TRACE(i);
    WriteBytes(DataFile(), damaged[i]);
    // Only log text written after this point counts for this load.
    size_t before = Log().size();
    THwHiscores h(false);
    Play(h, "Ann", "story");
    EXPECT_EQ(h.GetScoreCount(true), 0);
    EXPECT_NE(Log().find("HiScores: Checksum did not match! Ignoring saved score data.", before),
              std::string::npos);
    EXPECT_EQ(ReadBytes(DataFile()), damaged[i]) << "a load must not rewrite the file";
  }
}

TEST_F(HiscoreTest, ARejectedFileIsKeptAsideBeforeASaveReplacesIt) {
  {
    THwHiscores h(true);
    Play(h, "Ann", "story");
    h.AddScore(10, false, "");
  }
  std::vector<uint8_t> damaged = ReadBytes(DataFile());
  // Flipping one bit in the middle is enough for the checksum to reject the file.
  damaged[damaged.size() / 2] ^= 0x01;
  WriteBytes(DataFile(), damaged);
  const std::string aside = DataFile() + ".damaged";
  {
    THwHiscores h(true);
    Play(h, "Bob", "story");
    h.AddScore(5, false, "");
    // The first save after a rejected load copies the rejected file aside before replacing it.
    EXPECT_NE(Log().find("HiScores: the rejected user:hiscore.dat is kept as " + aside),
              std::string::npos)
        << Log();
    // Only the first save after the rejected load keeps it.
    h.AddScore(6, false, "");
  }
  EXPECT_EQ(ReadBytes(aside), damaged);
  EXPECT_FALSE(std::filesystem::exists(aside + ".2"));
  THwHiscores h(false);
  Play(h, "Bob", "story");
  // Ann's 10 was in the rejected file and is lost; only Bob's 5 and 6 load.
  EXPECT_EQ(h.GetScoreCount(true), 2);
}

TEST_F(HiscoreTest, ARejectedFileMovedAwayDuringTheGameStopsNoSave) {
  {
    THwHiscores h(true);
    Play(h, "Ann", "story");
    h.AddScore(10, false, "");
  }
  std::vector<uint8_t> damaged = ReadBytes(DataFile());
  damaged[damaged.size() / 2] ^= 0x01;
  WriteBytes(DataFile(), damaged);
  {
    THwHiscores h(true);
    // The player moves the rejected file away while the game runs: nothing is left to keep.
    std::filesystem::rename(DataFile(), DataFile() + ".mine");
    Play(h, "Bob", "story");
    h.AddScore(5, false, "");
  }
  EXPECT_EQ(ReadBytes(DataFile() + ".mine"), damaged);
  THwHiscores h(false);
  Play(h, "Bob", "story");
  EXPECT_EQ(h.GetScoreCount(true), 1) << Log();
}

TEST_F(HiscoreTest, LoadedTablesAreCappedAndSorted) {
  std::string text = "<?xml version=\"1.0\"?>\n<score name=\"story\">";
  // Every row claims rank 1, so ranks in the file are ignored. Every third row scores 5, and so
  // does p5, giving ties in file order p0, p3, p5, p6 and so on.
  for (int i = 0; i < 600; ++i)
    text += "<row rank=\"1\" score=\"" + std::to_string(i % 3 == 0 ? 5 : i) + "\" name=\"p" +
            std::to_string(i) + "\"/>";
  text += "</score>";
  // The text is given its final zero, without which the load rejects the file.
  WriteBytes(DataFile(), FileFor(text + '\0', false));
  THwHiscores h(false);
  Play(h, "p0", "story");
  std::vector<RowView> rows = LocalRows(h);
  ASSERT_EQ(rows.size(), 500u);
  EXPECT_EQ(rows.front().score, 599);
  for (size_t i = 1; i < rows.size(); ++i) ASSERT_GE(rows[i - 1].score, rows[i].score);
  // Equal scores keep the file's order.
  std::vector<std::string> fives;
  for (const RowView& r : rows)
    if (r.score == 5) fives.push_back(r.name);
  ASSERT_GE(fives.size(), 2u);
  EXPECT_EQ(fives[0], "p0");
  EXPECT_EQ(fives[1], "p3");
}

TEST_F(HiscoreTest, FailedSaveKeepsThePreviousFile) {
  {
    THwHiscores h(true);
    Play(h, "Ann", "story");
    h.AddScore(10, false, "");
  }
  const std::vector<uint8_t> before = ReadBytes(DataFile());
  // A directory at the temporary path makes the save fail before the real file is touched.
  std::filesystem::create_directory(DataFile() + ".tmp");
  {
    THwHiscores h(true);
    Play(h, "Ann", "story");
    h.AddScore(99, false, "");
  }
  EXPECT_EQ(ReadBytes(DataFile()), before);
  EXPECT_NE(Log().find("the previous scores are kept"), std::string::npos);
  std::filesystem::remove(DataFile() + ".tmp");
  THwHiscores h(false);
  Play(h, "Ann", "story");
  // The 99 was never saved; only the earlier 10 comes back.
  EXPECT_EQ(h.GetScoreCount(true), 1);
}

TEST_F(HiscoreTest, QueriesCopyIntoBuffersWithinTheirSize) {
  THwHiscores h(false);
  Play(h, "Annabelle", "story");
  h.AddScore(30, true, "chapter seven");

  char name[6] = "?????", data[4] = "???";
  // name has room for 5 characters and data for 3, so "Annabelle" becomes "Annab" and "chapter
  // seven" becomes "cha".
  EXPECT_TRUE(h.GetScore(true, 0, nullptr, name, sizeof name, nullptr, nullptr, data, sizeof data));
  EXPECT_STREQ(name, "Annab");
  EXPECT_STREQ(data, "cha");
  // An index outside the table returns false and leaves every output as it was.
  for (int index : {-1, 1}) {
    char untouched[4] = "abc";
    int score = -5;
    EXPECT_FALSE(h.GetScore(true, index, nullptr, untouched, 4, nullptr, &score, nullptr, 0));
    EXPECT_STREQ(untouched, "abc");
    EXPECT_EQ(score, -5);
  }
  // The non-local table is empty here.
  EXPECT_FALSE(h.GetScore(false, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0));

  int score = 0, rank = 0;
  char one[1] = {'z'};
  char big[32];
  // A size of 0 copies nothing; a size of 1 writes only the terminator.
  EXPECT_TRUE(h.FindPlayerScore(0, &score, &rank, one, 0));
  EXPECT_EQ(one[0], 'z') << "a size below 1 copies nothing";
  EXPECT_TRUE(h.FindPlayerScore(0, &score, &rank, one, 1));
  EXPECT_EQ(one[0], '\0');
  EXPECT_TRUE(h.FindPlayerScore(0, &score, &rank, big, sizeof big));
  EXPECT_STREQ(big, "chapter seven");
  EXPECT_EQ(score, 30);
  EXPECT_EQ(rank, 1);
  EXPECT_FALSE(h.FindPlayerScore(1, &score, &rank, big, sizeof big));
  EXPECT_FALSE(h.FindPlayerScore(2, &score, &rank, big, sizeof big));
  h.SetParameter(1, "Nobody");
  // "Nobody" has no score, so the lookup fails.
  EXPECT_FALSE(h.FindPlayerScore(0, &score, &rank, big, sizeof big));
  EXPECT_FALSE(h.GetCategoryName(0, big, sizeof big));
  EXPECT_FALSE(h.GetPlayerLogin(nullptr, nullptr));
}

TEST_F(HiscoreTest, MedalsAreRecordedOncePerKind) {
  THwHiscores h(true);
  Play(h, "Ann", "story");
  h.SetMedal("gold", 0, "");
  h.SetMedal("gold", 0, "");
  h.SetMedal("gold", 1, "");
  h.SetParameter(2, "arcade");
  h.SetMedal("gold", 0, "");
  h.SetMedal("gold", 1, "");
  EXPECT_EQ(h.CountPendingMedals(), 3);
  h.SetParameter(1, "Bob");
  // Pending medals are those of the current player; Bob has none.
  EXPECT_EQ(h.CountPendingMedals(), 0);
  std::string text = SavedText();
  EXPECT_NE(text.find("medalname=\"gold\""), std::string::npos);
  EXPECT_NE(text.find("type=\"type\""), std::string::npos);
  EXPECT_NE(text.find("mode=\"arcade\""), std::string::npos);
}

TEST_F(HiscoreTest, TextAndChecksumHelpers) {
  struct Case {
    std::string text;
    bool singleByte;
  } texts[] = {
      {"", true}, {"Ann Lee", true}, {"caf\xBF", true}, {"caf\xC3\xA9", false}, {"\xFF", false}};
  for (const Case& c : texts) EXPECT_EQ(IsSingleByteText(c.text.c_str()), c.singleByte) << c.text;

  const uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0x10, 0x20};
  EXPECT_EQ(HiscoreChecksum(bytes, 0), 0u);
  // The expected value equals 0x04030201 + 0x00002010, the sum of the bytes read as little-endian
  // 32-bit words with the short last word zero-filled.
  EXPECT_EQ(HiscoreChecksum(bytes, 6), 0x04032211u);
}
