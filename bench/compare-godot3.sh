#!/usr/bin/env bash
# Side by side with another engine: the Godot 3.2 navigation benchmark of the shared peers
# folder (1,000 agents re-planning to a moving target on the benchmark battlefield) and our
# whole 1,000-enemy battle frame on the same field, run back to back, ours on one thread and
# on the default thread count; prints the per-frame figures, the per-query figures (Godot's
# against our bare queries) and each ratio from this one run (aim: our one-thread frame at
# least 25 times cheaper). A measurement on a machine that may be busy: the load average is
# printed with it. Not part of ./test.
#
#   bench/compare-godot3.sh [path/to/treadstorm_bench]
#
# Needs Debian's godot3-server: installed here when run as root, else the command is printed.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
bench=${1:-$repo/build/treadstorm_bench}

peer=""
for up in .. ../..; do
  if [ -x "$repo/$up/shared/peers/godot3/run_server.sh" ] || [ -f "$repo/$up/shared/peers/godot3/run_server.sh" ]; then
    peer=$(cd "$repo/$up/shared/peers/godot3" && pwd)
    break
  fi
done
if [ -z "$peer" ]; then
  echo "compare: shared/peers/godot3 not found beside the repository" >&2
  exit 1
fi

if ! command -v godot3-server >/dev/null 2>&1; then
  if [ "$(id -u)" -eq 0 ]; then
    echo "compare: installing godot3-server" >&2
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq godot3-server >/dev/null
  else
    echo "compare: Godot 3 is missing; run:" >&2
    echo "  sudo apt-get install -y godot3-server" >&2
    exit 1
  fi
fi

if [ ! -x "$bench" ]; then
  echo "compare: $bench is missing; build it with:" >&2
  echo "  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo && ninja -C build treadstorm_bench" >&2
  exit 1
fi

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"

# Godot first: its lines "get_simple_path(optimize=true): ... median=U" (us a query) and
# "per-frame 1000 agents ... median=M ms".
godot_out=$(sh "$peer/run_server.sh")
echo "$godot_out" | sed 's/^/godot3: /'
godot_frame=$(echo "$godot_out" | sed -n 's/^per-frame .*median=\([0-9.]*\) ms.*/\1/p' | head -1)
godot_query=$(echo "$godot_out" | sed -n 's/^get_simple_path(optimize=[Tt]rue).* median=\([0-9.]*\).*/\1/p' | head -1)
if [ -z "$godot_frame" ]; then
  echo "compare: no per-frame figure in Godot's output" >&2
  exit 1
fi

# Ours, from one run each: the medians of three repetitions of 240 frames, on one thread and
# on the default thread count (TREADSTORM_THREADS, else the machine's cores up to 8).
ours() {
  "$@" --benchmark_filter='BM_Battle(BareQueries|Frame)/1000/' 2>/dev/null
}
median() { awk -v name="$1" '$1 ~ "^" name "/1000/.*_median" { print $2; exit }'; }
one_out=$(TREADSTORM_THREADS=1 ours "$bench")
one_frame=$(echo "$one_out" | median BM_BattleFrame)
one_bare=$(echo "$one_out" | median BM_BattleBareQueries)
load_mid=$(cut -d' ' -f1-3 /proc/loadavg)
def_out=$(ours "$bench")
def_frame=$(echo "$def_out" | median BM_BattleFrame)
def_bare=$(echo "$def_out" | median BM_BattleBareQueries)
if [ -z "$one_frame" ] || [ -z "$def_frame" ]; then
  echo "compare: no battle-frame figure from $bench" >&2
  exit 1
fi

echo "load average between our runs: $load_mid"
echo "load average after:  $(cut -d' ' -f1-3 /proc/loadavg)"
echo "godot3 navigation frame, 1,000 re-plans: ${godot_frame} ms (${godot_query:-?} us a query)"
echo "our whole battle frame, 1,000 enemies, one thread:      ${one_frame} ms (1,000 bare queries ${one_bare:-?} ms)"
echo "our whole battle frame, 1,000 enemies, default threads: ${def_frame} ms (1,000 bare queries ${def_bare:-?} ms)"
awk -v g="$godot_frame" -v q="$godot_query" -v o1="$one_frame" -v od="$def_frame" -v b1="$one_bare" 'BEGIN {
  r1 = g / o1; rd = g / od
  printf "ratio, one thread: our frame is %.1f times cheaper (aim: at least 25): %s\n", r1, (r1 >= 25 ? "met" : "missed")
  printf "ratio, default threads: our frame is %.1f times cheaper\n", rd
  if (q != "" && b1 != "") {
    ours_q = b1 * 1000 / 1000  # ms for 1,000 queries -> us a query
    printf "per query, one thread: %.2f us against %.2f us, %.1f times cheaper\n", ours_q, q, q / ours_q
  }
}'
