// Whole-file replacement for saved data: write beside, check, flush, rename, flush the folder.
#include "assets/FileReplace.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "assets/FileLayer.h"
#include "core/EngineLog.h"
#include "platform/os/Directory.h"

namespace {

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A copy for file systems without links; made under a name of its own first, so a copy cut
// short never carries the kept name.
bool CopyFile(const std::string& from, const std::string& to) {
  std::FILE* in = std::fopen(from.c_str(), "rb");
  if (in == nullptr) return false;
  std::string part = to + ".part";
  std::FILE* out = std::fopen(part.c_str(), "wbx");
  bool ok = out != nullptr;
  char block[65536];
  for (size_t n; ok && (n = std::fread(block, 1, sizeof block, in)) > 0;)
    ok = std::fwrite(block, 1, n, out) == n;
  ok = ok && !std::ferror(in);
  std::fclose(in);
  if (out != nullptr) ok = std::fclose(out) == 0 && ok;
  ok = ok && platform::os::FlushFile(part) && !platform::os::CanRead(to) &&
       platform::os::RenameFile(part, to);
  if (!ok) platform::os::DeleteFile(part);
  return ok;
}

bool Allowed(const FileReplaceHook& hook, FileReplaceStep step) { return !hook || hook(step); }

// Whether two files hold the same bytes; false when either cannot be read.
bool SameContents(const std::string& a, const std::string& b) {
  std::FILE* first = std::fopen(a.c_str(), "rb");
  std::FILE* second = first ? std::fopen(b.c_str(), "rb") : nullptr;
  bool same = second != nullptr;
  char one[65536], two[65536];
  while (same) {
    size_t n = std::fread(one, 1, sizeof one, first);
    size_t m = std::fread(two, 1, sizeof two, second);
    same = n == m && std::memcmp(one, two, n) == 0 && !std::ferror(first) && !std::ferror(second);
    if (n == 0) break;
  }
  if (first != nullptr) std::fclose(first);
  if (second != nullptr) std::fclose(second);
  return same;
}

std::string KeptName(const std::string& base, int n) {
  std::string name = base + ".damaged";
  if (n != 1) {
    name += '.';
    name += std::to_string(n);
  }
  return name;
}

// The oldest of the kept copies of `base` (by the time their bytes were written; the first name
// among equals), when all the names are taken.
std::string OldestKeptName(const std::string& base) {
  std::string oldest;
  int64_t oldestTime = 0;
  for (int n = 1; n <= kMaxKeptAside; ++n) {
    std::string name = KeptName(base, n);
    int64_t time = 0;
    if (!platform::os::LastWriteTime(name, time)) return std::string();
    if (oldest.empty() || time < oldestTime) {
      oldest = name;
      oldestTime = time;
    }
  }
  return oldest;
}

enum class Keeping { kKept, kNone, kStopped };

Keeping KeepAside(const std::string& from, const FileReplaceHook& hook, std::string& kept) {
  kept.clear();
  if (!platform::os::CanRead(from)) return Keeping::kNone;
  // A copy kept by an earlier save that stopped before its replacement already holds it.
  for (int n = 1; n <= kMaxKeptAside; ++n) {
    std::string to = KeptName(from, n);
    if (platform::os::CanRead(to) && SameContents(from, to)) {
      kept = to;
      return Keeping::kKept;
    }
  }
  std::string to;
  for (int n = 1; n <= kMaxKeptAside && to.empty(); ++n)
    if (!platform::os::PathTaken(KeptName(from, n))) to = KeptName(from, n);
  // Every copy kept holds only what a save could not read, and the newest are the ones worth a
  // person's time: the oldest makes room.
  if (to.empty()) {
    to = OldestKeptName(from);
    if (to.empty()) return Keeping::kNone;
    if (!Allowed(hook, FileReplaceStep::kMakeRoom)) return Keeping::kStopped;
    if (!platform::os::DeleteFile(to)) return Keeping::kNone;
    EngineLog("%s, the oldest kept copy, is removed to keep a newer one", to.c_str());
  }
  if (!Allowed(hook, FileReplaceStep::kKeepAside)) return Keeping::kStopped;
  if (!platform::os::LinkFile(from, to) && !CopyFile(from, to)) return Keeping::kNone;
  platform::os::FlushFolder(FolderOf(to));
  kept = to;
  return Keeping::kKept;
}

// Keeps the file under `target` aside before it is replaced: kKept when it may be replaced (kept,
// or nothing there to keep), kStopped when the hook stopped the save, kNone (logged) when a file
// is there and no copy of it could be made.
Keeping KeepBeforeReplacing(const std::string& target, const str& name, const FileReplaceHook& hook,
                            str* keptAs) {
  std::string kept;
  const Keeping keeping = KeepAside(target, hook, kept);
  if (keeping == Keeping::kStopped) return keeping;
  if (keptAs != nullptr) *keptAs = str(kept.c_str());
  // The old file may hold what nothing else does: without a copy it stays, as after a save on a
  // full disk. One that is gone (moved away since it was read) has nothing left to keep.
  if (keeping == Keeping::kNone && platform::os::PathTaken(target)) {
    EngineLog("%s could not be kept aside (no copy of it could be made); it is not replaced",
              name.CStr());
    return Keeping::kNone;
  }
  return Keeping::kKept;
}

}  // namespace

bool MoveFileOver(const str& fromName, const str& name, bool keepAside, const FileReplaceHook& hook,
                  str* keptAs) {
  if (keptAs != nullptr) *keptAs = str();
  const str from = ResolveFilePath(fromName, false), to = ResolveFilePath(name, false);
  const std::string target(to.CStr(), to.Length());
  if (target.empty()) return false;
  if (keepAside && KeepBeforeReplacing(target, name, hook, keptAs) != Keeping::kKept) return false;
  if (!Allowed(hook, FileReplaceStep::kTakeName) ||
      !platform::os::RenameFile(std::string(from.CStr(), from.Length()), target))
    return false;
  platform::os::FlushFolder(FolderOf(target));
  ForgetIndexedFile(fromName);
  return true;
}

bool ReplaceFileWhole(const str& name, const void* bytes, size_t size, bool keepAside,
                      const FileReplaceHook& hook, str* keptAs) {
  if (keptAs != nullptr) *keptAs = str();
  str temporaryName = name + ".tmp";
  str temporary = ResolveFilePath(temporaryName, false);
  str target = ResolveFilePath(name, false);
  std::string from(temporary.CStr(), temporary.Length()), to(target.CStr(), target.Length());
  bool complete = false;
  if (!Allowed(hook, FileReplaceStep::kWriteNew)) return false;
  if (TFile* out = FileOpen(temporaryName.CStr(), kFileWriteBinary)) {
    int32_t written = FileWrite(out, bytes, int(size));
    FileClose(out);
    if (written == int32_t(size)) {
      std::vector<uint8_t> check(size + 1);
      TFile* in = FileOpen(temporaryName.CStr(), kFileReadBinary);
      int32_t got = in ? FileRead(in, check.data(), int(check.size())) : -1;
      FileClose(in);
      complete = got == int32_t(size) && (size == 0 || std::memcmp(check.data(), bytes, size) == 0);
    }
  }
  // A stop asked for by the hook leaves everything as a crash would.
  if (complete && !Allowed(hook, FileReplaceStep::kFlushNew)) return false;
  // Without the flush a power loss after the rename can leave the name on an empty file.
  complete = complete && platform::os::FlushFile(from);
  if (complete && keepAside) {
    const Keeping keeping = KeepBeforeReplacing(to, name, hook, keptAs);
    if (keeping == Keeping::kStopped) return false;
    complete = keeping == Keeping::kKept;
  }
  if (complete && !Allowed(hook, FileReplaceStep::kReplace)) return false;
  bool replaced = complete && !to.empty() && platform::os::RenameFile(from, to);
  if (replaced) {
    if (!Allowed(hook, FileReplaceStep::kFlushFolder)) return false;
    platform::os::FlushFolder(FolderOf(to));
  } else {
    platform::os::DeleteFile(from);
  }
  // Either way the temporary file is gone, and so is its name.
  ForgetIndexedFile(temporaryName);
  return replaced;
}
