#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "assets/FileLayer.h"
#include "assets/StringCipher.h"
#include "assets/TPrefs.h"
#include "core/EngineLog.h"
#include "core/TSettings.h"

namespace fs = std::filesystem;

namespace {

constexpr const char kKey[] = "c2VjcmV0a2AA";

using Bytes = std::vector<uint8_t>;

Bytes TextBytes(const std::string& s) {
  Bytes b(s.begin(), s.end());
  b.push_back(0);
  return b;
}

// Writes chunk files by hand, so tests can also write what Save never would.
struct ChunkWriter {
  StringCipher cipher{kKey};
  Bytes out;

  ChunkWriter& Raw(const char* tag, const Bytes& payload) {
    out.insert(out.end(), tag, tag + 4);
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(payload.size() >> (8 * i)));
    out.insert(out.end(), payload.begin(), payload.end());
    return *this;
  }
  ChunkWriter& Enciphered(const char* tag, const Bytes& plain) {
    int size = cipher.Encipher(plain.data(), int(plain.size()), nullptr, 0, false);
    Bytes data(static_cast<size_t>(size));
    cipher.Encipher(plain.data(), int(plain.size()), data.data(), size, false);
    return Raw(tag, data);
  }
  ChunkWriter& Install(const std::string& key) { return Enciphered("IKEY", TextBytes(key)); }
  ChunkWriter& User(uint16_t n) { return Raw("USER", {uint8_t(n), uint8_t(n >> 8)}); }
  ChunkWriter& Pair(const std::string& key, const std::string& value) {
    Bytes plain = {uint8_t(key.size() + 1), 0};
    Bytes k = TextBytes(key), v = TextBytes(value);
    plain.insert(plain.end(), k.begin(), k.end());
    plain.insert(plain.end(), v.begin(), v.end());
    return Enciphered("KVPR", plain);
  }
};

struct Chunk {
  std::string tag;
  Bytes payload;  // deciphered, except for "USER"
  uint32_t length = 0;
};

std::vector<Chunk> ParseChunks(const Bytes& file) {
  StringCipher cipher(kKey);
  std::vector<Chunk> chunks;
  for (size_t at = 0; at + 8 <= file.size();) {
    Chunk c;
    c.tag.assign(file.begin() + long(at), file.begin() + long(at) + 4);
    c.length = uint32_t(file[at + 4]) | (uint32_t(file[at + 5]) << 8) |
               (uint32_t(file[at + 6]) << 16) | (uint32_t(file[at + 7]) << 24);
    Bytes raw(file.begin() + long(at) + 8, file.begin() + long(at + 8 + c.length));
    if (c.tag == "USER") {
      c.payload = raw;
    } else {
      c.payload.resize(raw.size());
      EXPECT_EQ(
          cipher.Decipher(raw.data(), int(raw.size()), c.payload.data(), int(raw.size()), false),
          0);
      c.payload.resize(size_t(cipher.GetLastLength()));
    }
    chunks.push_back(c);
    at += 8 + c.length;
  }
  return chunks;
}

class PrefsTest : public testing::Test {
protected:
  void SetUp() override {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    mRoot =
        fs::temp_directory_path() / ("prefs_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(mRoot);
    fs::create_directories(mRoot / "user");
    ClearFileIndex();
    SetFileFolders(str(mRoot.c_str()) + "/user", str(mRoot.c_str()) + "/common",
                   str(mRoot.c_str()) + "/desktop");
    SetConfig(kConfigEncryptionKey, kKey);
    SetConfig(kConfigInstallKey, "/Games/Hidden");
  }
  void TearDown() override {
    ClearFileIndex();
    fs::remove_all(mRoot);
  }

  fs::path PrefsPath() const { return mRoot / "user" / "prefs.dat"; }
  // The n-th copy of a damaged file kept beside it: "prefs.dat.damaged", then ".damaged.2" ...
  fs::path KeptCopy(int n) const {
    return PrefsPath().string() + ".damaged" + (n == 1 ? std::string() : "." + std::to_string(n));
  }
  // Every kept copy there can be, each of an older damaged file: no further copy can be kept.
  void FillKeptCopies() const {
    for (int n = 1; n <= 9; ++n) std::ofstream(KeptCopy(n)) << "an older damaged file " << n;
  }

  // The lines logged since OpenEngineLog(mRoot), closing the log.
  std::string CloseLog() const {
    std::ifstream log(mRoot / "logfile.txt");
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    OpenEngineLog(nullptr);
    return text;
  }

  Bytes ReadPrefs() const {
    std::ifstream in(PrefsPath(), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  void WritePrefs(const Bytes& bytes) const {
    std::ofstream(PrefsPath(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  void WriteInstallFile(const std::string& text) {
    fs::path path = mRoot / "install.txt";
    std::ofstream(path, std::ios::binary) << text;
    SetIndexedFile("install.txt", path.c_str());
  }

  fs::path mRoot;
};

}  // namespace

TEST_F(PrefsTest, SaveWritesTheCurrentInstallKeyThenEverySection) {
  {
    TPrefs prefs(true);
    prefs.SetString("a", "b");
    prefs.SetInt("level", 3, 0);
    prefs.SetString("name", "Ann", 1);
  }
  std::vector<Chunk> chunks = ParseChunks(ReadPrefs());
  std::vector<std::string> tags;
  for (const Chunk& c : chunks) tags.push_back(c.tag);
  EXPECT_EQ(tags, (std::vector<std::string>{"IKEY", "IKEY", "USER", "KVPR", "USER", "KVPR", "USER",
                                            "KVPR"}));
  EXPECT_EQ(chunks[0].payload, TextBytes("/games/hidden"));
  EXPECT_EQ(chunks[1].payload, TextBytes("/games/hidden"));
  EXPECT_EQ(chunks[2].payload, (Bytes{0, 0}));
  EXPECT_EQ(chunks[2].length, 2u);
  // Key "a" with text "b": K = 2, then "a\0b\0", six plain bytes padded to one block.
  EXPECT_EQ(chunks[3].payload, (Bytes{2, 0, 'a', 0, 'b', 0}));
  EXPECT_EQ(chunks[3].length, 8u);
  EXPECT_EQ(chunks[4].payload, (Bytes{1, 0}));
  EXPECT_EQ(chunks[6].payload, (Bytes{2, 0}));
  EXPECT_EQ(chunks[7].length, 16u);  // 2 + 5 + 4 plain bytes
}

TEST_F(PrefsTest, FileReadsBackByteForByte) {
  const uint8_t blob[] = {0, 1, 2, 0xFF, 0, 7};
  {
    SetConfig(kConfigInstallKey, "other");
    TPrefs prefs(true);
    prefs.SetString("curuser", "1");
    prefs.SetString("name", "Zed", 2);
  }
  {
    SetConfig(kConfigInstallKey, "/Games/Hidden");
    TPrefs prefs(true);
    EXPECT_EQ(prefs.GetUserCount(), 0);  // the other installation's users stay apart
    prefs.SetString("curuser", "0");
    prefs.SetString("name", "Ann", 0);
    prefs.SetData("blob", blob, sizeof(blob), 0);
    prefs.SetString("name", "Bob", 1);
    prefs.SetInt("score", -42, 1);
  }
  Bytes written = ReadPrefs();
  {
    TPrefs prefs(true);
    ASSERT_EQ(prefs.GetUserCount(), 2);
    EXPECT_STREQ(prefs.GetString("curuser", "").CStr(), "0");
    EXPECT_STREQ(prefs.GetString("name", "", 0).CStr(), "Ann");
    EXPECT_STREQ(prefs.GetString("name", "", 1).CStr(), "Bob");
    EXPECT_EQ(prefs.GetInt("score", 0, 1), -42);
    uint8_t back[sizeof(blob)] = {};
    EXPECT_EQ(prefs.GetData("blob", back, sizeof(back), 0), 0);
    EXPECT_EQ(Bytes(back, back + sizeof(back)), Bytes(blob, blob + sizeof(blob)));
  }
  EXPECT_EQ(ReadPrefs(), written);

  SetConfig(kConfigInstallKey, "OTHER");
  TPrefs other(false);
  EXPECT_EQ(other.GetUserCount(), 3);
  EXPECT_STREQ(other.GetString("name", "", 1).CStr(), "");
  EXPECT_STREQ(other.GetString("name", "", 2).CStr(), "Zed");
}

TEST_F(PrefsTest, GettersAnswerForMissingSlotsKeysAndSmallBuffers) {
  TPrefs prefs(false);
  prefs.SetString("name", "Ann", 0);
  prefs.SetString("name", "Bob", 1);
  prefs.SetString("name", "Cid", 2);

  EXPECT_STREQ(prefs.GetString("name", "none", 5).CStr(), "none");
  EXPECT_STREQ(prefs.GetString("missing", "none", 0).CStr(), "none");
  EXPECT_EQ(prefs.GetInt("missing", 17, 0), 17);
  EXPECT_EQ(prefs.GetData("name", nullptr, 0, 5), 0);
  EXPECT_EQ(prefs.GetData("missing", nullptr, 0, 0), -1);
  EXPECT_EQ(prefs.GetData("name", nullptr, 0, 0), 4);
  char buffer[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(prefs.GetData("name", buffer, 3, 0), 4);
  EXPECT_EQ(std::string(buffer, 4), "xxxx");
  EXPECT_EQ(prefs.GetData("name", buffer, 4, 0), 0);
  EXPECT_STREQ(buffer, "Ann");

  prefs.DeleteUser(0);
  EXPECT_EQ(prefs.GetUserCount(), 2);
  EXPECT_STREQ(prefs.GetString("name", "", 0).CStr(), "Bob");
  prefs.DeleteUser(2);
  prefs.DeleteUser(-1);
  EXPECT_EQ(prefs.GetUserCount(), 2);

  // The file cannot hold slots past its limit or payloads past its chunk size.
  prefs.SetString("name", "Far", TPrefs::kMaxSlot);
  EXPECT_EQ(prefs.GetUserCount(), 2);
  std::vector<uint8_t> big(TPrefs::kMaxPayload, 1);
  prefs.SetData("big", big.data(), int(big.size()), 0);
  EXPECT_EQ(prefs.GetData("big", nullptr, 0, 0), -1);
}

TEST_F(PrefsTest, DamagedFilesLoadWhatIsIntact) {
  auto good = [] {
    ChunkWriter w;
    w.Install("/games/hidden").Install("/games/hidden").User(0).Pair("curuser", "0");
    return w;
  };
  struct Case {
    const char* what;
    Bytes file;
    std::vector<std::pair<const char*, const char*>> expect;  // global keys
    int users;
  };
  std::vector<Case> cases;
  {
    ChunkWriter w = good();
    w.User(1).Pair("name", "Ann");
    Bytes cut = w.out;
    cut.resize(cut.size() - 3);
    cases.push_back({"cut inside the last chunk", cut, {{"curuser", "0"}}, 1});
  }
  {
    ChunkWriter w = good();
    w.Raw("KVPR", Bytes(16, 0)).Pair("late", "x");
    w.out[w.out.size() - 16 - 8 - 24 + 4] = 0x01;  // length field of the raw chunk
    w.out[w.out.size() - 16 - 8 - 24 + 6] = 0x40;  // 0x400001
    // The length does not hold: the record ends where the next one begins. The bytes no record
    // explains may have held a player's marker: what follows up to the next one is no one's.
    cases.push_back({"oversized chunk", w.out, {{"curuser", "0"}, {"late", ""}}, 0});
  }
  {
    ChunkWriter w = good();
    w.User(1025).Pair("late", "x");
    cases.push_back({"user past the limit stands for the next one",
                     w.out,
                     {{"curuser", "0"}, {"late", ""}},
                     1});
  }
  {
    ChunkWriter w = good();
    w.Raw("USER", {1}).Pair("after", "y");
    cases.push_back({"short user marker is skipped", w.out, {{"curuser", "0"}, {"after", "y"}}, 0});
  }
  {
    ChunkWriter w;
    w.Install("/games/hidden").Install("/games/hidden").Pair("stray", "s");
    w.User(0).Pair("ok", "1");
    cases.push_back(
        {"pair before any user marker is skipped", w.out, {{"stray", ""}, {"ok", "1"}}, 0});
  }
  {
    ChunkWriter w = good();
    w.Raw("XXXX", {1, 2}).Pair("late", "x");
    cases.push_back({"two-byte record of unknown tag is a user marker", w.out, {{"late", ""}}, 1});
  }
  {
    ChunkWriter w = good();
    w.Enciphered("XVPR", {2, 0, 'a', 0, 'b', 0}).Pair("after", "y");
    cases.push_back({"pair of unknown tag is skipped", w.out, {{"a", ""}, {"after", "y"}}, 0});
  }
  {
    ChunkWriter w;
    w.User(0).Pair("curuser", "0");
    cases.push_back({"first chunk not an install key", w.out, {{"curuser", ""}}, 0});
  }
  {
    ChunkWriter w = good();
    w.Raw("KVPR", Bytes(8, 0x55));
    cases.push_back({"chunk that does not decipher", w.out, {{"curuser", "0"}}, 0});
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WritePrefs(c.file);
    TPrefs prefs(false);
    for (auto& [key, value] : c.expect) EXPECT_STREQ(prefs.GetString(key, "").CStr(), value);
    EXPECT_EQ(prefs.GetUserCount(), c.users);
    // Loading never rewrites the file.
    EXPECT_EQ(ReadPrefs(), c.file);
  }
}

TEST_F(PrefsTest, AFileThatIsNoPreferencesFileIsNamedInTheLog) {
  ChunkWriter w;
  w.User(0).Pair("curuser", "0");
  WritePrefs(w.out);
  OpenEngineLog(mRoot.c_str());
  { TPrefs prefs(false); }
  const std::string text = CloseLog();
  EXPECT_NE(text.find("prefs.dat does not begin with an installation record"), std::string::npos)
      << text;
}

// Names in the file index under "user:", as the engine's own listing finds them.
std::vector<std::string> UserIndex() {
  std::vector<std::string> names;
  str name;
  while (FindIndexedFile("user:", name, true)) names.push_back(name.CStr());
  return names;
}

TEST_F(PrefsTest, SavesLeaveNoTemporaryNameInTheFileIndex) {
  for (int round = 0; round < 2; ++round) {  // a new file, then one replaced
    SCOPED_TRACE(round);
    TPrefs prefs(true);
    prefs.SetString("name", round ? "Bob" : "Ann", 0);
    ASSERT_TRUE(prefs.Save());
    EXPECT_FALSE(FileExists("user:prefs.dat.tmp"));
    EXPECT_TRUE(FileExists("user:prefs.dat"));
    for (const std::string& name : UserIndex())
      EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
  }
  // A failed save forgets the name as well.
  fs::create_directories(mRoot / "user" / "prefs.dat.tmp" / "x");
  TPrefs prefs(true);
  prefs.SetString("name", "Cy", 0);
  EXPECT_FALSE(prefs.Save());
  fs::remove_all(mRoot / "user" / "prefs.dat.tmp");
  EXPECT_FALSE(FileExists("user:prefs.dat.tmp"));
}

TEST_F(PrefsTest, FailedSaveKeepsThePreviousFile) {
  {
    TPrefs prefs(true);
    prefs.SetString("name", "Ann", 0, true);
  }
  Bytes before = ReadPrefs();
  ASSERT_FALSE(before.empty());
  // The temporary file cannot be made: a folder stands in its place.
  fs::create_directories(mRoot / "user" / "prefs.dat.tmp" / "x");
  {
    TPrefs prefs(true);
    prefs.SetString("name", "Changed", 0);
    EXPECT_FALSE(prefs.Save());
  }
  EXPECT_EQ(ReadPrefs(), before);
  fs::remove_all(mRoot / "user" / "prefs.dat.tmp");

  // A file the player made read-only is not replaced.
  fs::permissions(PrefsPath(), fs::perms::owner_read | fs::perms::group_read);
  {
    TPrefs prefs(true);
    prefs.SetString("name", "Changed", 0);
    EXPECT_FALSE(prefs.Save());
  }
  EXPECT_EQ(ReadPrefs(), before);
  EXPECT_FALSE(fs::exists(mRoot / "user" / "prefs.dat.tmp"));
  fs::permissions(PrefsPath(), fs::perms::owner_read | fs::perms::owner_write);

  TPrefs readOnly(false);
  readOnly.SetString("name", "Unsaved", 0);
  EXPECT_TRUE(readOnly.Save());
  EXPECT_EQ(ReadPrefs(), before);
}

TEST_F(PrefsTest, InstallFileChoosesTheInstallation) {
  {
    SetConfig(kConfigInstallKey, "First");
    TPrefs prefs(true);
    prefs.SetString("name", "Ann", 0);
  }
  // An empty install file adopts the file's leading install key.
  WriteInstallFile("");
  SetConfig(kConfigInstallKey, "somewhere else");
  {
    TPrefs prefs(false);
    EXPECT_STREQ(prefs.GetInstallKey().CStr(), "first");
    EXPECT_STREQ(prefs.GetString("name", "", 0).CStr(), "Ann");
  }
  // A non-empty one names it, in any case.
  WriteInstallFile("FIRST");
  {
    TPrefs prefs(false);
    EXPECT_STREQ(prefs.GetInstallKey().CStr(), "first");
    EXPECT_STREQ(prefs.GetString("name", "", 0).CStr(), "Ann");
  }
  WriteInstallFile("Second");
  {
    TPrefs prefs(false);
    EXPECT_STREQ(prefs.GetInstallKey().CStr(), "second");
    EXPECT_EQ(prefs.GetUserCount(), 0);
  }
}

TEST_F(PrefsTest, OlderXmlFormIsReadAndConverted) {
  const std::string inner =
      "<><install hwinstallkey=\"/Games/Hidden\"><global curuser=\"1\"/>"
      "<user name=\"Ann\" level=\"4\"/><user name=\"Bob\"/></install>"
      "<install hwinstallkey=\"other\"><global curuser=\"0\"/></install></>";
  StringCipher cipher(kKey);
  int size = cipher.Encipher(inner.c_str(), int(inner.size() + 1), nullptr, 0, true);
  std::string text(static_cast<size_t>(size), '\0');
  cipher.Encipher(inner.c_str(), int(inner.size() + 1), text.data(), size, true);
  text.resize(text.size() - 1);
  uint32_t sum = 0;
  for (size_t i = 0; i < inner.size(); ++i)
    sum ^= uint32_t(int32_t(int8_t(inner[i]))) << (8 * (i % 4));

  auto enciphered = [&](uint32_t checksum) {
    std::string doc = "<><data1 data=\"" + text + "\"/><data2 data=\"" +
                      std::to_string(int32_t(checksum)) + "\"/></>";
    return Bytes(doc.begin(), doc.end());
  };

  WritePrefs(enciphered(sum ^ 1));
  {
    TPrefs prefs(true);
    EXPECT_EQ(prefs.GetUserCount(), 0);  // wrong checksum: no records
  }

  WritePrefs(enciphered(sum));
  {
    TPrefs prefs(true);
    ASSERT_EQ(prefs.GetUserCount(), 2);
    EXPECT_STREQ(prefs.GetString("curuser", "").CStr(), "1");
    EXPECT_STREQ(prefs.GetString("name", "", 0).CStr(), "Ann");
    EXPECT_EQ(prefs.GetInt("level", 0, 0), 4);
    EXPECT_STREQ(prefs.GetString("name", "", 1).CStr(), "Bob");
  }
  // Converted on load: the file is now in chunks and still holds both installations.
  Bytes converted = ReadPrefs();
  ASSERT_GE(converted.size(), 4u);
  EXPECT_EQ(std::string(converted.begin(), converted.begin() + 4), "IKEY");
  SetConfig(kConfigInstallKey, "other");
  TPrefs other(false);
  EXPECT_STREQ(other.GetString("curuser", "").CStr(), "0");

  // Without a key the older file was plain XML.
  SetConfig(kConfigEncryptionKey, "");
  SetConfig(kConfigInstallKey, "/Games/Hidden");
  WritePrefs(Bytes(inner.begin(), inner.end()));
  TPrefs plain(false);
  EXPECT_STREQ(plain.GetString("name", "", 1).CStr(), "Bob");
}

// An installation of the older form with no record in it is not carried into the chunk form,
// which cannot write one that reads back: the converted file saves again to the same bytes.
// (Found by fuzzing: the enciphered document "<install".)
TEST_F(PrefsTest, ConvertedFilesSaveAgainToTheSameBytes) {
  SetConfig(kConfigEncryptionKey, "");
  const char* const documents[] = {
      "<><install/></>",
      "<><install hwinstallkey=\"empty\"/><install hwinstallkey=\"/Games/Hidden\">"
      "<global curuser=\"0\"/><user name=\"Ann\"/></install><install "
      "hwinstallkey=\"x\"></install></>",
  };
  for (const char* doc : documents) {
    WritePrefs(Bytes(doc, doc + std::strlen(doc)));
    { TPrefs converted(true); }
    const Bytes first = ReadPrefs();
    { TPrefs again(true); }
    EXPECT_EQ(ReadPrefs(), first) << doc;
  }
  TPrefs prefs(false);
  EXPECT_STREQ(prefs.GetString("name", "", 0).CStr(), "Ann");
}

TEST_F(PrefsTest, ConvertedPairTooLargeForAChunkIsLeftOutAlone) {
  // A value past the chunk size limit would end the reading of the converted file there;
  // the pairs after it in key order must survive.
  SetConfig(kConfigEncryptionKey, "");
  std::string doc = "<><install hwinstallkey=\"/Games/Hidden\"><global big=\"" +
                    std::string(TPrefs::kMaxPayload, 'x') + "\" zz=\"after\"/></install></>";
  WritePrefs(Bytes(doc.begin(), doc.end()));
  { TPrefs converted(true); }
  TPrefs prefs(false);
  EXPECT_STREQ(prefs.GetString("zz", "").CStr(), "after");
  EXPECT_STREQ(prefs.GetString("big", "none").CStr(), "none");
}

TEST_F(PrefsTest, ADamagedFileIsLoggedAndKeptAsideWhenReplaced) {
  ChunkWriter intact;
  intact.Install("/games/hidden").Install("/games/hidden").User(0).Pair("curuser", "0");
  intact.User(1).Pair("save", "level 4");
  Bytes cut = intact.out;
  cut.resize(cut.size() - 5);
  Bytes garbled = intact.out;
  garbled[garbled.size() - 16 - 8] = 'Z';  // the tag of the last record
  ChunkWriter stranger;
  stranger.User(0).Pair("curuser", "0");
  struct Case {
    const char* what;
    Bytes file;
    const char* logged;  // nullptr: nothing about damage
  };
  const std::vector<Case> cases = {
      {"intact", intact.out, nullptr},
      {"empty", {}, nullptr},
      {"cut inside the last record", cut, "prefs.dat is damaged after record 5"},
      {"garbled last record", garbled, "prefs.dat has 1 damaged record(s), the first at byte"},
      {"no installation record", stranger.out, "does not begin with an installation record"},
  };
  auto ReadFile = [](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  };
  const fs::path aside = PrefsPath().string() + ".damaged";
  // Lines kept from earlier tests go to the log as it opens; each case reads only its own.
  OpenEngineLog(mRoot.c_str());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(aside);
    WritePrefs(c.file);
    size_t logged = ReadFile(mRoot / "logfile.txt").size();
    {
      TPrefs prefs(true);
      EXPECT_TRUE(prefs.Save());
    }
    Bytes log = ReadFile(mRoot / "logfile.txt");
    std::string text(log.begin() + long(logged), log.end());
    if (c.logged == nullptr) {
      EXPECT_EQ(text.find("damaged"), std::string::npos) << text;
      EXPECT_FALSE(fs::exists(aside));
      continue;
    }
    EXPECT_NE(text.find(c.logged), std::string::npos) << text;
    EXPECT_NE(text.find("is kept as"), std::string::npos) << text;
    // The damaged file is kept byte for byte; the new one holds what could be read of it.
    EXPECT_EQ(ReadFile(aside), c.file);
    TPrefs again(false);
    if (c.file != stranger.out) {
      EXPECT_STREQ(again.GetString("curuser", "").CStr(), "0");
    }
  }
  OpenEngineLog(nullptr);
  // A later save of the now intact file leaves the kept copy alone.
  Bytes kept = ReadFile(aside);
  {
    TPrefs prefs(true);
    prefs.SetString("name", "Ann", 0, true);
  }
  EXPECT_EQ(ReadFile(aside), kept);
}

TEST_F(PrefsTest, ASaveStoppedBetweenKeepingTheDamagedFileAndReplacingItLosesNoPlayer) {
  ChunkWriter intact;
  intact.Install("/games/hidden").Install("/games/hidden").User(0).Pair("curuser", "0");
  intact.User(1).Pair("name", "Ann").User(2).Pair("name", "Bob");
  Bytes damaged = intact.out;
  damaged.resize(damaged.size() - 5);  // Bob's name is cut
  WritePrefs(damaged);
  const fs::path folder = mRoot / "user";
  auto StopAt = [](FileReplaceStep stop) {
    return [stop](FileReplaceStep step) { return step != stop; };
  };
  {
    TPrefs prefs(true);
    prefs.SetString("name", "Cy", 1);
    prefs.SetReplaceHook(StopAt(FileReplaceStep::kReplace));
    EXPECT_FALSE(prefs.Save());
  }
  // Killed there: the damaged file still carries the name, its copy beside it.
  EXPECT_EQ(ReadPrefs(), damaged);
  EXPECT_TRUE(fs::exists(folder / "prefs.dat.damaged"));
  {
    TPrefs prefs(true);
    EXPECT_EQ(prefs.GetUserCount(), 2);
    EXPECT_STREQ(prefs.GetString("name", "", 0).CStr(), "Ann");
    EXPECT_TRUE(prefs.Save());
  }
  // The second damaged load finds its file already kept and makes no second copy of it.
  EXPECT_TRUE(fs::exists(folder / "prefs.dat.damaged"));
  EXPECT_FALSE(fs::exists(folder / "prefs.dat.damaged.2"));
  TPrefs after(false);
  EXPECT_STREQ(after.GetString("name", "", 0).CStr(), "Ann");
}

TEST_F(PrefsTest, AStartWithoutTheFileReadsACompleteReplacementLeftBeside) {
  {
    TPrefs prefs(true);
    prefs.SetString("curuser", "0");
    prefs.SetString("name", "Ann", 0);
    prefs.SetReplaceHook([](FileReplaceStep step) { return step != FileReplaceStep::kReplace; });
    EXPECT_FALSE(prefs.Save());
  }
  const fs::path spare = mRoot / "user" / "prefs.dat.tmp";
  ASSERT_TRUE(fs::exists(spare));
  ASSERT_FALSE(fs::exists(PrefsPath()));
  OpenEngineLog(mRoot.c_str());
  {
    TPrefs prefs(false);
    EXPECT_STREQ(prefs.GetString("name", "", 0).CStr(), "Ann");
    EXPECT_STREQ(prefs.GetString("curuser", "").CStr(), "0");
  }
  // One cut short gives what is whole in it: Ann's name was its last record.
  fs::resize_file(spare, fs::file_size(spare) - 3);
  {
    TPrefs prefs(false);
    EXPECT_EQ(prefs.GetUserCount(), 1);
    EXPECT_STREQ(prefs.GetString("curuser", "").CStr(), "0");
    EXPECT_STREQ(prefs.GetString("name", "", 0).CStr(), "");
  }
  const std::string text = CloseLog();
  EXPECT_NE(text.find("the complete user:prefs.dat.tmp is used"), std::string::npos) << text;
  EXPECT_NE(text.find("user:prefs.dat.tmp is incomplete; what is whole in it is read"),
            std::string::npos)
      << text;
}

// A complete temporary file read in place of the missing file is the only copy of what it holds:
// a save cut short while it writes, as a crash would leave it, loses none of it. (Beside a file,
// a temporary file is a save that never happened; see AKillAtAnyStepOfASaveLosesNoPlayer.)
TEST_F(PrefsTest, ASaveCutShortLosesNothingReadFromTheTemporaryFile) {
  const fs::path spare = mRoot / "user" / "prefs.dat.tmp";
  {
    TPrefs prefs(true);
    prefs.SetString("curuser", "0");
    prefs.SetString("name", "Ann", 0);
    // Stopped before its rename (so is the save on the way out).
    prefs.SetReplaceHook([](FileReplaceStep step) { return step < FileReplaceStep::kReplace; });
    EXPECT_FALSE(prefs.Save());
  }
  ASSERT_TRUE(fs::exists(spare));
  ASSERT_FALSE(fs::exists(PrefsPath()));
  {
    TPrefs prefs(true);
    ASSERT_STREQ(prefs.GetString("name", "", 0).CStr(), "Ann");
    prefs.SetString("name", "Bo", 1);
    // Stopped early in writing its temporary file (so is the save on the way out).
    bool killed = false;
    prefs.SetReplaceHook([&spare, &killed](FileReplaceStep step) {
      if (killed || step != FileReplaceStep::kFlushNew) return !killed;
      fs::resize_file(spare, 16);
      killed = true;
      return false;
    });
    EXPECT_FALSE(prefs.Save());
  }
  TPrefs after(false);
  EXPECT_STREQ(after.GetString("name", "", 0).CStr(), "Ann");
}

TEST_F(PrefsTest, ASaveIsOnTheDiskBeforeItReplacesTheFileAndTheFolderAfter) {
  using S = FileReplaceStep;
  ChunkWriter cut;
  cut.Install("/games/hidden").Install("/games/hidden").User(0).Pair("curuser", "0");
  cut.out.resize(cut.out.size() - 2);
  struct Case {
    const char* what;
    Bytes file;
    std::vector<S> steps;
  };
  const std::vector<Case> cases = {
      {"no file yet", {}, {S::kWriteNew, S::kFlushNew, S::kReplace, S::kFlushFolder}},
      {"damaged file",
       cut.out,
       {S::kWriteNew, S::kFlushNew, S::kKeepAside, S::kReplace, S::kFlushFolder}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(PrefsPath());
    if (!c.file.empty()) WritePrefs(c.file);
    std::vector<S> steps;  // outlives the store, which saves once more as it goes
    TPrefs prefs(true);
    prefs.SetReplaceHook([&steps](S step) {
      steps.push_back(step);
      return true;
    });
    EXPECT_TRUE(prefs.Save());
    EXPECT_EQ(steps, c.steps);
  }
}

TEST_F(PrefsTest, APlayerRecordWhoseSlotTheFileCannotHoldStandsForTheNextPlayer) {
  auto players = [](uint16_t third, uint16_t fourth) {
    ChunkWriter w;
    w.Install("/games/hidden").Install("/games/hidden").User(0).Pair("curuser", "1");
    w.User(1).Pair("name", "Ann").User(2).Pair("name", "Bob");
    w.User(third).Pair("name", "Cy").User(fourth).Pair("name", "Di");
    return w.out;
  };
  struct Case {
    const char* what;
    Bytes file;
    int users;
    int cy, di;  // where they are found
    bool damaged;
  };
  const std::vector<Case> cases = {
      {"slot flipped far past the records", players(90, 4), 4, 2, 3, true},
      {"second record for a slot", players(3, 2), 4, 2, 3, true},
      {"slot a little past the records (hand-edited)", players(3, 8), 8, 2, 7, false},
  };
  const fs::path aside = PrefsPath().string() + ".damaged";
  OpenEngineLog(mRoot.c_str());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(aside);
    WritePrefs(c.file);
    {
      TPrefs prefs(true);
      EXPECT_EQ(prefs.GetUserCount(), c.users);
      EXPECT_STREQ(prefs.GetString("name", "", 1).CStr(), "Bob");
      EXPECT_STREQ(prefs.GetString("name", "", c.cy).CStr(), "Cy");
      EXPECT_STREQ(prefs.GetString("name", "", c.di).CStr(), "Di");
      EXPECT_STREQ(prefs.GetString("curuser", "").CStr(), "1");
      EXPECT_TRUE(prefs.Save());
    }
    // Refused records are damage like any other: the file is kept as it was.
    EXPECT_EQ(fs::exists(aside), c.damaged);
    TPrefs again(false);
    EXPECT_EQ(again.GetUserCount(), c.users);
  }
  const std::string text = CloseLog();
  EXPECT_NE(text.find("prefs.dat has 1 damaged record(s), the first at byte"), std::string::npos)
      << text;
}

TEST_F(PrefsTest, ADamagedInstallationRecordLosesNoPlayerAfterIt) {
  ChunkWriter w;
  w.Install("/games/hidden").Install("/games/hidden").User(0).Pair("curuser", "1");
  w.User(1).Pair("name", "Ann").User(2).Pair("name", "Bob");
  const Bytes intact = w.out;
  struct Case {
    const char* what;
    size_t at;  // byte of the first record flipped
  };
  const Case cases[] = {{"tag", 0}, {"length", 4}, {"install key", 20}};
  const fs::path aside = PrefsPath().string() + ".damaged";
  OpenEngineLog(mRoot.c_str());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(aside);
    Bytes damaged = intact;
    damaged[c.at] ^= 0x20;
    WritePrefs(damaged);
    {
      TPrefs prefs(true);
      EXPECT_EQ(prefs.GetUserCount(), 2);
      EXPECT_STREQ(prefs.GetString("curuser", "").CStr(), "1");
      EXPECT_STREQ(prefs.GetString("name", "", 1).CStr(), "Bob");
      EXPECT_TRUE(prefs.Save());
    }
    EXPECT_TRUE(fs::exists(aside));
    TPrefs again(false);
    EXPECT_STREQ(again.GetString("name", "", 0).CStr(), "Ann");
  }
  const std::string text = CloseLog();
  EXPECT_NE(text.find("the installation record of user:prefs.dat is damaged; reading on from byte"),
            std::string::npos)
      << text;
}

namespace {

// A file as a save writes it, holding four players with a name, a saved game and a setting
// each, and where every record lies in it.
struct PlayersFile {
  struct Pair {
    size_t begin, end;  // the record's bytes
    int user;
    std::string key;
    std::string value;
  };
  Bytes bytes;
  std::vector<size_t> heads;  // where each record begins
  size_t section = 0;         // the installation record that opens the players' section
  std::vector<Pair> pairs;
};

PlayersFile FourPlayers(const std::string& installKey = "/games/hidden") {
  PlayersFile f;
  ChunkWriter w;
  auto mark = [&] { f.heads.push_back(w.out.size()); };
  auto pair = [&](int user, const std::string& key, const std::string& value) {
    mark();
    size_t begin = w.out.size();
    w.Pair(key, value);
    f.pairs.push_back({begin, w.out.size(), user, key, value});
  };
  mark();
  w.Install(installKey);
  f.section = w.out.size();
  mark();
  w.Install(installKey);
  mark();
  w.User(0);
  pair(-1, "curuser", "2");
  const char* names[] = {"Ann", "Bob", "Cy", "Di"};
  for (int n = 0; n < 4; ++n) {
    mark();
    w.User(uint16_t(n + 1));
    pair(n, "name", names[n]);
    pair(n, "usergamedata", std::string("scene ") + char('1' + n) + std::string(40, char('a' + n)));
    pair(n, "volume", std::to_string(10 * n));
  }
  f.bytes = w.out;
  return f;
}

}  // namespace

TEST_F(PrefsTest, ASingleDamagedByteCostsAtMostItsOwnRecord) {
  const PlayersFile f = FourPlayers();
  auto inLengthField = [&](size_t p) {
    for (size_t head : f.heads)
      if (p >= head + 4 && p < head + 8) return true;
    return false;
  };
  // A damaged length has a test of its own (ADamagedLengthCostsNoRecordAfterIt).
  auto spared = [&](size_t p) { return inLengthField(p); };
  int flips = 0;
  std::string lost;
  for (size_t p = 0; p < f.bytes.size(); ++p) {
    if (spared(p)) continue;
    for (uint8_t mask : {uint8_t(0xFF), uint8_t(0x5A)}) {
      Bytes damaged = f.bytes;
      damaged[p] ^= mask;
      WritePrefs(damaged);
      TPrefs prefs(false);
      ++flips;
      for (const PlayersFile::Pair& pair : f.pairs) {
        if (p >= pair.begin && p < pair.end) continue;
        if (prefs.GetString(pair.key.c_str(), "?", pair.user).CStr() != pair.value &&
            std::count(lost.begin(), lost.end(), '\n') < 20)
          lost += "byte " + std::to_string(p) + " ^ " + std::to_string(mask) + ": " + pair.key +
                  " of user " + std::to_string(pair.user) + "\n";
      }
    }
  }
  EXPECT_GT(flips, 800);
  EXPECT_EQ(lost, "");

  // The damaged file is still kept aside when it is next replaced, whole.
  Bytes damaged = f.bytes;
  damaged[f.pairs[2].end - 1] ^= 0xFF;  // the last block of Ann's saved game
  WritePrefs(damaged);
  OpenEngineLog(mRoot.c_str());
  {
    TPrefs prefs(true);
    EXPECT_STREQ(prefs.GetString("name", "", 3).CStr(), "Di");
    EXPECT_STREQ(prefs.GetString("usergamedata", "", 0).CStr(), "");
    EXPECT_TRUE(prefs.Save());
  }
  const std::string text = CloseLog();
  EXPECT_NE(text.find("prefs.dat has 1 damaged record(s), the first at byte " +
                      std::to_string(f.pairs[2].begin)),
            std::string::npos)
      << text;
  std::ifstream kept(PrefsPath().string() + ".damaged", std::ios::binary);
  EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(kept), {}), damaged);
  TPrefs after(false);
  EXPECT_EQ(after.GetUserCount(), 4);
  EXPECT_STREQ(after.GetString("usergamedata", "", 1).CStr(), f.pairs[5].value.c_str());
}

// A player's marker is two bytes that are not enciphered, so a flipped bit there still reads: a
// marker flipped to a later player's number must not move that player and every one after it.
TEST_F(PrefsTest, AMarkerFlippedToALaterNumberMovesNoPlayer) {
  const PlayersFile f = FourPlayers();
  std::vector<size_t> markers;
  for (size_t head : f.heads)
    if (f.bytes[head] == 'U') markers.push_back(head);
  ASSERT_EQ(markers.size(), 5u);
  // The section's last marker is left out: a number past the others there is what a file
  // edited by hand to skip a player looks like (see the test above).
  markers.pop_back();
  std::string lost;
  for (size_t marker : markers) {
    for (uint8_t bit : {uint8_t(1), uint8_t(2), uint8_t(4)}) {
      Bytes damaged = f.bytes;
      damaged[marker + 8] ^= bit;
      WritePrefs(damaged);
      fs::remove(PrefsPath().string() + ".damaged");
      const std::string flip =
          "marker at byte " + std::to_string(marker) + " ^ " + std::to_string(bit) + ": ";
      {
        TPrefs prefs(true);
        if (prefs.GetUserCount() != 4)
          lost += flip + std::to_string(prefs.GetUserCount()) + " players\n";
        for (const PlayersFile::Pair& pair : f.pairs)
          if (prefs.GetString(pair.key.c_str(), "?", pair.user).CStr() != pair.value)
            lost += flip + pair.key + " of user " + std::to_string(pair.user) + "\n";
        EXPECT_TRUE(prefs.Save());
      }
      // Whatever the number was, the file as it was is kept.
      EXPECT_TRUE(fs::exists(PrefsPath().string() + ".damaged")) << flip;
    }
  }
  EXPECT_EQ(lost, "");
}

TEST_F(PrefsTest, AnIncompleteFirstSaveIsReadAndKeptAside) {
  // A first save stopped inside its last record: three whole players, the fourth cut.
  PlayersFile f = FourPlayers();
  Bytes cut(f.bytes.begin(), f.bytes.begin() + long(f.pairs.back().end - 3));
  const fs::path spare = mRoot / "user" / "prefs.dat.tmp";
  std::ofstream(spare, std::ios::binary)
      .write(reinterpret_cast<const char*>(cut.data()), std::streamsize(cut.size()));
  OpenEngineLog(mRoot.c_str());
  {
    TPrefs prefs(true);
    EXPECT_EQ(prefs.GetUserCount(), 4);
    for (const PlayersFile::Pair& pair : f.pairs) {
      if (pair.key == "volume" && pair.user == 3) continue;  // cut
      EXPECT_STREQ(prefs.GetString(pair.key.c_str(), "?", pair.user).CStr(), pair.value.c_str());
    }
    EXPECT_TRUE(prefs.Save());
    EXPECT_TRUE(prefs.Save());  // kept once
  }
  const std::string text = CloseLog();
  EXPECT_NE(text.find("the damaged user:prefs.dat is kept as"), std::string::npos) << text;
  std::ifstream kept(PrefsPath().string() + ".damaged", std::ios::binary);
  EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(kept), {}), cut);
  EXPECT_FALSE(fs::exists(PrefsPath().string() + ".damaged.2"));
  EXPECT_FALSE(fs::exists(spare));
  TPrefs after(false);
  EXPECT_STREQ(after.GetString("usergamedata", "", 2).CStr(), f.pairs[8].value.c_str());
  EXPECT_STREQ(after.GetString("name", "", 3).CStr(), "Di");
}

TEST_F(PrefsTest, PlayersUnderOtherInstallKeysAreNamedInTheLog) {
  Bytes flipped = FourPlayers().bytes;
  flipped[FourPlayers().section + 9] ^= 0x01;  // the players' installation record, first block
  struct Case {
    const char* what;
    Bytes file;
    const char* logged;  // nullptr: no such line
  };
  const Case cases[] = {
      {"all players under the game's key", FourPlayers().bytes, nullptr},
      {"players saved by another copy of the game", FourPlayers("/other/copy").bytes,
       "holds players of other install keys, with their counts: \"/other/copy\" (4); this "
       "game's install key is \"/games/hidden\""},
      // The file's leading record names the game's key, so the players' section is the game's.
      {"a damaged byte in the installation record", flipped, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WritePrefs(c.file);
    OpenEngineLog(mRoot.c_str());
    { TPrefs prefs(false); }
    const std::string text = CloseLog();
    if (c.logged == nullptr) {
      EXPECT_EQ(text.find("other install keys"), std::string::npos) << text;
    } else {
      EXPECT_NE(text.find(c.logged), std::string::npos) << text;
    }
  }
}

// A save writes the section of the file's leading key among the others in byte order of their
// keys: a damaged byte in the key of the game's own section leaves its players the game's, and
// one in another installation's key gives the game none of that installation's players.
TEST_F(PrefsTest, ADamagedKeyOfAnInstallationMovesNoPlayerToAnother) {
  ChunkWriter w;
  w.Install("/games/hidden");
  std::vector<size_t> headers;
  for (const auto& [key, name] : {std::pair<std::string, std::string>{"/a/place", "Stranger"},
                                  {"/games/hidden", "Ann"},
                                  {"/z/last", "Zed"}}) {
    headers.push_back(w.out.size());
    w.Install(key).User(0).Pair("curuser", "0").User(1).Pair("name", name);
  }
  std::string wrong;
  for (size_t header : headers) {
    // The first block of the key, which deciphers to other text whatever bit is flipped.
    for (size_t at = header + 8; at < header + 16; ++at) {
      for (int bit = 0; bit < 8; ++bit) {
        Bytes damaged = w.out;
        damaged[at] ^= uint8_t(1 << bit);
        WritePrefs(damaged);
        TPrefs prefs(false);
        const std::string name = prefs.GetString("name", "", 0).CStr();
        if (prefs.GetUserCount() != 1 || name != "Ann")
          wrong += "byte " + std::to_string(at) + " bit " + std::to_string(bit) + ": " +
                   std::to_string(prefs.GetUserCount()) + " players, the first \"" + name + "\"\n";
      }
    }
  }
  EXPECT_EQ(wrong, "");
}

TEST_F(PrefsTest, ARecordWhoseTagTurnsIntoAnotherKindMisplacesNothing) {
  // Two sections, so that a lost section start would let its players join the other's.
  ChunkWriter w;
  std::vector<size_t> heads;
  std::vector<PlayersFile::Pair> pairs;
  auto mark = [&] { heads.push_back(w.out.size()); };
  auto pair = [&](int user, const std::string& key, const std::string& value) {
    mark();
    size_t begin = w.out.size();
    w.Pair(key, value);
    pairs.push_back({begin, w.out.size(), user, key, value});
  };
  mark();
  w.Install("/games/hidden");
  mark();
  w.Install("/another/place");
  mark();
  w.User(0);
  mark();
  w.User(1);
  mark();
  w.Pair("name", "Stranger");
  mark();
  w.Install("/games/hidden");
  mark();
  w.User(0);
  pair(-1, "curuser", "1");
  const char* names[] = {"Ann", "Bob"};
  for (int n = 0; n < 2; ++n) {
    mark();
    w.User(uint16_t(n + 1));
    pair(n, "name", names[n]);
    pair(n, "usergamedata", std::string("scene ") + char('1' + n) + std::string(20, 'x'));
  }
  std::string wrong;
  for (size_t head : heads) {
    for (char tag : {'I', 'K', 'U', 'X'}) {
      if (w.out[head] == uint8_t(tag)) continue;
      Bytes damaged = w.out;
      damaged[head] = uint8_t(tag);
      WritePrefs(damaged);
      TPrefs prefs(false);
      std::string where = "record at " + std::to_string(head) + " tagged " + tag + ": ";
      if (prefs.GetUserCount() != 2)
        wrong += where + std::to_string(prefs.GetUserCount()) + " players\n";
      for (const PlayersFile::Pair& p : pairs) {
        if (head == p.begin) continue;
        if (prefs.GetString(p.key.c_str(), "?", p.user).CStr() != p.value)
          wrong += where + p.key + " of user " + std::to_string(p.user) + "\n";
      }
      for (int user = 0; user < prefs.GetUserCount(); ++user)
        if (prefs.GetString("name", "", user) == "Stranger")
          wrong += where + "the other installation's player is user " + std::to_string(user) + "\n";
    }
  }
  EXPECT_EQ(wrong, "");
}

namespace {

// While it lives, a write that makes a file larger than a few bytes fails, as on a full disk.
class FullDisk {
public:
  FullDisk() {
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &mBefore);
    rlimit full = mBefore;
    full.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &full);
  }
  ~FullDisk() { setrlimit(RLIMIT_FSIZE, &mBefore); }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

private:
  rlimit mBefore{};
};

}  // namespace

// With no file but an incomplete temporary file, a save that cannot write its new file (a full
// disk) leaves what the next start reads as it was.
TEST_F(PrefsTest, ASaveThatCannotWriteBesideAnIncompleteTemporaryFileLosesNoPlayer) {
  PlayersFile f = FourPlayers();
  // Three whole players; the fourth's last record is cut.
  const Bytes cut(f.bytes.begin(), f.bytes.begin() + long(f.pairs.back().end - 3));
  const fs::path spare = mRoot / "user" / "prefs.dat.tmp";
  std::ofstream(spare, std::ios::binary)
      .write(reinterpret_cast<const char*>(cut.data()), std::streamsize(cut.size()));
  {
    FullDisk full;
    TPrefs prefs(true);
    ASSERT_EQ(prefs.GetUserCount(), 4);
    prefs.SetString("volume", "55", 0);
    EXPECT_FALSE(prefs.Save());
  }  // and so does the save on the way out
  TPrefs after(false);
  EXPECT_EQ(after.GetUserCount(), 4);
  for (const PlayersFile::Pair& pair : f.pairs) {
    if (pair.key == "volume" && pair.user == 3) continue;  // cut
    EXPECT_STREQ(after.GetString(pair.key.c_str(), "?", pair.user).CStr(), pair.value.c_str())
        << pair.key << " of user " << pair.user;
  }
}

// A damaged byte in a record's length costs at most that record: the records after it are read,
// whatever the length became (too large, too small, none, or one ending at a later record).
TEST_F(PrefsTest, ADamagedLengthCostsNoRecordAfterIt) {
  struct Value {
    int user;
    std::string key, value;
  };
  std::vector<Value> values = {{-1, "curuser", "2"}};
  const char* names[] = {"Ann", "Bob", "Cy", "Di"};
  for (int n = 0; n < 4; ++n) {
    values.push_back({n, "name", names[n]});
    // Saved games long enough to take two bytes of their length.
    values.push_back({n, "usergamedata", "scene " + std::string(200 + 60 * n, char('a' + n))});
    values.push_back({n, "volume", std::to_string(10 * n)});
  }
  {
    TPrefs prefs(true);
    for (const Value& v : values) prefs.SetString(v.key.c_str(), v.value.c_str(), v.user);
  }
  const Bytes file = ReadPrefs();
  std::vector<size_t> heads;
  for (size_t at = 0; at < file.size();) {
    heads.push_back(at);
    at += 8 + (file[at + 4] | (file[at + 5] << 8) | (file[at + 6] << 16) | (file[at + 7] << 24));
  }
  ASSERT_EQ(heads.size(), 2 + 5 + values.size());
  heads.push_back(file.size());
  struct Flip {
    size_t at;
    uint8_t mask;
  };
  std::vector<Flip> flips;
  for (size_t i = 0; i + 1 < heads.size(); ++i) {
    for (size_t b = 4; b < 8; ++b)
      for (uint8_t mask : {0x01, 0x02, 0x08, 0x10, 0x40, 0x80, 0x5A, 0xFF})
        flips.push_back({heads[i] + b, mask});
    // A length ending exactly where a later record ends.
    const uint32_t length = uint32_t(heads[i + 1] - heads[i] - 8);
    for (size_t j = i + 2; j < heads.size(); ++j) {
      const uint32_t longer = uint32_t(heads[j] - heads[i] - 8), diff = length ^ longer;
      for (size_t b = 0; b < 4; ++b)
        if (diff == (diff & (0xFFu << (8 * b))))
          flips.push_back({heads[i] + 4 + b, uint8_t(diff >> (8 * b))});
    }
  }
  std::string lost;
  for (const Flip& flip : flips) {
    Bytes damaged = file;
    damaged[flip.at] ^= flip.mask;
    WritePrefs(damaged);
    TPrefs prefs(false);
    const std::string where =
        "length byte " + std::to_string(flip.at) + " ^ " + std::to_string(flip.mask) + ": ";
    if (std::count(lost.begin(), lost.end(), '\n') >= 20) break;
    if (prefs.GetUserCount() != 4)
      lost += where + std::to_string(prefs.GetUserCount()) + " players\n";
    const size_t record =
        size_t(std::upper_bound(heads.begin(), heads.end(), flip.at) - heads.begin()) - 1;
    for (size_t i = 0; i < values.size(); ++i) {
      const Value& v = values[i];
      const std::string got = prefs.GetString(v.key.c_str(), "?", v.user).CStr();
      // Two installation records, then each slot's marker and its pairs in the order above;
      // the damaged record itself may be lost, never read wrong.
      const size_t at = i == 0 ? 3 : 4 + 4 * ((i - 1) / 3) + 1 + (i - 1) % 3;
      const bool own = record == at;
      if (got != v.value && !(own && got == "?"))
        lost += where + v.key + " of user " + std::to_string(v.user) + " reads \"" + got + "\"\n";
    }
  }
  EXPECT_GT(flips.size(), 500u);
  EXPECT_EQ(lost, "");
}

TEST_F(PrefsTest, TheInstallKeyIsTheInstallFilesFirstLine) {
  WriteInstallFile("Key");
  {
    TPrefs prefs(true);
    prefs.SetString("name", "Ann", 0);
  }
  for (const char* text : {"Key", "Key\n", "Key\r\n", "Key\nsecond line"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(text)));
    WriteInstallFile(text);
    TPrefs prefs(false);
    EXPECT_STREQ(prefs.GetInstallKey().CStr(), "key");
    EXPECT_STREQ(prefs.GetString("name", "", 0).CStr(), "Ann");
  }
}

namespace {

// A file as the game saves it: four players and the global record, each player with a name, a
// saved game long enough to span 512-byte blocks and a setting, no two players' values alike;
// where each record lies and whose it is.
struct SavedFile {
  struct Record {
    size_t begin, end;
    int user;  // -1 the global record, -2 an installation record
  };
  Bytes bytes;
  std::vector<Record> records;
  std::map<std::pair<int, std::string>, std::string> values;  // (user, key) -> value
  int players = 0;

  // Whether a record of the user, its marker included, has a byte in [from, to).
  bool Touched(int user, size_t from, size_t to) const {
    for (const Record& r : records)
      if (r.user == user && r.begin < to && from < r.end) return true;
    return false;
  }
};

SavedFile SaveFourPlayers(const fs::path& prefsPath) {
  SavedFile f;
  const char* names[] = {"Ann", "Bob", "Cid", "Di"};
  f.players = 4;
  f.values[{-1, "curuser"}] = "2";
  for (int n = 0; n < f.players; ++n) {
    f.values[{n, "name"}] = names[n];
    f.values[{n, "usergamedata"}] =
        std::string("scene ") + char('1' + n) + std::string(size_t(1100 + 300 * n), char('a' + n));
    f.values[{n, "volume"}] = std::to_string(10 * n + 5);
  }
  {
    TPrefs prefs(true);
    for (const auto& [at, value] : f.values)
      prefs.SetString(at.second.c_str(), value.c_str(), at.first);
  }
  std::ifstream in(prefsPath, std::ios::binary);
  f.bytes = Bytes(std::istreambuf_iterator<char>(in), {});
  in.close();
  fs::remove(prefsPath);
  int user = -2;
  size_t at = 0;
  for (const Chunk& chunk : ParseChunks(f.bytes)) {
    if (chunk.tag == "IKEY") user = -2;
    if (chunk.tag == "USER") user = int(chunk.payload[0] | (chunk.payload[1] << 8)) - 1;
    f.records.push_back({at, at + 8 + chunk.length, user});
    at += 8 + chunk.length;
  }
  return f;
}

// What a load of the file damaged in [from, to) reads wrong: a value of another player, a player
// made up, or a value lost of a player none of whose records is damaged.
std::string Misread(const SavedFile& f, size_t from, size_t to) {
  TPrefs prefs(false);
  std::string wrong;
  const int count = prefs.GetUserCount();
  if (count > f.players) wrong += std::to_string(count) + " players; ";
  // With every installation record damaged nothing says whose the records are: none is read.
  bool placed = false;
  for (const SavedFile::Record& r : f.records)
    placed = placed || (r.user == -2 && !(r.begin < to && from < r.end));
  for (const auto& [at, value] : f.values) {
    const auto& [user, key] = at;
    const std::string got = prefs.GetString(key.c_str(), "\x01", user).CStr();
    const bool touched = f.Touched(user, from, to) || !placed;
    if (got == value) continue;
    for (int other = -1; other < f.players; ++other) {
      auto theirs = f.values.find({other, key});
      if (other != user && theirs != f.values.end() && theirs->second == got)
        wrong +=
            key + " of user " + std::to_string(user) + " is user " + std::to_string(other) + "'s; ";
    }
    if (!touched) wrong += key + " of user " + std::to_string(user) + " is lost; ";
  }
  return wrong;
}

}  // namespace

// A damaged byte in a length, or a zeroed 512-byte block (as a bad sector leaves), costs the
// players whose records it hits at most: no value is read for another player, and every other
// player keeps every value.
TEST_F(PrefsTest, DamagedLengthsAndZeroedBlocksCostOnlyThePlayersTheyHit) {
  const SavedFile f = SaveFourPlayers(PrefsPath());
  ASSERT_GT(f.bytes.size(), 5u * 512);
  struct Damage {
    size_t from, to;
    std::function<void(Bytes&)> apply;
    std::string what;
  };
  std::vector<Damage> damages;
  for (const SavedFile::Record& r : f.records) {
    for (size_t at = r.begin + 4; at < r.begin + 8; ++at) {
      for (int bit = 0; bit < 8; ++bit)
        damages.push_back({at, at + 1, [at, bit](Bytes& b) { b[at] ^= uint8_t(1 << bit); },
                           "length byte " + std::to_string(at) + " ^ " + std::to_string(1 << bit)});
      damages.push_back({at, at + 1, [at](Bytes& b) { b[at] ^= 0xFF; },
                         "length byte " + std::to_string(at) + " ^ 255"});
    }
    const size_t low = r.begin + 4;
    damages.push_back({low, low + 1, [low](Bytes& b) { b[low] = 2; },
                       "low length byte " + std::to_string(low) + " = 2"});
  }
  for (size_t block = 0; block < f.bytes.size(); block += 512) {
    const size_t end = std::min(block + 512, f.bytes.size());
    damages.push_back(
        {block, end,
         [block, end](Bytes& b) { std::fill(b.begin() + long(block), b.begin() + long(end), 0); },
         "block at " + std::to_string(block) + " zeroed"});
  }
  // A record zeroed whole costs that record.
  for (const SavedFile::Record& r : f.records) {
    const size_t begin = r.begin, end = r.end;
    damages.push_back(
        {begin, end,
         [begin, end](Bytes& b) { std::fill(b.begin() + long(begin), b.begin() + long(end), 0); },
         "record at " + std::to_string(begin) + " zeroed"});
  }
  std::string wrong;
  for (const Damage& d : damages) {
    Bytes damaged = f.bytes;
    d.apply(damaged);
    if (damaged == f.bytes) continue;
    WritePrefs(damaged);
    const std::string misread = Misread(f, d.from, d.to);
    if (!misread.empty() && std::count(wrong.begin(), wrong.end(), '\n') < 20)
      wrong += d.what + ": " + misread + "\n";
  }
  EXPECT_GT(damages.size(), 500u);
  EXPECT_EQ(wrong, "");
}

// Zeroing one player's marker (as a zero-filled sector does) leaves the values after it to no
// player but their own: the players before and after keep exactly theirs, and no nameless
// player appears.
TEST_F(PrefsTest, AZeroedPlayerMarkerGivesItsValuesToNoOtherPlayer) {
  const SavedFile f = SaveFourPlayers(PrefsPath());
  std::vector<size_t> markers;  // of the players, in order
  for (const SavedFile::Record& r : f.records)
    if (f.bytes[r.begin] == 'U' && r.user >= 0) markers.push_back(r.begin);
  ASSERT_EQ(markers.size(), 4u);
  for (int player : {1, 3}) {  // Bob, with a player after him; Di, the last
    SCOPED_TRACE(f.values.at({player, "name"}));
    fs::remove(KeptCopy(1));
    Bytes damaged = f.bytes;
    std::fill(damaged.begin() + long(markers[size_t(player)]),
              damaged.begin() + long(markers[size_t(player)] + 10), 0);
    WritePrefs(damaged);
    {
      TPrefs prefs(true);
      EXPECT_LE(prefs.GetUserCount(), 4);
      for (int user = 0; user < prefs.GetUserCount(); ++user)
        EXPECT_NE(prefs.GetString("name", "", user), "") << "a nameless player " << user;
      EXPECT_TRUE(prefs.Save());
    }
    EXPECT_EQ(Misread(f, markers[size_t(player)], markers[size_t(player)] + 10), "");
    // Whatever could not be placed is in the kept copy.
    std::ifstream kept(KeptCopy(1), std::ios::binary);
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(kept), {}), damaged);
  }
}

// The last record with its low length byte set to 2 costs that record and makes no player.
TEST_F(PrefsTest, ADamagedLastRecordMakesNoPlayer) {
  const SavedFile f = SaveFourPlayers(PrefsPath());
  Bytes damaged = f.bytes;
  damaged[f.records.back().begin + 4] = 2;
  WritePrefs(damaged);
  {
    TPrefs prefs(true);
    EXPECT_EQ(prefs.GetUserCount(), 4);
    EXPECT_TRUE(prefs.Save());
  }
  TPrefs after(false);
  EXPECT_EQ(after.GetUserCount(), 4);
  EXPECT_EQ(Misread(f, f.records.back().begin, f.records.back().end), "");
  EXPECT_STREQ(after.GetString("volume", "", 3).CStr(), "");  // the record damaged
}

// A save always ends with a whole prefs.dat. Beside nine kept copies the oldest makes room for
// the damaged file; when no copy can be kept (no name can be freed) or the new file cannot be
// written (a full disk), the save fails and leaves the file read as it was.
TEST_F(PrefsTest, ADamagedFileBesideNineKeptCopiesIsKeptByTheOldestMakingRoom) {
  PlayersFile f = FourPlayers();
  Bytes damaged = f.bytes;
  damaged[f.pairs[10].end - 1] ^= 0xFF;  // Di's name: read by no one but the kept file
  const fs::path folder = mRoot / "user";
  const auto now = fs::file_time_type::clock::now();
  struct Case {
    const char* what;
    int identical;  // the copy already holding the damaged file; 0: none
    bool folders;   // the kept names are folders that cannot be removed
    bool fullDisk;
    int replaced;  // the copy that makes room; 0: none
    bool saved;
  };
  const Case cases[] = {{"nine other copies kept", 0, false, false, 4, true},
                        {"one of nine copies is this file", 7, false, false, 0, true},
                        {"no name can be freed", 0, true, false, 0, false},
                        {"a full disk", 0, false, true, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
      fs::remove_all(entry.path());
    for (int n = 1; n <= 9; ++n) {
      if (c.folders) {
        fs::create_directories(KeptCopy(n) / "inside");
        continue;
      }
      std::ofstream out(KeptCopy(n), std::ios::binary);
      if (n == c.identical)
        out.write(reinterpret_cast<const char*>(damaged.data()), std::streamsize(damaged.size()));
      else
        out << "an older damaged file " << n;
      out.close();
      // Copy 4 is the oldest.
      fs::last_write_time(KeptCopy(n), now - std::chrono::hours(n == 4 ? 100 : 10 - n));
    }
    WritePrefs(damaged);
    OpenEngineLog(mRoot.c_str());
    {
      std::optional<FullDisk> full;
      TPrefs prefs(true);
      prefs.SetString("volume", "99", 0);
      if (c.fullDisk) full.emplace();
      EXPECT_EQ(prefs.Save(), c.saved);
    }  // and so does the save on the way out
    const std::string text = CloseLog();
    EXPECT_FALSE(fs::exists(folder / "prefs.dat.tmp"));
    EXPECT_FALSE(fs::exists(KeptCopy(10)));
    TPrefs after(false);
    if (!c.saved) {
      EXPECT_EQ(ReadPrefs(), damaged);
      EXPECT_STREQ(after.GetString("volume", "", 0).CStr(), "0");
      // (The full disk takes no log line either.)
      if (c.folders) {
        EXPECT_NE(text.find("user:prefs.dat could not be kept aside"), std::string::npos) << text;
      }
      continue;
    }
    EXPECT_STREQ(after.GetString("volume", "", 0).CStr(), "99");
    EXPECT_STREQ(after.GetString("name", "", 2).CStr(), "Cy");
    const int kept = c.replaced != 0 ? c.replaced : c.identical;
    for (int n = 1; n <= 9; ++n)
      EXPECT_EQ(fs::file_size(KeptCopy(n)) == damaged.size(), n == kept) << n;
    EXPECT_NE(text.find("is kept as " + KeptCopy(kept).string()), std::string::npos) << text;
    EXPECT_EQ(text.find("oldest kept copy") != std::string::npos, c.replaced != 0) << text;
    if (c.replaced != 0) {
      EXPECT_NE(text.find(KeptCopy(c.replaced).string() + ", the oldest kept copy, is removed"),
                std::string::npos)
          << text;
    }
  }
}

namespace {

// A "prefs.dat.tmp" as an earlier version left it beside a damaged file no copy of which it could
// keep: the players, then a section of its own naming that file.
Bytes OlderVersionsSavesBeside(const PlayersFile& f,
                               const std::string& beside = "5401:00ff00ff00ff00ff") {
  ChunkWriter w;
  w.out = f.bytes;
  w.User(5).Pair("name", "Eve");
  w.Install(
       "\x1f"
       "ile")
      .User(0)
      .Pair("savedbeside", beside);
  return w.out;
}

// How that version named a file: its size and the 64-bit FNV-1a hash of its bytes.
std::string SavedBesideName(const Bytes& file) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (uint8_t b : file) hash = (hash ^ b) * 0x100000001b3ull;
  char text[64];
  std::snprintf(text, sizeof text, "%zu:%016llx", file.size(), (unsigned long long)hash);
  return text;
}

}  // namespace

// A "prefs.dat.tmp" an earlier version wrote beside a damaged file is read as any other: in place
// of a missing file (a damaged length in it costing no player), and never stopping a save.
TEST_F(PrefsTest, AnEarlierVersionsTemporaryFileIsReadAsAnyOther) {
  const PlayersFile f = FourPlayers();
  const Bytes saves = OlderVersionsSavesBeside(f);
  const fs::path spare = mRoot / "user" / "prefs.dat.tmp";
  Bytes lengthFlipped = saves;
  lengthFlipped[f.heads[5] + 4] ^= 0x10;  // the length of Ann's name
  Bytes backup = f.bytes;
  struct Case {
    const char* what;
    Bytes file;  // under the name; empty: none
    Bytes tmp;
    int users;
  };
  const Case cases[] = {
      {"no file beside it", {}, saves, 5},
      {"no file beside it, a damaged length in it", {}, lengthFlipped, 5},
      // A backup put in place by hand, as the log says to go back to a kept copy.
      {"a backup put in place beside it", backup, saves, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const fs::directory_entry& entry : fs::directory_iterator(mRoot / "user"))
      fs::remove(entry.path());
    FillKeptCopies();
    if (!c.file.empty()) WritePrefs(c.file);
    std::ofstream(spare, std::ios::binary)
        .write(reinterpret_cast<const char*>(c.tmp.data()), std::streamsize(c.tmp.size()));
    {
      TPrefs prefs(true);
      EXPECT_EQ(prefs.GetUserCount(), c.users);
      prefs.SetString("name", "Fay", c.users);
      EXPECT_TRUE(prefs.Save());
    }
    TPrefs after(false);
    EXPECT_EQ(after.GetUserCount(), c.users + 1);
    EXPECT_STREQ(after.GetString("name", "", 0).CStr(), "Ann");
    EXPECT_STREQ(after.GetString("name", "", 3).CStr(), "Di");
    EXPECT_STREQ(after.GetString("name", "", c.users).CStr(), "Fay");
    if (c.users == 5) {
      EXPECT_STREQ(after.GetString("name", "", 4).CStr(), "Eve");
    }
    EXPECT_FALSE(fs::exists(spare));
  }
}

// Beside a damaged file no copy of which it could keep, an earlier version saved only to
// "prefs.dat.tmp", naming that file: while that file is still in place the temporary file holds
// every save since, and is read in its place. The next save keeps the damaged file aside first;
// when no copy of it can be kept the save fails and both stay, and on a full disk the temporary
// file has taken the file's name.
TEST_F(PrefsTest, AnEarlierVersionsSavesBesideTheDamagedFileTheyNameAreRead) {
  const PlayersFile f = FourPlayers();
  Bytes damaged = f.bytes;
  damaged[f.pairs[10].end - 1] ^= 0xFF;  // Di's name
  const fs::path spare = mRoot / "user" / "prefs.dat.tmp";
  const Bytes saves = OlderVersionsSavesBeside(f, SavedBesideName(damaged));
  struct Case {
    const char* what;
    bool noCopy;  // the kept names are folders that cannot be removed
    bool fullDisk;
    bool saved;
  };
  const Case cases[] = {{"nine kept copies", false, false, true},
                        {"no copy can be kept", true, false, false},
                        {"a full disk", false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const fs::directory_entry& entry : fs::directory_iterator(mRoot / "user"))
      fs::remove_all(entry.path());
    WritePrefs(damaged);
    if (c.noCopy) {
      for (int n = 1; n <= 9; ++n) fs::create_directories(KeptCopy(n) / "inside");
    } else {
      FillKeptCopies();
    }
    std::ofstream(spare, std::ios::binary)
        .write(reinterpret_cast<const char*>(saves.data()), std::streamsize(saves.size()));
    OpenEngineLog(mRoot.c_str());
    {
      std::optional<FullDisk> full;
      TPrefs prefs(true);
      EXPECT_EQ(prefs.GetUserCount(), 5);
      EXPECT_STREQ(prefs.GetString("name", "", 4).CStr(), "Eve");
      prefs.SetString("volume", "99", 0);
      if (c.fullDisk) full.emplace();
      EXPECT_EQ(prefs.Save(), c.saved);
    }  // and so does the save on the way out
    const std::string text = CloseLog();
    EXPECT_NE(text.find("prefs.dat.tmp holds the saves made beside the damaged user:prefs.dat"),
              std::string::npos)
        << text;
    TPrefs after(false);
    EXPECT_EQ(after.GetUserCount(), 5);
    EXPECT_STREQ(after.GetString("name", "", 3).CStr(), "Di");
    EXPECT_STREQ(after.GetString("name", "", 4).CStr(), "Eve");
    EXPECT_STREQ(after.GetString("volume", "", 0).CStr(), c.saved ? "99" : "0");
    EXPECT_EQ(fs::exists(spare), c.noCopy);
    if (c.noCopy) {
      EXPECT_EQ(ReadPrefs(), damaged);
      continue;
    }
    int kept = 0;
    for (int n = 1; n <= 9; ++n) {
      std::ifstream in(KeptCopy(n), std::ios::binary);
      kept += Bytes(std::istreambuf_iterator<char>(in), {}) == damaged;
    }
    EXPECT_EQ(kept, 1);
  }
}

// A kill at any step of a save (each rename, link, unlink and flush; the new file's write cut
// short) leaves, from every state of the data folder, a folder whose next start reads every
// player the killed run read, and whose next whole save keeps every damaged file it replaces.
TEST_F(PrefsTest, AKillAtAnyStepOfASaveLosesNoPlayer) {
  using S = FileReplaceStep;
  const fs::path folder = mRoot / "user";
  const fs::path spare = folder / "prefs.dat.tmp";
  const PlayersFile f = FourPlayers();
  Bytes damaged = f.bytes;
  damaged[f.pairs[10].end - 1] ^= 0xFF;  // Di's name
  const Bytes incomplete(f.bytes.begin(), f.bytes.begin() + long(f.pairs.back().end - 3));
  auto put = [](const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  };
  auto read = [](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  };
  struct State {
    const char* what;
    std::function<void()> make;
    Bytes damage;  // what must be in a kept copy after the next whole save; empty: nothing
  };
  const State states[] = {
      {"a whole file", [&] { WritePrefs(f.bytes); }, {}},
      {"no file yet", [] {}, {}},
      {"only a whole prefs.dat.tmp", [&] { put(spare, f.bytes); }, {}},
      {"only an incomplete prefs.dat.tmp", [&] { put(spare, incomplete); }, incomplete},
      {"a damaged file", [&] { WritePrefs(damaged); }, damaged},
      {"a damaged file beside nine kept copies",
       [&] {
         WritePrefs(damaged);
         FillKeptCopies();
       },
       damaged},
      {"a damaged file already kept",
       [&] {
         WritePrefs(damaged);
         fs::create_hard_link(PrefsPath(), KeptCopy(1));
       },
       damaged},
      // The damaged file then stays under its name.
      {"a damaged file no copy of which can be made",
       [&] {
         WritePrefs(damaged);
         for (int n = 1; n <= 9; ++n) fs::create_directories(KeptCopy(n) / "inside");
       },
       damaged},
      {"an earlier version's saves beside a damaged file beside nine kept copies",
       [&] {
         WritePrefs(damaged);
         FillKeptCopies();
         put(spare, OlderVersionsSavesBeside(f, SavedBesideName(damaged)));
       },
       damaged},
      {"a whole file and the prefs.dat.tmp of a stopped save",
       [&] {
         WritePrefs(f.bytes);
         put(spare, incomplete);
       },
       {}},
  };
  struct Kill {
    const char* what;
    std::optional<S> step;  // none: the save runs to its end
    bool cutNew;            // the new file's write is cut short there
  };
  const Kill kills[] = {{"taking the name", S::kTakeName, false},
                        {"before writing the new file", S::kWriteNew, false},
                        {"writing the new file", S::kFlushNew, true},
                        {"flushing the new file", S::kFlushNew, false},
                        {"making room", S::kMakeRoom, false},
                        {"keeping aside", S::kKeepAside, false},
                        {"replacing", S::kReplace, false},
                        {"flushing the folder", S::kFlushFolder, false},
                        {"no kill", std::nullopt, false}};
  // Every player read, by number: name and saved game.
  auto players = [](const TPrefs& prefs) {
    std::vector<std::string> all;
    for (int user = 0; user < prefs.GetUserCount(); ++user)
      all.push_back(std::string(prefs.GetString("name", "", user).CStr()) + "/" +
                    prefs.GetString("usergamedata", "", user).CStr());
    return all;
  };
  std::string lost;
  for (const State& state : states) {
    for (const Kill& kill : kills) {
      const std::string where = std::string(state.what) + ", killed " + kill.what + ": ";
      for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        fs::remove_all(entry.path());
      ClearFileIndex();
      state.make();
      std::vector<std::string> before;
      {
        TPrefs prefs(true);
        before = players(prefs);
        prefs.SetString("name", "Zed", prefs.GetUserCount());
        bool killed = false;
        prefs.SetReplaceHook([&](S step) {
          if (killed || step != kill.step) return !killed;
          if (kill.cutNew) fs::resize_file(spare, fs::file_size(spare) / 2);
          killed = true;
          return false;
        });
        prefs.Save();
      }  // the save on the way out is killed as well
      auto check = [&](const char* when) {
        TPrefs prefs(false);
        const std::vector<std::string> after = players(prefs);
        for (size_t user = 0; user < before.size(); ++user)
          if (user >= after.size() || after[user] != before[user])
            lost += where + when + "player " + std::to_string(user) + " (" +
                    before[user].substr(0, 8) + ") is lost\n";
      };
      check("at the next start, ");
      { TPrefs prefs(true); }  // a whole save
      check("after a whole save, ");
      if (!state.damage.empty()) {
        bool kept = false;
        for (int n = 1; n <= 9; ++n)
          kept = kept || (fs::is_regular_file(KeptCopy(n)) && read(KeptCopy(n)) == state.damage);
        kept = kept || ReadPrefs() == state.damage;
        if (!kept) lost += where + "the damaged file is lost\n";
      }
      if (fs::exists(spare)) lost += where + "prefs.dat.tmp is left after a whole save\n";
    }
  }
  EXPECT_EQ(lost, "");
}
