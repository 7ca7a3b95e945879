#!/usr/bin/env bash
# Times whole imports with /usr/bin/time -v (wall time and peak memory): the real USGS
# transfer, and transfers of 1201 x 1201 and 4000 x 4000 cells made by the program's demo
# command, each kept in its own system and reprojected into WGS 84. Prints a table; each
# figure is the median of RUNS runs (default 3), peak memory the largest seen.
#
#   bench/import.sh                  uses build/bin/sdts-import (build it with scripts/run)
#   SDTS_IMPORT=path/to/sdts-import bench/import.sh
#   SDTS_REAL_DATA_DIR=dir RUNS=5 bench/import.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=${SDTS_IMPORT:-$root/build/bin/sdts-import}
real=${SDTS_REAL_DATA_DIR:-$root/../shared/data/sdts/8821}
runs=${RUNS:-3}

if [ ! -x "$program" ]; then
  echo "bench/import.sh: no program at $program; build it first (scripts/run)" >&2
  exit 1
fi
if [ ! -x /usr/bin/time ]; then
  echo "bench/import.sh: /usr/bin/time is missing (Debian package: time)" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/sdts-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

"$program" demo "$work/g1201" --size 1201x1201 --prefix G1201 >/dev/null
"$program" demo "$work/g4000" --size 4000x4000 --prefix G4000 >/dev/null

# name | input | cells | extra options
cases=(
  "real 8821|$real/8821CEL0.DDF|343x471|"
  "real 8821 -> WGS 84|$real/8821CEL0.DDF|343x471|--t-srs EPSG:4326"
  "generated 1201x1201|$work/g1201/G1201CEL0.DDF|1201x1201|"
  "generated 1201x1201 -> WGS 84|$work/g1201/G1201CEL0.DDF|1201x1201|--t-srs EPSG:4326"
  "generated 4000x4000|$work/g4000/G4000CEL0.DDF|4000x4000|"
  "generated 4000x4000 -> WGS 84|$work/g4000/G4000CEL0.DDF|4000x4000|--t-srs EPSG:4326"
)

# Seconds from time's "h:mm:ss" or "m:ss.ss".
seconds() {
  awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; printf "%.2f", s }' <<<"$1"
}

median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.2f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

printf '%-32s %10s %10s %10s %10s\n' "import" "cells" "wall s" "peak MiB" "output MiB"
for entry in "${cases[@]}"; do
  IFS='|' read -r name input cells extra <<<"$entry"
  if [ ! -f "$input" ]; then
    printf '%-32s %10s %10s\n' "$name" "$cells" "(missing)"
    continue
  fi
  walls=()
  peak=0
  for ((i = 0; i < runs; i++)); do
    # shellcheck disable=SC2086  # extra holds separate options
    if ! /usr/bin/time -v "$program" import "$input" "$work/out.tif" --overwrite --quiet $extra \
      >/dev/null 2>"$work/time.txt"; then
      echo "bench/import.sh: the import of $name failed:" >&2
      grep 'sdts-import: error' "$work/time.txt" >&2 || true
      exit 1
    fi
    wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt")
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
    walls+=("$(seconds "$wall")")
    ((rss > peak)) && peak=$rss
  done
  out_mib=$(awk -v b="$(stat -c %s "$work/out.tif")" 'BEGIN { printf "%.1f", b / 1048576 }')
  printf '%-32s %10s %10s %10.1f %10s\n' "$name" "$cells" \
    "$(printf '%s\n' "${walls[@]}" | median)" "$(awk -v k="$peak" 'BEGIN { print k / 1024 }')" \
    "$out_mib"
done
