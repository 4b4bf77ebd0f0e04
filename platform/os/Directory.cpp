/*
 * Thin POSIX wrappers for listing, creating, checking, renaming, linking, flushing and deleting
 * files and folders, plus a path resolver. Each returns false, or an empty string, on an empty
 * path or a failing system call, and does not pass errno on. FullPath works on text alone; the
 * working directory is the only thing it takes from the system.
 */
#include "platform/os/Directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>

namespace platform::os {

bool ListDirectory(const std::string& folder, std::vector<DirectoryEntry>& out) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return false;
  // Entries come in readdir's order, unsorted, and are appended to out without clearing it first.
  while (dirent* ent = readdir(dir)) {
    std::string name = ent->d_name;
    if (name == "." || name == "..") continue;
    DirectoryEntry entry;
    entry.name = name;
    if (ent->d_type == DT_DIR) {
      entry.isFolder = true;
    } else if (ent->d_type == DT_UNKNOWN || ent->d_type == DT_LNK) {
      entry.isFolder = IsFolder(folder + "/" + name);
    }
    out.push_back(std::move(entry));
  }
  closedir(dir);
  return true;
}

bool CreateFolder(const std::string& path) {
  if (path.empty()) return false;
  if (mkdir(path.c_str(), 0755) == 0) return true;
  // An existing folder counts as success, but an existing file of that name does not.
  return errno == EEXIST && IsFolder(path);
}

bool CanRead(const std::string& path) { return !path.empty() && access(path.c_str(), R_OK) == 0; }

bool CanReadWrite(const std::string& path) {
  if (path.empty() || access(path.c_str(), R_OK | W_OK) != 0) return false;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  // access() grants everything to root; the permission bits are what marks a file read-only.
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool DeleteFile(const std::string& path) { return !path.empty() && unlink(path.c_str()) == 0; }

bool RenameFile(const std::string& from, const std::string& to) {
  return !from.empty() && !to.empty() && rename(from.c_str(), to.c_str()) == 0;
}

bool LinkFile(const std::string& existing, const std::string& to) {
  return !existing.empty() && !to.empty() && link(existing.c_str(), to.c_str()) == 0;
}

bool LastWriteTime(const std::string& path, int64_t& nanoseconds) {
  struct stat info {};
  if (path.empty() || stat(path.c_str(), &info) != 0) return false;
  // Seconds and nanoseconds are joined into one count of nanoseconds since the epoch.
  nanoseconds = int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  return true;
}

bool PathTaken(const std::string& path) {
  struct stat info {};
  // Any stat failure other than a missing path or a non-folder inside the path, such as denied
  // permission, counts as taken, so that name is not reused.
  return !path.empty() && (stat(path.c_str(), &info) == 0 || (errno != ENOENT && errno != ENOTDIR));
}

namespace {

bool Flush(const std::string& path, int flags) {
  if (path.empty()) return false;
  int fd = open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = fsync(fd) == 0;
  // The descriptor is closed even when fsync fails; the result is true only when both calls
  // succeed.
  return close(fd) == 0 && ok;
}

}  // namespace

bool FlushFile(const std::string& path) { return Flush(path, O_RDONLY); }

// O_DIRECTORY makes the open fail on anything but a folder; syncing the folder writes its entries,
// such as new or renamed names, to disk.
bool FlushFolder(const std::string& path) { return Flush(path, O_RDONLY | O_DIRECTORY); }

std::string FullPath(const std::string& path) {
  if (path.empty()) return {};
  std::string result;
  if (path[0] == '/') {
    result = path;
  } else {
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return {};
    result = cwd;
    if (result.empty() || result.back() != '/') result += '/';
    result += path;
  }
  // Fold "." and ".." and doubled separators without touching the disk.
  std::vector<std::string> parts;
  size_t i = 0;
  // Scans to one past the end so the last part is taken. For example, "/a/./b//../c" yields the
  // parts a and c, and the result "/a/c".
  while (i <= result.size()) {
    size_t j = result.find('/', i);
    if (j == std::string::npos) j = result.size();
    std::string part = result.substr(i, j - i);
    if (part == "..") {
      // A ".." at the root is dropped, so "/../x" gives "/x". Symbolic links are not resolved, so
      // the folded path may differ from where a link leads.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string full;
  for (const std::string& part : parts) full += "/" + part;
  // When every part folded away, the root is returned.
  return full.empty() ? "/" : full;
}

}  // namespace platform::os
