#!/usr/bin/env bash
# Builds the game as a player gets it: the Release configuration into build/release, each source
# compiled on its own. ./play.sh and CI both build through this script, so they cannot differ.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh
# The compiler cache is shared between checkouts of the project in different folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DENGINE_TESTS=OFF
cmake --build build/release --target game
