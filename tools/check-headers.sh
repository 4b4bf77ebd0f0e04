#!/usr/bin/env bash
# Compiles every header of the project on its own, so that none leans on what its includer
# happened to include before it (the unity test build would hide that).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${JOBS:-$(nproc)}"
flags=(-std=c++20 -fsyntax-only -Wall -Wextra -I. -Itests
       -DENGINE_SOURCE_DIR='""' -DENGINE_FIXTURES_DIR='""' -DENGINE_GOLDEN_DIR='""'
       -DENGINE_BINARY_DIR='""')
read -r -a packages <<<"$(pkg-config --cflags sdl2 libpng vorbisfile libcurl freetype2 zlib)"
flags+=("${packages[@]}")
export CHECK_FLAGS="${flags[*]}"
# shellcheck disable=SC2016
git ls-files '*.h' | xargs -P "$jobs" -I{} bash -c '
  if ! out=$(printf "#include \"%s\"\n" "$1" | g++ $CHECK_FLAGS -x c++ - 2>&1); then
    printf "%s does not compile on its own:\n%s\n" "$1" "$out" >&2
    exit 1
  fi' _ {}
echo "check-headers: every header compiles on its own"
