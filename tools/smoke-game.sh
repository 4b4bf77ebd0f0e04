#!/usr/bin/env bash
# Starts the release game that ./play.sh builds, headless, on the sample game and a fresh data
# folder: it must get past the intro to the player chooser, end on SIGTERM with exit code 0 and
# leave a log without an error line. Usage: tools/smoke-game.sh [GAME]
set -euo pipefail
cd "$(dirname "$0")/.."
game="${1:-build/release/bin/game}"
# The chooser's screen as the log names it, and what counts as an error line there.
reached='Screen "chooseplayer" opened'
errors='error|fail|cannot|can.t|unable|not read|not found|missing|damaged|stopped|without ending'
# The intro ends by itself after 7 s; a start that has not got there by the limit has failed.
limit_s=120

work="$(mktemp -d)"
pid=""
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/data" "$work/run"
chmod 700 "$work/run"
log="$work/data/Hearthwell/quillmoor-heirloom-emberglass/logfile.txt"

XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run" ENGINE_HEADLESS=1 \
  "$game" -wd="$PWD/sample" >"$work/out.txt" 2>&1 &
pid=$!

fail() {
  echo "smoke-game: $*" >&2
  echo "--- standard output and error:" >&2
  cat "$work/out.txt" >&2 || true
  echo "--- logfile.txt:" >&2
  cat "$log" >&2 2>/dev/null || echo "(none)" >&2
  exit 1
}

deadline=$((SECONDS + limit_s))
until grep -qF "$reached" "$log" 2>/dev/null; do
  kill -0 "$pid" 2>/dev/null || { wait "$pid" && rc=0 || rc=$?; pid=""; fail "the game ended (exit code $rc) before it asked who is playing"; }
  [ "$SECONDS" -lt "$deadline" ] || fail "the game did not ask who is playing within $limit_s s"
  sleep 0.2
done

kill -TERM "$pid"
rc=0
wait "$pid" || rc=$?
pid=""
[ "$rc" -eq 0 ] || fail "the game ended on SIGTERM with exit code $rc, not 0"
if grep -iE "$errors" "$log" >"$work/errors.txt"; then
  fail "the log holds error lines:
$(cat "$work/errors.txt")"
fi
echo "smoke-game: the release game asked who is playing and ended cleanly on SIGTERM"
