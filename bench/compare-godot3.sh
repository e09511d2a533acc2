#!/usr/bin/env bash
# Side by side with another engine: the Godot 3.2 navigation benchmark of the shared peers
# folder (1,000 agents re-planning to a moving target on the benchmark battlefield) and our
# whole 1,000-enemy battle frame on the same field, run back to back; prints both per-frame
# figures, Godot's per-query figure, our bare queries and the ratio (target: ours at least 30
# times cheaper). A measurement on a machine that may be busy: the load average is printed
# with it. Not part of ./test.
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

# Ours: the medians of three repetitions of 240 frames each.
ours_out=$("$bench" --benchmark_filter='BM_Battle(BareQueries|Frame)/1000/' 2>/dev/null)
ours_frame=$(echo "$ours_out" | awk '/^BM_BattleFrame\/1000\/.*_median/ { print $2; exit }')
ours_bare=$(echo "$ours_out" | awk '/^BM_BattleBareQueries\/1000\/.*_median/ { print $2; exit }')
if [ -z "$ours_frame" ]; then
  echo "compare: no battle-frame figure from $bench" >&2
  exit 1
fi

echo "load average after:  $(cut -d' ' -f1-3 /proc/loadavg)"
echo "godot3 navigation frame, 1,000 re-plans: ${godot_frame} ms (${godot_query:-?} us a query)"
echo "our whole battle frame, 1,000 enemies:   ${ours_frame} ms (1,000 bare queries ${ours_bare:-?} ms)"
awk -v g="$godot_frame" -v o="$ours_frame" 'BEGIN {
  r = g / o
  printf "ratio: our frame is %.1f times cheaper (target: at least 30): %s\n", r, (r >= 30 ? "met" : "missed")
}'
