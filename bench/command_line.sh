#!/usr/bin/env bash
# How many times real time the command line plays the busiest level, scene loads included:
#   bench/command_line.sh [BUILD_DIR] [SEED] [MATCHES]    (default: build/, seed 1, 6 matches)
# Times `brushclash --headless --autopilot --level 12 --seed SEED --matches MATCHES` (wall and
# processor time), then plays the same run again with a trace, untimed, to read the seconds
# played from its summary: the same seed plays the same matches. Prints one line:
#   seconds played, wall seconds, processor seconds, times real time by wall and by processor.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
seed=${2:-1}
matches=${3:-6}
game=$build/brushclash
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
run=(--headless --autopilot --level 12 --seed "$seed" --matches "$matches")

TIMEFORMAT='%R %U %S'
times=$( { time "$game" "${run[@]}" --data-dir "$data/timed" >/dev/null; } 2>&1 )
read -r wall user sys <<<"$times"

"$game" "${run[@]}" --data-dir "$data/traced" --trace "$data/trace.jsonl" >/dev/null
played=$(tail -n 1 "$data/trace.jsonl" | grep -o '"seconds":[0-9.]*' | cut -d: -f2 |
         awk '{ s += $1 } END { printf "%.3f", s }')

awk -v played="$played" -v wall="$wall" -v cpu="$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')" \
  'BEGIN { printf "played %.1f s  wall %.3f s  processor %.3f s  x%.0f (wall)  x%.0f (processor)\n",
           played, wall, cpu, played / wall, played / cpu }'
