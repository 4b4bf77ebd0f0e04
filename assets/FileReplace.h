// Replacing a saved file so that a crash or a power loss at any moment leaves a whole file under
// its name: the old one or the new one.
#pragma once

#include <cstddef>
#include <functional>

#include "core/str.h"

// The steps of a replacement that touch the disk, in the order they run. A hook answering false
// stops the replacement before that step, as a crash at that moment would (tests).
enum class FileReplaceStep {
  kTakeName,
  kWriteNew,
  kFlushNew,
  kMakeRoom,
  kKeepAside,
  kReplace,
  kFlushFolder
};
using FileReplaceHook = std::function<bool(FileReplaceStep)>;

// Most copies of one damaged file kept side by side: "<name>.damaged", then ".damaged.2" ...
constexpr int kMaxKeptAside = 9;

// Writes the bytes to "<name>.tmp", reads them back, flushes them to the disk, renames them over
// `name` and flushes its folder. With `keepAside` the file being replaced first gets a second
// name "<name>.damaged" (numbered past the first: ".damaged.2" ...) by a link or a copy, so
// `name` itself is never left empty; a kept copy with the same bytes serves instead of making
// another, and when all the names are taken the oldest kept copy makes room (logged). `keptAs`
// (when given) receives the path kept. False when the new file could not be made whole or put
// in place, or no copy of the old one could be kept (logged): the old file then stays, and
// "<name>.tmp" is gone.
bool ReplaceFileWhole(const str& name, const void* bytes, size_t size, bool keepAside,
                      const FileReplaceHook& hook = {}, str* keptAs = nullptr);

// Renames the file `fromName` over `name` and flushes their folder, so the new name holds after a
// crash or a power loss; false when it could not be renamed, and both stay as they were. With
// `keepAside` a file under `name` is first kept as ReplaceFileWhole keeps it (false, logged, when
// no copy of it could be kept).
bool MoveFileOver(const str& fromName, const str& name, bool keepAside = false,
                  const FileReplaceHook& hook = {}, str* keptAs = nullptr);
