#!/usr/bin/env bash
# The host's COG writer against gdal_translate -of COG on the same cells: synthetic DEMs of
# 4000 x 4000 and 10812 x 10812 cells (raw Float32 .bil made by cog_from_raw), each on every
# core and on two cores (both programs pinned with taskset to the same cores; ours told the
# count with SDTS_IMPORT_THREADS, GDAL given NUM_THREADS=ALL_CPUS). Wall time and peak memory
# from /usr/bin/time -v; each time is the median of RUNS runs (default 3), memory the largest
# seen, ratio = GDAL's median / ours.
#
#   bench/cog.sh                       uses build/bin/cog_from_raw (built with the benchmarks)
#   RUNS=5 SIZES="4000" bench/cog.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
helper=${COG_FROM_RAW:-$root/build/bin/cog_from_raw}
runs=${RUNS:-3}
sizes=${SIZES:-"4000 10812"}
cores=$(nproc)

for tool in "$helper" /usr/bin/time gdal_translate taskset; do
  if ! command -v "$tool" >/dev/null; then
    echo "bench/cog.sh: $tool is missing (build the benchmarks; Debian: time, gdal-bin)" >&2
    exit 1
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/sdts-cog-XXXXXX")
trap 'rm -rf "$work"' EXIT

seconds() {
  awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; printf "%.3f", s }' <<<"$1"
}
median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# measure LOG COMMAND...: runs it under /usr/bin/time -v, appends "seconds kib" to LOG.
measure() {
  local log=$1
  shift
  /usr/bin/time -v "$@" 2>"$work/time.txt" >/dev/null
  local wall kib
  wall=$(seconds "$(awk -F': ' '/Elapsed \(wall clock\)/ { print $2 }' "$work/time.txt")")
  kib=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
  echo "$wall $kib" >>"$log"
}

printf '%-7s %-6s %9s %9s %12s %7s %9s %9s %9s %9s\n' size cores "ours s" "gdal s" "ours cells/s" ratio \
  "ours MiB" "gdal MiB" "ours out" "gdal out"
for size in $sizes; do
  "$helper" terrain "$size" "$size" "$work/grid.bil"
  for n in "$cores" 2; do
    list=0-$((n - 1))
    : >"$work/ours.log"
    : >"$work/gdal.log"
    for ((i = 0; i < runs; i++)); do
      measure "$work/gdal.log" taskset -c "$list" gdal_translate -q -of COG -co BLOCKSIZE=128 \
        -co COMPRESS=DEFLATE -co PREDICTOR=YES -co RESAMPLING=AVERAGE -co NUM_THREADS=ALL_CPUS \
        -ot Float32 -a_nodata -99999 "$work/grid.bil" "$work/gdal.tif"
      measure "$work/ours.log" env SDTS_IMPORT_THREADS="$n" taskset -c "$list" \
        "$helper" write "$work/grid.bil" "$size" "$size" "$work/ours.tif"
    done
    ours=$(awk '{ print $1 }' "$work/ours.log" | median)
    gdal=$(awk '{ print $1 }' "$work/gdal.log" | median)
    oursMem=$(awk '{ if ($2 > m) m = $2 } END { printf "%.0f", m / 1024 }' "$work/ours.log")
    gdalMem=$(awk '{ if ($2 > m) m = $2 } END { printf "%.0f", m / 1024 }' "$work/gdal.log")
    printf '%-7s %-6s %9s %9s %12.3g %7.2f %9s %9s %9.1f %9.1f\n' "$size" "$n" "$ours" "$gdal" \
      "$(awk -v s="$size" -v t="$ours" 'BEGIN { print s * s / t }')" \
      "$(awk -v a="$gdal" -v b="$ours" 'BEGIN { print a / b }')" "$oursMem" "$gdalMem" \
      "$(awk -v b="$(stat -c %s "$work/ours.tif")" 'BEGIN { print b / 1048576 }')" \
      "$(awk -v b="$(stat -c %s "$work/gdal.tif")" 'BEGIN { print b / 1048576 }')"
  done
  rm -f "$work/grid.bil" "$work/grid.hdr" "$work/ours.tif" "$work/gdal.tif"
done
