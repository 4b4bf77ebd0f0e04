#!/bin/sh
# Runs every benchmark script of this folder (or the ones named) through scriptrun, and through
# the reference interpreter lua5.1 when it is installed, printing each time and peak memory
# (maximum resident set, KB), their ratios and the geometric mean of the time ratios. When
# luajit is installed, its interpreter alone (-joff) is timed too, as a second yardstick; it is
# given the Lua 5.0 names the scripts use that it lacks (math.mod, string.gfind) as aliases of
# their 5.1 forms, and a script it still cannot run is named and left out of its mean.
# Two times are compared: the script's own clock around its work (os.clock, the "time" it
# prints) and the whole process's processor time (user + system, start-up and exit included).
# Usage: run.sh PATH/TO/scriptrun [-n RUNS] [NAME.lua ...]
# With -n, each script runs RUNS times on each interpreter, the interpreters taking turns, and
# the fastest run counts: single timings on a shared machine vary too much to compare two builds.
set -e
runner=${1:?usage: run.sh PATH/TO/scriptrun [-n RUNS] [NAME.lua ...]}
given=$1
shift
# The scripts run from this folder: a relative path to scriptrun is made absolute first.
case $runner in
  /*) ;;
  */*) runner=$(cd "$(dirname "$runner")" 2>/dev/null && pwd)/$(basename "$runner") ||
    runner=$given ;;
esac
if [ ! -x "$runner" ] && ! command -v "$runner" >/dev/null 2>&1; then
  echo "run.sh: $given is not a program (build the target scriptrun first)" >&2
  exit 2
fi
runs=1
if [ "$1" = "-n" ]; then
  runs=${2:?-n needs a count}
  shift 2
fi
cd "$(dirname "$0")"
[ $# -gt 0 ] || set -- *.lua
reference=$(command -v lua5.1 || true)
jit=$(command -v luajit || true)
timer=/usr/bin/time
[ -x "$timer" ] || timer=""
out=$(mktemp)
trap 'rm -f "$out"' EXIT

# run NAME COMMAND...: runs one script, keeping in NAME_time, NAME_kb and NAME_line the fastest
# run so far by the script's own clock, in NAME_cpu the least processor time of the whole
# process and in NAME_kb the smallest peak memory; returns 1 when the run fails.
run() {
  name=$1
  shift
  if [ -n "$timer" ]; then
    "$timer" -f "%M %U %S" -o "$out" "$@" >"$out.line" || return 1
    set -- $(tail -n 1 "$out")
    kb=$1
    cpu=$(awk -v u="$2" -v s="$3" 'BEGIN { printf "%.2f", u + s }')
  else
    "$@" >"$out.line" || return 1
    kb=""
    cpu=""
  fi
  line=$(cat "$out.line")
  rm -f "$out.line"
  t=$(echo "$line" | sed -n 's/.*time \([0-9.]*\) s.*/\1/p')
  eval "old=\$${name}_time oldkb=\$${name}_kb"
  if [ -z "$old" ] || awk -v a="$t" -v b="$old" 'BEGIN { exit !(a < b) }'; then
    eval "${name}_time=\$t ${name}_line=\$line"
  fi
  if [ -n "$kb" ] && { [ -z "$oldkb" ] || [ "$kb" -lt "$oldkb" ]; }; then eval "${name}_kb=\$kb"; fi
  eval "oldcpu=\$${name}_cpu"
  if [ -n "$cpu" ] && { [ -z "$oldcpu" ] || awk -v a="$cpu" -v b="$oldcpu" 'BEGIN { exit !(a < b) }'; }; then
    eval "${name}_cpu=\$cpu"
  fi
  return 0
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

# add SUM VALUE: the sum of logarithms kept for a geometric mean.
add() { awk -v s="$1" -v r="$2" 'BEGIN { printf "%.6f", s + log(r) }'; }
mean() { awk -v s="$1" -v n="$2" 'BEGIN { printf "%.2f", exp(s / n) }'; }

# The Lua 5.0 names the scripts use and LuaJIT lacks, as aliases of their Lua 5.1 forms.
jitcompat='math.mod = math.mod or math.fmod; string.gfind = string.gfind or string.gmatch'

status=0
total=0
logsum=0
cpulogsum=0
count=0
jitlogsum=0
jitcpulogsum=0
jitcount=0
refmissing=""
jitmissing=""
for script in "$@"; do
  total=$((total + 1))
  ours_time="" ours_kb="" ours_cpu="" ref_time="" ref_kb="" ref_cpu="" ref_failed=""
  jit_time="" jit_kb="" jit_cpu="" jit_failed=""
  failed=""
  i=0
  while [ $i -lt "$runs" ]; do
    if ! run ours "$runner" "$script"; then failed=1; break; fi
    if [ -n "$reference" ] && [ -z "$ref_failed" ]; then run ref "$reference" "$script" || ref_failed=1; fi
    if [ -n "$jit" ] && [ -z "$jit_failed" ]; then run jit "$jit" -joff -e "$jitcompat" "$script" 2>/dev/null || jit_failed=1; fi
    i=$((i + 1))
  done
  if [ -n "$failed" ]; then
    echo "$script: failed" >&2
    status=1
    continue
  fi
  text="$ours_line   ${ours_kb:-?} KB"
  if [ -n "$reference" ]; then
    if [ -n "$ref_failed" ]; then
      text="$text   (lua5.1 failed)"
      refmissing="$refmissing $script"
    else
      r=$(ratio "$ours_time" "$ref_time")
      c=$(ratio "${ours_cpu:-0}" "${ref_cpu:-0}")
      text="$text   lua5.1 $ref_time s ${ref_kb:-?} KB   ratio $r  process $c  memory $(ratio "${ours_kb:-0}" "${ref_kb:-0}")"
      if [ "$r" != "-" ] && [ "$c" != "-" ]; then
        logsum=$(add "$logsum" "$r")
        cpulogsum=$(add "$cpulogsum" "$c")
        count=$((count + 1))
      fi
    fi
  fi
  if [ -n "$jit" ]; then
    if [ -n "$jit_failed" ]; then
      text="$text   (luajit failed)"
      jitmissing="$jitmissing $script"
    else
      r=$(ratio "$ours_time" "$jit_time")
      c=$(ratio "${ours_cpu:-0}" "${jit_cpu:-0}")
      text="$text   luajit -joff $jit_time s  ratio $r  process $c"
      if [ "$r" != "-" ] && [ "$c" != "-" ]; then
        jitlogsum=$(add "$jitlogsum" "$r")
        jitcpulogsum=$(add "$jitcpulogsum" "$c")
        jitcount=$((jitcount + 1))
      fi
    fi
  fi
  echo "$text"
done
# Ratios of processor times under 0.01 s are not formed ("-"): such a script is left out of the
# means, which say over how many of the scripts they were taken and which ones failed.
if [ "$count" -gt 0 ]; then
  echo "geometric mean of the ratios to lua5.1: $(mean "$logsum" "$count") by the scripts' own clocks," \
    "$(mean "$cpulogsum" "$count") by whole processes, over $count of $total scripts${refmissing:+ (failed:$refmissing)}"
fi
if [ "$jitcount" -gt 0 ]; then
  echo "geometric mean of the ratios to luajit -joff: $(mean "$jitlogsum" "$jitcount") by the scripts' own clocks," \
    "$(mean "$jitcpulogsum" "$jitcount") by whole processes, over $jitcount of $total scripts${jitmissing:+ (failed:$jitmissing)}"
fi
exit $status
