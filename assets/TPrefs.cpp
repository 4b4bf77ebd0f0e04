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

// An earlier version kept, in a save it could only write to "prefs.dat.tmp", a section of that
// name naming the file it was saved beside (an install key never holds a control character).
// Its source wrote the name "\x01file", which is these bytes: 1F 'i' 'l' 'e'.
constexpr const char kOldFileSection[] =
    "\x1f"
    "ile";
constexpr const char kSavedBesideKey[] = "savedbeside";

// How that version named a file: its size and the 64-bit FNV-1a hash of its bytes.
str SavedBesideName(const std::vector<uint8_t>& bytes) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (uint8_t b : bytes) hash = (hash ^ b) * 0x100000001b3ull;
  return str::Format("%zu:%016llx", bytes.size(), static_cast<unsigned long long>(hash));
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

// Whether the record at `at` carries one of the tags a save writes.
bool HasSavedTag(const std::vector<uint8_t>& file, size_t at) {
  if (at > file.size() || file.size() - at < 4) return false;
  const uint8_t* tag = file.data() + at;
  return std::memcmp(tag, "IKEY", 4) == 0 || std::memcmp(tag, "USER", 4) == 0 ||
         std::memcmp(tag, "KVPR", 4) == 0;
}

// Whether a record ending at `at` leads somewhere: to the end of the file, to a tag a save
// writes, or to a framed record (its tag damaged) that leads to one of those.
bool LeadsToRecord(const std::vector<uint8_t>& file, size_t at) {
  if (at == file.size() || HasSavedTag(file, at)) return true;
  const uint32_t length = FramedLength(file, at);
  if (length == 0) return false;
  const size_t next = at + 8 + length;
  return next == file.size() || HasSavedTag(file, next);
}

// Whether a record as a save writes it begins at `at`: a saved tag, a length the file holds and
// that fits the tag (two bytes for a user marker, whole cipher blocks for the rest), and the end
// of the file or another record after it.
bool BeginsRecord(const std::vector<uint8_t>& file, size_t at) {
  if (!HasSavedTag(file, at)) return false;
  const uint32_t length = FramedLength(file, at);
  if (length == 0 || (file[at] == 'U' ? length != 2 : length % 8 != 0)) return false;
  return LeadsToRecord(file, at + 8 + length);
}

// Finds where the next record begins, for a record whose length does not hold. Asked at
// positions that only grow, it looks at each byte of a file once.
class RecordFinder {
public:
  explicit RecordFinder(const std::vector<uint8_t>& file) : mFile(file) {}
  // The first position from `from` up to `to` where a record begins; npos when none does.
  size_t Next(size_t from, size_t to) {
    to = std::min(to, mFile.size());
    for (size_t at = std::max(from, mUnseen); at <= to; ++at) {
      if (BeginsRecord(mFile, at)) {
        mUnseen = at;
        return at;
      }
    }
    mUnseen = std::max(mUnseen, to + 1);
    return std::string::npos;
  }

private:
  const std::vector<uint8_t>& mFile;
  // No record begins before it, from where the first question began.
  size_t mUnseen = 0;
};

struct RecordFrame {
  uint32_t length = 0;  // 0: nothing frames a record there
  bool reframed = false;
  // Its own length leads to the next record or the end of the file.
  bool holds = false;
  uint32_t own = 0;  // its own length, 0 when the file cannot hold it
};

// The payload length of the record at `at`: its own length when that leads to the next record
// (or the end) and no record begins inside it. When it does not hold (a damaged byte in the
// length), the record ends where the next record begins, so the records after it are still
// read; a damaged record is never longer than the largest payload, which bounds the search.
RecordFrame FrameRecord(const std::vector<uint8_t>& file, size_t at, RecordFinder& finder) {
  const uint32_t own = FramedLength(file, at);
  const size_t next = finder.Next(at + 9, at + 8 + size_t(TPrefs::kMaxPayload));
  const bool nothingInside = next == std::string::npos || next >= at + 8 + own;
  if (own != 0 && nothingInside && LeadsToRecord(file, at + 8 + own))
    return {own, false, true, own};
  if (next != std::string::npos) return {uint32_t(next - at - 8), true, false, own};
  return {own, false, false, own};
}

// Whether one damaged byte of a length field can turn `a` into `b`.
bool OneByteApart(uint32_t a, uint32_t b) {
  const uint32_t diff = a ^ b;
  for (int i = 0; i < 4; ++i)
    if ((diff & ~(0xFFu << (8 * i))) == 0) return true;
  return false;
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

// A key for the log, where it stands in quotes.
std::string Printable(const str& text) { return ForLog(text, SIZE_MAX, "\""); }

// Reads the install key from "install.txt": its first line, without the line end an editor or
// `echo` puts after it; false when the file does not exist.
bool ReadInstallFile(str& text) {
  text = str();
  TFile* file = FileOpen(kInstallFile, kFileReadText);
  if (file == nullptr) return false;
  char buffer[kMaxInstallText];
  int32_t got = FileRead(file, buffer, kMaxInstallText);
  FileClose(file);
  size_t length = 0;
  while (got > 0 && length < size_t(got) && buffer[length] != '\n' && buffer[length] != '\r')
    ++length;
  if (length > 0) text = str(buffer, unsigned(length));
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
  return OpenRecord(file, at, FramedLength(file, at), payload);
}

bool TPrefs::OpenRecord(const std::vector<uint8_t>& file, size_t at, uint32_t length,
                        std::vector<uint8_t>& payload) {
  if (length == 0 || at > file.size() || file.size() - at < 8 || file.size() - at - 8 < length)
    return false;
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
  mReadSpare = false;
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
    // the next save puts it in the file's place before writing that name again.
    str replacement = mFileName + ".tmp";
    if (TFile* spare = FileOpen(replacement.CStr(), kFileReadBinary)) {
      mReadSpare = true;
      if (ReadChunks(ReadOpenFile(spare), replacement, adoptLeadingKey)) {
        EngineLog("TPrefs: %s is missing; the complete %s is used in its place", mFileName.CStr(),
                  replacement.CStr());
      } else if (mDamaged) {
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
  const std::vector<uint8_t> bytes = ReadOpenFile(file);
  // Beside the file, "prefs.dat.tmp" is what a save stopped before its rename left: that save
  // never happened, and the next one writes over it. But an earlier version, beside a damaged
  // file no copy of which it could keep, saved only there, naming that file: while that file is
  // in place the temporary file holds every save since, and is read as in place of a missing
  // file.
  const str spareName = mFileName + ".tmp";
  auto savedBesideFile = [this](const std::vector<uint8_t>& spare) {
    std::vector<uint8_t> payload;
    for (int64_t at = FindInstallRecord(spare, 0); at >= 0;
         at = FindInstallRecord(spare, size_t(at) + 1))
      if (OpenRecord(spare, size_t(at), payload) &&
          TextOf(payload.data(), payload.size()) == kOldFileSection)
        return true;
    return false;
  };
  TFile* spareFile = FileOpen(spareName.CStr(), kFileReadBinary);
  const std::vector<uint8_t> spare = spareFile ? ReadOpenFile(spareFile) : std::vector<uint8_t>();
  if (savedBesideFile(spare)) {
    const str installKey = mInstallKey;
    str savedBeside;
    const bool whole = ReadChunks(spare, spareName, adoptLeadingKey, &savedBeside);
    if (!savedBeside.IsEmpty() && savedBeside == SavedBesideName(bytes)) {
      mReadSpare = true;
      EngineLog("TPrefs: %s holds the saves made beside the damaged %s%s; it is used in its place",
                spareName.CStr(), mFileName.CStr(), whole ? "" : " (what is whole in it)");
      LogOtherInstallations();
      return;
    }
    mStore.clear();
    mDamaged = false;
    mInstallKey = installKey;
    mCurrent = &mStore[mInstallKey];
  }
  ReadChunks(bytes, mFileName, adoptLeadingKey);
  LogOtherInstallations();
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

// kGap: bytes between records that no record explains; a player's marker may have been there.
enum class PrefsRecordKind { kInstall, kUser, kPair, kOther, kGap };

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
void ClassifyRecord(PrefsRecord& r, bool opened, bool framed) {
  const std::vector<uint8_t>& plain = r.payload;
  if (r.tag == 'U' && r.length <= 2) {
    r.kind = PrefsRecordKind::kUser;
  } else if (plain.size() == 2 && !opened && framed) {
    // Enciphered payloads are whole blocks of eight: only a user marker is two bytes long. One
    // whose two bytes lead nowhere is the damaged length of another record.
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

bool TPrefs::ReadChunks(const std::vector<uint8_t>& file, const str& name, bool adoptLeadingKey,
                        str* savedBeside) {
  std::vector<uint8_t> payload;
  RecordFinder finder(file);
  RecordFrame first = FrameRecord(file, 0, finder);
  // Framed by where the next record begins it may not read, and be whole by its own length, the
  // damage after it (as for any other record).
  if (first.reframed && first.own != 0 && file[0] == 'I' &&
      !OpenRecord(file, 0, first.length, payload) && OpenRecord(file, 0, first.own, payload))
    first = {first.own, false, false, first.own};
  const bool leadIntact =
      file.size() >= 8 && file[0] == 'I' && OpenRecord(file, 0, first.length, payload);
  size_t start = 0;
  // Records framed by where the next one begins, their own length not holding.
  int reframed = 0;
  size_t firstReframed = 0;
  auto reframe = [&](size_t at) {
    if (reframed++ == 0) firstReframed = at;
  };
  if (leadIntact && first.reframed) reframe(0);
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
    first = {FramedLength(file, start), false};
    OpenRecord(file, start, first.length, payload);
    mDamaged = true;
    EngineLog("TPrefs: the installation record of %s is damaged; reading on from byte %d",
              name.CStr(), int(next));
  }
  const str leadKey = LowerAscii(TextOf(payload.data(), payload.size()));
  if (adoptLeadingKey && leadIntact) {
    mInstallKey = leadKey;
    mCurrent = &mStore[mInstallKey];
  }

  // Every record the framing reaches; one that does not read is skipped on its own, and one
  // whose length does not hold ends where the next record begins.
  std::vector<PrefsRecord> records;
  size_t at = start + 8 + first.length;
  int userRecords = 0, damagedHeaders = 0;
  bool leadHasHeader = false;
  while (at < file.size()) {
    const RecordFrame frame = FrameRecord(file, at, finder);
    if (frame.length == 0) break;
    if (frame.reframed) reframe(at);
    PrefsRecord r;
    r.at = at;
    r.tag = char(file[at]);
    // Reads the record as `length` bytes; whether it reads as a save writes its kind: a marker
    // of two bytes, or whole cipher blocks with a pad of one to eight bytes and, for a pair, a
    // key of text.
    auto readAs = [&](uint32_t length, bool framed) {
      r.length = length;
      const bool opened = OpenRecord(file, r.at, length, r.payload);
      if (!opened)
        r.payload.assign(file.begin() + long(r.at) + 8, file.begin() + long(r.at + 8 + length));
      ClassifyRecord(r, opened, framed);
      if (!r.intact) return false;
      if (r.kind == PrefsRecordKind::kUser) return length == 2;
      const size_t pad = length - r.payload.size();
      return length % 8 == 0 && pad >= 1 && pad <= 8 &&
             (r.kind != PrefsRecordKind::kPair || IsPair(r.payload));
    };
    // One framed by where the next record begins is that record when it reads whole and one
    // damaged byte of its length explains the framing. Otherwise it may be whole by its own
    // length, the damage after it; what no record explains is a gap.
    size_t gap = 0;
    if (!frame.reframed) {
      readAs(frame.length, frame.holds);
    } else if (!(readAs(frame.length, true) &&
                 (frame.own == 0 || OneByteApart(frame.own, frame.length)))) {
      if (frame.own != 0 && frame.own < frame.length && readAs(frame.own, true)) {
        gap = r.at + 8 + frame.own;
      } else {
        readAs(frame.length, true);
        r.kind = PrefsRecordKind::kGap;
        r.intact = false;
      }
    }
    at += 8 + frame.length;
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
    if (gap != 0) {
      PrefsRecord g;
      g.at = gap;
      g.kind = PrefsRecordKind::kGap;
      g.intact = false;
      records.push_back(std::move(g));
    }
  }
  const bool cut = at < file.size();

  // A save writes the leading key's section too, the sections in byte order of their keys: when
  // the leading key is the game's own and no installation record reads as it, a damaged byte
  // changed that section's key, and the one record whose place fits the leading key is that
  // section's.
  if (leadIntact && !leadHasHeader && damagedHeaders == 0 && !adoptLeadingKey &&
      leadKey == mInstallKey) {
    std::vector<size_t> headers;
    for (size_t i = 0; i < records.size(); ++i)
      if (records[i].kind == PrefsRecordKind::kInstall && records[i].intact) headers.push_back(i);
    auto keyOf = [&](size_t h) {
      const PrefsRecord& r = records[headers[h]];
      return LowerAscii(TextOf(r.payload.data(), r.payload.size()));
    };
    size_t fits = 0, place = 0;
    for (size_t h = 0; h < headers.size(); ++h) {
      bool inOrder = true;
      for (size_t k = 1; k < headers.size() && inOrder; ++k)
        inOrder = (k - 1 == h ? leadKey : keyOf(k - 1)) < (k == h ? leadKey : keyOf(k));
      if (inOrder) {
        ++fits;
        place = headers[h];
      }
    }
    if (fits == 1) {
      records[place].intact = false;
      ++damagedHeaders;
    }
  }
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
  // After a gap that may have held a player's marker the values up to the next marker are no
  // known player's: they are held apart, and given a player only when that marker's number
  // leaves a slot free between it and the player before the gap (a save numbers the markers
  // of a section one after the other, so they are that slot's).
  bool afterGap = false;
  Slot apart;
  for (size_t i = 0; i < records.size(); ++i) {
    const PrefsRecord& r = records[i];
    if (!r.intact) skip(r);
    if (r.kind == PrefsRecordKind::kGap) {
      afterGap = true;
      apart.clear();
    } else if (r.kind == PrefsRecordKind::kInstall) {
      afterGap = false;
      apart.clear();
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
      if (afterGap && !sectionLost && n - 1 > slot && fits(n - 1) && !apart.empty()) {
        seen.insert({section, n - 1});
        Slots& slots = mStore[section];
        if (slots.size() < size_t(n)) slots.resize(size_t(n));
        slots[size_t(n - 1)] = std::move(apart);
      }
      afterGap = false;
      apart.clear();
      slot = n;
      haveSlot = !sectionLost && fits(n);
      if (!haveSlot) continue;
      seen.insert({section, n});
      Slots& slots = mStore[section];
      if (slots.size() < size_t(n) + 1) slots.resize(size_t(n) + 1);
    } else if (r.kind == PrefsRecordKind::kPair && r.intact && (haveSlot || afterGap)) {
      size_t keyLength = U16(r.payload.data());
      str key = TextOf(r.payload.data() + 2, keyLength);
      Value value(r.payload.begin() + 2 + long(keyLength), r.payload.end());
      (afterGap ? apart : mStore[section][size_t(slot)])[key] = std::move(value);
    }
  }
  // What was skipped or not reached is lost to this run only: the file is kept aside when it
  // is next replaced.
  if (reframed > 0) {
    mDamaged = true;
    EngineLog(
        "TPrefs: %s has %d record length(s) that do not hold, the first at byte %d; each such "
        "record ends where the next one begins, and the records after it are read",
        name.CStr(), reframed, int(firstReframed));
  }
  if (auto old = mStore.find(str(kOldFileSection));
      old != mStore.end() && mInstallKey != kOldFileSection) {
    if (savedBeside != nullptr && !old->second.empty()) {
      auto named = old->second[0].find(str(kSavedBesideKey));
      if (named != old->second[0].end())
        *savedBeside = TextOf(named->second.data(), named->second.size());
    }
    mStore.erase(old);
  }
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
  // The save writes its new file under the name of the one that was read in place of the file:
  // that one first takes the file's name (a file under it kept aside first; an incomplete one is
  // then kept aside as a damaged file is), so until the new file is on the disk the next start
  // reads what this one did.
  const str spareName = mFileName + ".tmp";
  const str spare = ResolveFilePath(spareName, false);
  if (mReadSpare && platform::os::CanRead(std::string(spare.CStr(), spare.Length()))) {
    str kept;
    const bool moved = MoveFileOver(spareName, mFileName, true, mReplaceHook, &kept);
    if (!kept.IsEmpty())
      EngineLog("TPrefs: the %s not read (%s was read in its place) is kept as %s",
                mFileName.CStr(), spareName.CStr(), kept.CStr());
    if (!moved) {
      EngineLog("TPrefs: could not put %s in place of %s; nothing is saved", spareName.CStr(),
                mFileName.CStr());
      return false;
    }
    mReadSpare = false;
  }
  // What could not be read of a damaged file is not thrown away: it stays beside the new one. A
  // file put under the name since the temporary file was read was never read: it is kept too.
  const bool keepAside = (mDamaged || mReadSpare) && platform::os::CanRead(to);
  str kept;
  bool saved =
      ReplaceFileWhole(mFileName, bytes.data(), bytes.size(), keepAside, mReplaceHook, &kept);
  if (!kept.IsEmpty())
    EngineLog("TPrefs: %s %s is kept as %s", mDamaged ? "the damaged" : "the unread",
              mFileName.CStr(), kept.CStr());
  if (saved) {
    mDamaged = false;
    mReadSpare = false;
  } else {
    EngineLog("TPrefs: could not write %s; the previous file is kept", mFileName.CStr());
  }
  return saved;
}
