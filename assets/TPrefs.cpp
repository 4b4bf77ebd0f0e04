// Loading and saving the preferences file, and the older XML form it replaced.
#include "assets/TPrefs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "assets/FileLayer.h"
#include "assets/FileReplace.h"
#include "assets/TXmlNode.h"
#include "core/EngineLog.h"
#include "core/TSettings.h"
#include "platform/os/Directory.h"

namespace {

constexpr const char kPrefsFile[] = "user:prefs.dat";
constexpr const char kInstallFile[] = "install.txt";
// An install key is one short line; anything longer is not one.
constexpr int kMaxInstallText = 4096;

// Slots a file may number beyond its count of "USER" records (a file edited by hand can skip
// one).
constexpr int kSlotMargin = 4;

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

void PutU16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// Text up to the first zero byte (or the end).
str TextOf(const uint8_t* bytes, size_t length) {
  size_t n = 0;
  while (n < length && bytes[n] != 0) ++n;
  return str(reinterpret_cast<const char*>(bytes), unsigned(n));
}

std::vector<uint8_t> TextBytes(const str& text) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text.CStr());
  return std::vector<uint8_t>(p, p + text.Length() + 1);
}

// Enciphered size of a plain payload of n bytes.
uint64_t PaddedSize(uint64_t n) { return (n & ~uint64_t(7)) + 8; }

uint32_t LittleU32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The whole of an open file (closing it).
std::vector<uint8_t> ReadOpenFile(TFile* file) {
  std::vector<uint8_t> bytes;
  FileSeek(file, 0, kSeekEnd);
  int32_t size = FileTell(file);
  FileSeek(file, 0, kSeekStart);
  if (size > 0) {
    bytes.resize(size_t(size));
    int32_t got = FileRead(file, bytes.data(), size);
    bytes.resize(size_t(got > 0 ? got : 0));
  }
  FileClose(file);
  return bytes;
}

// Length of the record whose head is at `at`; 0 when the file cannot hold such a record.
uint32_t FramedLength(const std::vector<uint8_t>& file, size_t at) {
  if (at > file.size() || file.size() - at < 8) return 0;
  uint32_t length = LittleU32(file.data() + at + 4);
  if (length == 0 || length > TPrefs::kMaxPayload || file.size() - at - 8 < length) return 0;
  return length;
}

// An install key as a save writes it: text with one zero byte, at its end.
bool IsKeyText(const std::vector<uint8_t>& plain) {
  return !plain.empty() && std::find(plain.begin(), plain.end(), 0) == plain.end() - 1;
}

// Whether the payload fits a pair: its key length, the key's bytes, then the value's.
bool PairFits(const std::vector<uint8_t>& plain) {
  return plain.size() >= 2 && size_t(U16(plain.data())) + 2 <= plain.size();
}

// A pair as a save writes it: a key of text ending in its one zero byte.
bool IsPair(const std::vector<uint8_t>& plain) {
  if (!PairFits(plain) || U16(plain.data()) == 0) return false;
  auto key = plain.begin() + 2, end = key + U16(plain.data());
  return std::find(key, end, 0) == end - 1;
}

// A key for the log: bytes outside printable ASCII written as "\xNN".
std::string Printable(const str& text) {
  std::string out;
  for (unsigned i = 0; i < text.Length(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      out += char(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    }
  }
  return out;
}

// Reads "install.txt" whole; false when it does not exist.
bool ReadInstallFile(str& text) {
  text = str();
  TFile* file = FileOpen(kInstallFile, kFileReadText);
  if (file == nullptr) return false;
  char buffer[kMaxInstallText];
  int32_t got = FileRead(file, buffer, kMaxInstallText);
  FileClose(file);
  if (got > 0) text = str(buffer, unsigned(got));
  return true;
}

TXmlNode* DocumentRoot(TXmlNode& document) {
  // The older file's root element has no name: "<>...</>".
  TXmlNode* first = document.GetChild(0);
  return first != nullptr && first->GetName().IsEmpty() ? first : &document;
}

uint32_t OldChecksum(const str& text) {
  uint32_t sum = 0;
  for (unsigned i = 0; i < text.Length(); ++i) {
    uint32_t widened = uint32_t(int32_t(int8_t(text[i])));
    sum ^= widened << (8 * (i % 4));
  }
  return sum;
}

}  // namespace

TPrefs::TPrefs(bool writingEnabled)
    : mCipher(GetConfig(kConfigEncryptionKey, "").CStr()),
      mKeyText(GetConfig(kConfigEncryptionKey, "")),
      mFileName(kPrefsFile),
      mWritingEnabled(writingEnabled) {
  if (mKeyText.IsEmpty()) EngineLog("ERROR: No encryption key set before TPrefs construction!");
  mInstallKey = GetConfig(kConfigInstallKey, "");
  if (mInstallKey.IsEmpty()) mInstallKey = "unknown";
  Load();
}

TPrefs::~TPrefs() { Save(); }

bool TPrefs::OpenRecord(const std::vector<uint8_t>& file, size_t at,
                        std::vector<uint8_t>& payload) {
  uint32_t length = FramedLength(file, at);
  if (length == 0) return false;
  const uint8_t* data = file.data() + at + 8;
  // A user marker is two bytes; anything longer under that tag is enciphered like the rest.
  if (file[at] == 'U' && length <= 2) {
    payload.assign(data, data + length);
    return true;
  }
  payload.resize(length);
  if (mCipher.Decipher(data, int(length), payload.data(), int(length), false) != 0) return false;
  int result = mCipher.GetLastLength();
  if (result <= 0) return false;
  payload.resize(size_t(result));
  return true;
}

void TPrefs::Load() {
  // The file is the whole truth: nothing of an earlier load survives.
  mStore.clear();
  mCurrent = nullptr;
  mDamaged = false;
  mSpareDamaged = false;
  mSpareHoldsLatest = false;
  str installText;
  bool installFileExists = ReadInstallFile(installText);
  bool adoptLeadingKey = installFileExists && installText.IsEmpty();
  if (installFileExists && !installText.IsEmpty()) mInstallKey = installText;
  mInstallKey = LowerAscii(mInstallKey);
  mCurrent = &mStore[mInstallKey];

  TFile* file = FileOpen(mFileName.CStr(), kFileReadBinary);
  if (file == nullptr) {
    // A save stopped after writing its new file but before putting it in place leaves only
    // that file; when it is whole it is the player's latest data. One cut short (a first save
    // stopped, or the file deleted by hand) may still hold whole players: they are read, and
    // it is kept aside before a save writes that name again.
    str replacement = mFileName + ".tmp";
    if (TFile* spare = FileOpen(replacement.CStr(), kFileReadBinary)) {
      if (ReadChunks(ReadOpenFile(spare), replacement, adoptLeadingKey)) {
        EngineLog("TPrefs: %s is missing; the complete %s is used in its place", mFileName.CStr(),
                  replacement.CStr());
        mSpareHoldsLatest = true;
      } else if (mDamaged) {
        mSpareDamaged = true;
        EngineLog(
            "TPrefs: %s is missing and %s is incomplete; what is whole in it is read, and "
            "it is kept aside at the next save",
            mFileName.CStr(), replacement.CStr());
      } else {
        EngineLog("TPrefs: %s is missing and %s is empty", mFileName.CStr(), replacement.CStr());
      }
      LogOtherInstallations();
      return;
    }
    if (installFileExists && !installText.IsEmpty()) mInstallKey = installText;
    mCurrent = &mStore[mInstallKey];
    return;
  }
  char lead[2] = {};
  if (FileRead(file, lead, 2) == 2 && lead[0] == '<' && lead[1] == '>') {
    FileClose(file);
    LoadOldXml(installFileExists, installText);
    LogOtherInstallations();
    Save();
    return;
  }
  const str keyBeforeReading = mInstallKey;
  auto readAfresh = [&](const std::vector<uint8_t>& bytes, const str& name) {
    mStore.clear();
    mInstallKey = keyBeforeReading;
    mCurrent = &mStore[mInstallKey];
    mDamaged = false;
    return ReadChunks(bytes, name, adoptLeadingKey);
  };
  const std::vector<uint8_t> bytes = ReadOpenFile(file);
  if (!readAfresh(bytes, mFileName) && mDamaged && SavedBesideIsNewer()) {
    // A damaged file no copy of which could be kept stays under its name, and the saves since
    // went only to the temporary file: when that one is whole it holds the latest of all that
    // was read, and is read in its place. The damaged file is still kept aside before it is
    // replaced.
    const str replacement = mFileName + ".tmp";
    if (TFile* spare = FileOpen(replacement.CStr(), kFileReadBinary)) {
      if (readAfresh(ReadOpenFile(spare), replacement)) {
        EngineLog("TPrefs: the damaged %s was not replaced; the complete %s saved since is used",
                  mFileName.CStr(), replacement.CStr());
        mSpareHoldsLatest = true;
      } else {
        readAfresh(bytes, mFileName);
      }
      mDamaged = true;
    }
  }
  LogOtherInstallations();
}

bool TPrefs::SavedBesideIsNewer() const {
  // A file put under the name since (a kept copy renamed back by hand) is newer than any save
  // that could not replace the one before it; within one tick of the file system's clock the
  // file under the name is believed.
  const str file = ResolveFilePath(mFileName, false);
  const str spare = ResolveFilePath(mFileName + ".tmp", false);
  int64_t fileTime = 0, spareTime = 0;
  return platform::os::LastChangeTime(std::string(file.CStr(), file.Length()), fileTime) &&
         platform::os::LastChangeTime(std::string(spare.CStr(), spare.Length()), spareTime) &&
         spareTime > fileTime;
}

int64_t TPrefs::FindInstallRecord(const std::vector<uint8_t>& file, size_t from) {
  static constexpr char kTag[4] = {'I', 'K', 'E', 'Y'};
  std::vector<uint8_t> payload;
  if (from >= file.size()) return -1;
  for (auto at = file.begin() + long(from);
       (at = std::search(at, file.end(), kTag, kTag + 4)) != file.end(); ++at) {
    size_t offset = size_t(at - file.begin());
    if (OpenRecord(file, offset, payload)) return int64_t(offset);
  }
  return -1;
}

namespace {

enum class PrefsRecordKind { kInstall, kUser, kPair, kOther };

struct PrefsRecord {
  size_t at = 0;
  char tag = 0;
  PrefsRecordKind kind = PrefsRecordKind::kOther;
  // False when the record cannot be believed: it is skipped, and what follows is still read.
  bool intact = true;
  uint32_t length = 0;           // as framed, before deciphering
  std::vector<uint8_t> payload;  // deciphered, but for user markers
};

// What a record is, judged by its shape where its tag is unknown or its bytes plainly belong to
// another kind: a flipped tag byte must not make a player's pairs land in another player's
// record.
void ClassifyRecord(PrefsRecord& r, bool opened) {
  const std::vector<uint8_t>& plain = r.payload;
  if (r.tag == 'U' && r.length <= 2) {
    r.kind = PrefsRecordKind::kUser;
  } else if (plain.size() == 2 && !opened) {
    // Enciphered payloads are whole blocks of eight: only a user marker is two bytes long.
    r.kind = PrefsRecordKind::kUser;
    r.intact = false;
  } else if (r.tag == 'I') {
    r.kind = opened && !IsKeyText(plain) && IsPair(plain) ? PrefsRecordKind::kPair
                                                          : PrefsRecordKind::kInstall;
    r.intact = opened && r.kind == PrefsRecordKind::kInstall;
  } else if (r.tag == 'K') {
    // A damaged first block can make a pair look like text of any kind: the tag is believed.
    r.kind = PrefsRecordKind::kPair;
    r.intact = opened && PairFits(plain);
  } else {
    r.kind = !opened            ? PrefsRecordKind::kOther
             : IsPair(plain)    ? PrefsRecordKind::kPair
             : IsKeyText(plain) ? PrefsRecordKind::kInstall
                                : PrefsRecordKind::kOther;
    r.intact = false;
  }
}

}  // namespace

bool TPrefs::ReadChunks(const std::vector<uint8_t>& file, const str& name, bool adoptLeadingKey) {
  std::vector<uint8_t> payload;
  const bool leadIntact = OpenRecord(file, 0, payload) && file[0] == 'I';
  size_t start = 0;
  if (!leadIntact) {
    // The cipher does not depend on the leading record, and every section begins with an
    // installation record of its own: reading goes on from the next one that reads.
    int64_t next = FindInstallRecord(file, 1);
    if (next < 0) {
      mDamaged = !file.empty();
      EngineLog("TPrefs: %s does not begin with an installation record; its settings are not read",
                name.CStr());
      return false;
    }
    start = size_t(next);
    OpenRecord(file, start, payload);
    mDamaged = true;
    EngineLog("TPrefs: the installation record of %s is damaged; reading on from byte %d",
              name.CStr(), int(next));
  }
  const str leadKey = LowerAscii(TextOf(payload.data(), payload.size()));
  if (adoptLeadingKey && leadIntact) {
    mInstallKey = leadKey;
    mCurrent = &mStore[mInstallKey];
  }

  // Every record the framing reaches; one that does not read is skipped on its own, as long as
  // its length still leads to the next.
  std::vector<PrefsRecord> records;
  size_t at = start + 8 + FramedLength(file, start);
  int userRecords = 0, damagedHeaders = 0;
  bool leadHasHeader = false;
  for (uint32_t length; (length = FramedLength(file, at)) != 0; at += 8 + length) {
    PrefsRecord r;
    r.at = at;
    r.tag = char(file[at]);
    r.length = length;
    bool opened = OpenRecord(file, at, r.payload);
    if (!opened)
      r.payload.assign(file.begin() + long(at) + 8, file.begin() + long(at + 8 + length));
    ClassifyRecord(r, opened);
    // A save writes the first player of a section right after its installation record: a
    // damaged record there was that record, whatever its tag now says, and the players after
    // it are not the section's before it.
    if (r.kind == PrefsRecordKind::kUser && r.intact && r.payload.size() >= 2 &&
        U16(r.payload.data()) == 0 && !records.empty() && !records.back().intact &&
        records.back().kind != PrefsRecordKind::kUser &&
        records.back().kind != PrefsRecordKind::kInstall) {
      records.back().kind = PrefsRecordKind::kInstall;
      ++damagedHeaders;
    }
    if (r.kind == PrefsRecordKind::kUser) ++userRecords;
    if (r.kind == PrefsRecordKind::kInstall && !r.intact) ++damagedHeaders;
    if (r.kind == PrefsRecordKind::kInstall && r.intact &&
        LowerAscii(TextOf(r.payload.data(), r.payload.size())) == leadKey)
      leadHasHeader = true;
    records.push_back(std::move(r));
  }
  const bool cut = at < file.size();

  // A save writes the leading key's section like any other: when the one installation record
  // that does not read is the only place it can be, its records are that section's.
  const bool damagedHeaderIsLead = leadIntact && damagedHeaders == 1 && !leadHasHeader;
  // A slot number is only believed when the file could hold that many records: one damaged
  // byte must not make dozens of empty players, or two markers one player.
  const int slotLimit = userRecords + kSlotMargin;
  str section = leadKey;
  int slot = -1;
  // Pairs are taken only after a "USER" marker of their own section; a file that names no
  // slot for them is damaged.
  bool haveSlot = false;
  // After an installation record that does not read nothing says whose records follow.
  bool sectionLost = false;
  std::set<std::pair<str, int>> seen;
  int skipped = 0;
  size_t firstSkipped = 0;
  auto skip = [&](const PrefsRecord& r) {
    if (skipped++ == 0) firstSkipped = r.at;
  };
  // The number of the next player marker of the same section, -1 when there is none or it
  // cannot be read.
  auto nextMarker = [&](size_t i) {
    for (size_t j = i + 1; j < records.size(); ++j) {
      const PrefsRecord& r = records[j];
      if (r.kind == PrefsRecordKind::kInstall) return -1;
      if (r.kind == PrefsRecordKind::kUser)
        return r.intact && r.payload.size() >= 2 ? int(U16(r.payload.data())) : -1;
    }
    return -1;
  };
  for (size_t i = 0; i < records.size(); ++i) {
    const PrefsRecord& r = records[i];
    if (!r.intact) skip(r);
    if (r.kind == PrefsRecordKind::kInstall) {
      haveSlot = false;
      slot = -1;
      sectionLost = !r.intact && !damagedHeaderIsLead;
      if (r.intact) section = LowerAscii(TextOf(r.payload.data(), r.payload.size()));
      if (!r.intact && damagedHeaderIsLead) section = leadKey;
    } else if (r.kind == PrefsRecordKind::kUser) {
      if (r.intact && r.payload.size() < 2) continue;
      int n = r.intact ? U16(r.payload.data()) : -1;
      auto fits = [&](int number) {
        return number >= 0 && number <= kMaxSlot && number < slotLimit &&
               !seen.count({section, number});
      };
      // A save numbers a section's markers one after the other: a number off that count whose
      // next marker keeps it was flipped (the marker is not enciphered, so it still reads), and
      // would move this player and every one after it.
      const bool believed = r.intact && fits(n) && (n == slot + 1 || nextMarker(i) != slot + 2);
      if (r.intact && !believed) skip(r);
      // A marker that cannot be believed stands between its neighbours.
      if (!believed) n = slot + 1;
      slot = n;
      haveSlot = !sectionLost && fits(n);
      if (!haveSlot) continue;
      seen.insert({section, n});
      Slots& slots = mStore[section];
      if (slots.size() < size_t(n) + 1) slots.resize(size_t(n) + 1);
    } else if (r.kind == PrefsRecordKind::kPair && r.intact && haveSlot) {
      size_t keyLength = U16(r.payload.data());
      str key = TextOf(r.payload.data() + 2, keyLength);
      mStore[section][size_t(slot)][key] =
          Value(r.payload.begin() + 2 + long(keyLength), r.payload.end());
    }
  }
  // What was skipped or not reached is lost to this run only: the file is kept aside when it
  // is next replaced.
  if (skipped > 0) {
    mDamaged = true;
    EngineLog(
        "TPrefs: %s has %d damaged record(s), the first at byte %d; they are skipped and "
        "the records around them are read",
        name.CStr(), skipped, int(firstSkipped));
  }
  if (cut) {
    mDamaged = true;
    EngineLog("TPrefs: %s is damaged after record %d (byte %d); the rest of it is not read",
              name.CStr(), int(records.size()) + 1, int(at));
  }
  return !mDamaged;
}

void TPrefs::LogOtherInstallations() const {
  std::string others;
  int listed = 0, more = 0;
  for (const auto& [key, slots] : mStore) {
    if (key == mInstallKey || slots.size() < 2) continue;
    if (listed == 8) {
      ++more;
      continue;
    }
    others += (listed++ ? ", \"" : "\"") + Printable(key) + "\" (" +
              std::to_string(slots.size() - 1) + ")";
  }
  if (listed == 0) return;
  if (more > 0) others += " and " + std::to_string(more) + " more";
  EngineLog(
      "TPrefs: %s also holds players of other install keys, with their counts: %s; this "
      "game's install key is \"%s\" (install.txt in the game's assets folder sets it)",
      mFileName.CStr(), others.c_str(), Printable(mInstallKey).c_str());
}

void TPrefs::LoadOldXml(bool installFileExists, const str& installText) {
  TXmlNode document;
  TXmlNode plainDocument;
  TXmlNode* root = nullptr;
  if (!mKeyText.IsEmpty()) {
    document.LoadFile(mFileName);
    TXmlNode* outer = DocumentRoot(document);
    TXmlNode* data1 = outer->FindChild("data1");
    TXmlNode* data2 = outer->FindChild("data2");
    if (data1 != nullptr && data2 != nullptr) {
      str enciphered, checksum;
      data1->GetAttribute(enciphered, "data");
      data2->GetAttribute(checksum, "data");
      str plain = mCipher.DecipherString(enciphered.CStr());
      if (uint32_t(std::strtoll(checksum.CStr(), nullptr, 10)) == OldChecksum(plain) &&
          !checksum.IsEmpty()) {
        plainDocument.ParseString(plain.CStr());
        root = DocumentRoot(plainDocument);
      } else {
        EngineLog("TPrefs: %s fails its checksum; its records are not read", mFileName.CStr());
        mDamaged = true;
      }
    }
  } else {
    document.LoadFile(mFileName);
    root = DocumentRoot(document);
  }

  if (installFileExists && !installText.IsEmpty()) {
    mInstallKey = LowerAscii(installText);
  } else if (installFileExists && root != nullptr) {
    if (TXmlNode* install = root->FindChild("install")) {
      str key;
      install->GetAttribute(key, "hwinstallkey");
      mInstallKey = LowerAscii(key);
    }
  }

  if (root != nullptr) {
    str name;
    TXmlNode* install = nullptr;
    root->BeginChildren();
    while (root->NextChild(name, install)) {
      if (name != "install") continue;
      str section;
      install->GetAttribute(section, "hwinstallkey");
      // An installation is kept only with a record in it: the chunk form has no way to write
      // an empty one that reads back.
      Slots* slots = nullptr;
      str slotName;
      TXmlNode* record = nullptr;
      size_t slot = 0;
      install->BeginChildren();
      while (install->NextChild(slotName, record) && slot <= size_t(kMaxSlot)) {
        if (!slots) slots = &mStore[LowerAscii(section)];
        if (slots->size() < slot + 1) slots->resize(slot + 1);
        str key, value;
        record->BeginAttributes();
        while (record->NextAttribute(key, value)) (*slots)[slot][key] = TextBytes(value);
        ++slot;
      }
    }
  }
  mCurrent = &mStore[mInstallKey];
}

const TPrefs::Value* TPrefs::Find(const str& key, int user) const {
  if (mCurrent == nullptr || user < -1 || size_t(user + 1) >= mCurrent->size()) return nullptr;
  const Slot& slot = (*mCurrent)[size_t(user + 1)];
  auto it = slot.find(key);
  return it == slot.end() ? nullptr : &it->second;
}

str TPrefs::GetString(const str& key, const str& defaultValue, int user) const {
  const Value* value = Find(key, user);
  return value ? TextOf(value->data(), value->size()) : defaultValue;
}

int TPrefs::GetInt(const str& key, int defaultValue, int user) const {
  return GetString(key, str::Format("%d", defaultValue), user).ToInt();
}

int TPrefs::GetData(const str& key, void* buffer, int size, int user) const {
  if (mCurrent == nullptr || user < -1 || size_t(user + 1) >= mCurrent->size()) return 0;
  const Value* value = Find(key, user);
  if (value == nullptr) return -1;
  int length = int(value->size());
  if (buffer == nullptr || size < length) return length;
  if (length > 0) std::memcpy(buffer, value->data(), value->size());
  return 0;
}

void TPrefs::Store(const str& key, const uint8_t* bytes, size_t size, int user, bool saveNow) {
  if (mCurrent == nullptr) mCurrent = &mStore[mInstallKey];
  if (user < -1 || user + 1 > kMaxSlot) {
    EngineLog("TPrefs: no record for user %d; %s not stored", user, key.CStr());
    return;
  }
  // The file could not carry it: the reader stops at a chunk past the payload limit.
  uint64_t plain = 2 + uint64_t(key.Length()) + 1 + size;
  if (key.Length() + 1 > 0xFFFF || PaddedSize(plain) > kMaxPayload) {
    EngineLog("TPrefs: value of %s too large to store (%zu bytes)", key.CStr(), size);
    return;
  }
  if (mCurrent->size() < size_t(user) + 2) mCurrent->resize(size_t(user) + 2);
  (*mCurrent)[size_t(user + 1)][key] = Value(bytes, bytes + size);
  if (saveNow) Save();
}

void TPrefs::SetString(const str& key, const str& value, int user, bool saveNow) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(value.CStr());
  Store(key, p, value.Length() + 1, user, saveNow);
}

void TPrefs::SetInt(const str& key, int value, int user, bool saveNow) {
  SetString(key, str::Format("%d", value), user, saveNow);
}

void TPrefs::SetData(const str& key, const void* bytes, int size, int user, bool saveNow) {
  if (size < 0 || (size > 0 && bytes == nullptr)) {
    EngineLog("TPrefs: no data given for %s", key.CStr());
    return;
  }
  Store(key, static_cast<const uint8_t*>(bytes), size_t(size), user, saveNow);
}

int TPrefs::GetUserCount() const {
  return mCurrent != nullptr && !mCurrent->empty() ? int(mCurrent->size()) - 1 : 0;
}

void TPrefs::DeleteUser(int user) {
  if (user < 0 || user >= GetUserCount()) return;
  mCurrent->erase(mCurrent->begin() + (user + 1));
}

void TPrefs::AppendChunk(std::vector<uint8_t>& out, const char* tag,
                         const std::vector<uint8_t>& plain) {
  out.insert(out.end(), tag, tag + 4);
  if (tag[0] == 'U') {
    PutU32(out, uint32_t(plain.size()));
    out.insert(out.end(), plain.begin(), plain.end());
    return;
  }
  int size = mCipher.Encipher(plain.data(), int(plain.size()), nullptr, 0, false);
  std::vector<uint8_t> enciphered(static_cast<size_t>(size));
  mCipher.Encipher(plain.data(), int(plain.size()), enciphered.data(), size, false);
  PutU32(out, uint32_t(enciphered.size()));
  out.insert(out.end(), enciphered.begin(), enciphered.end());
}

bool TPrefs::Save() {
  if (!mWritingEnabled) return true;
  std::vector<uint8_t> bytes;
  AppendChunk(bytes, "IKEY", TextBytes(mInstallKey));
  for (const auto& [installKey, slots] : mStore) {
    AppendChunk(bytes, "IKEY", TextBytes(installKey));
    for (size_t n = 0; n < slots.size(); ++n) {
      std::vector<uint8_t> number;
      PutU16(number, uint32_t(n));
      AppendChunk(bytes, "USER", number);
      for (const auto& [key, value] : slots[n]) {
        // Only the older XML form can bring a pair the chunk form cannot carry; the
        // reader would stop at it and lose every record after it.
        uint64_t plain = 2 + uint64_t(key.Length()) + 1 + value.size();
        if (key.Length() + 1 > 0xFFFF || PaddedSize(plain) > kMaxPayload) {
          EngineLog("TPrefs: value of %s too large to store (%zu bytes)", key.CStr(), value.size());
          continue;
        }
        std::vector<uint8_t> pair;
        PutU16(pair, key.Length() + 1);
        std::vector<uint8_t> keyBytes = TextBytes(key);
        pair.insert(pair.end(), keyBytes.begin(), keyBytes.end());
        pair.insert(pair.end(), value.begin(), value.end());
        AppendChunk(bytes, "KVPR", pair);
      }
    }
  }

  str target = ResolveFilePath(mFileName, false);
  std::string to(target.CStr(), target.Length());
  // A rename would replace even a file the player made read-only.
  if (platform::os::CanRead(to) && !platform::os::CanReadWrite(to)) {
    EngineLog("TPrefs: could not write %s; the previous file is kept", mFileName.CStr());
    return false;
  }
  // The save writes its new file under the name of the incomplete one that was read: that one
  // first gets a name of its own, or the save waits.
  if (mSpareDamaged) {
    str spareName = mFileName + ".tmp";
    str spare = ResolveFilePath(spareName, false);
    std::string from(spare.CStr(), spare.Length());
    if (platform::os::CanRead(from)) {
      str kept = KeepFileAside(spare, target);
      if (kept.IsEmpty()) {
        EngineLog("TPrefs: the incomplete %s could not be kept aside; nothing is saved",
                  spareName.CStr());
        return false;
      }
      EngineLog("TPrefs: the incomplete %s is kept as %s", spareName.CStr(), kept.CStr());
      platform::os::DeleteFile(from);
      ForgetIndexedFile(spareName);
    }
    mSpareDamaged = false;
    mDamaged = false;
  }
  // The temporary file may be the only copy of the latest content: one read in place of the
  // file, or one a save left beside a damaged file no copy of which could be kept. The save
  // writes that name again, so the file first takes the file's name, the damaged one there kept
  // aside; without a copy of that one the save replaces the temporary file whole instead.
  if (mSpareHoldsLatest) {
    const str spareName = mFileName + ".tmp";
    const str spare = ResolveFilePath(spareName, false);
    str kept;
    const bool nameFree = !platform::os::CanRead(to) || !(kept = KeepFileAside(target)).IsEmpty();
    if (!kept.IsEmpty())
      EngineLog("TPrefs: the damaged %s is kept as %s", mFileName.CStr(), kept.CStr());
    if (nameFree && platform::os::CanRead(std::string(spare.CStr(), spare.Length()))) {
      if (!MoveFileOver(spareName, mFileName)) {
        EngineLog("TPrefs: could not put %s in place of %s; nothing is saved", spareName.CStr(),
                  mFileName.CStr());
        return false;
      }
      mDamaged = false;
    }
    if (!nameFree) {
      const bool waiting =
          ReplaceFileWhole(spareName, bytes.data(), bytes.size(), false, mReplaceHook);
      if (waiting)
        EngineLog(
            "TPrefs: the damaged %s could not be kept aside, and is not replaced; the save is in "
            "%s until its kept copies are moved away",
            mFileName.CStr(), spareName.CStr());
      else
        EngineLog("TPrefs: could not write %s; the previous file is kept", spareName.CStr());
      return false;
    }
    mSpareHoldsLatest = false;
  }
  // What could not be read of a damaged file is not thrown away: it stays beside the new one.
  const bool keepAside = mDamaged && platform::os::CanRead(to);
  str kept;
  bool saved =
      ReplaceFileWhole(mFileName, bytes.data(), bytes.size(), keepAside, mReplaceHook, &kept);
  if (keepAside && !kept.IsEmpty())
    EngineLog("TPrefs: the damaged %s is kept as %s", mFileName.CStr(), kept.CStr());
  if (saved) mDamaged = false;
  if (!saved && keepAside && kept.IsEmpty() && platform::os::CanRead(to)) {
    EngineLog("TPrefs: the damaged %s is not replaced; move its kept copies away to save again",
              mFileName.CStr());
    mSpareHoldsLatest =
        platform::os::CanRead(std::string(ResolveFilePath(mFileName + ".tmp", false).CStr()));
  } else if (!saved) {
    EngineLog("TPrefs: could not write %s; the previous file is kept", mFileName.CStr());
  }
  return saved;
}
