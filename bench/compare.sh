#!/usr/bin/env bash
# Times sdts-import against GDAL's own tools making the same product from the same cells and
# prints one Markdown table: the median wall time of each side, their ratio (ours / GDAL's)
# beside its target, the peak memory and output size of each side and the core count. Targets
# are ratios, measured in one run on one machine; the absolute times only describe that machine.
#
#   bench/compare.sh [--only ROWS] [--cores N] [--quick] [--work DIR] [--fresh] [--build DIR]
#
#   --only ROWS   comma-separated rows (default: all): real, 1201, 4000, 10812, 20000,
#                 warp4000, batch27, batch83, batchwarp, mosaic, warpmosaic, warpreal, warp1201
#   --cores N     both sides on cores 0..N-1 only (taskset), e.g. 2 to stand for a 2-core
#                 machine; batches and mosaics are given -j N. On 2 cores every row's target
#                 is at most 0.45
#   --quick       fewer runs, for trying the script out (the medians are rougher)
#   --work DIR    where the grids and outputs go (default ${TMPDIR:-/tmp}/sdts-compare); the
#                 grids found complete there are reused
#   --fresh       make the grids again even when complete
#   --build DIR   the project's build directory (default build/): bin/sdts-import, bin/make_grids
#
# The inputs are made by bench/make_grids (built with the project) with the project's transfer
# writer: each grid as an SDTS transfer for sdts-import and, with the same cells, as a raw
# ENVI file (Float32, voids -99999, georeferenced) for GDAL's tools; the real transfer
# (SDTS_REAL_DATA_DIR, default ../shared/data/sdts/8821) is read by the project's reader for
# its raw file. GDAL never reads a transfer. Both sides are timed in alternating hyperfine
# rounds; each side's peak memory comes from one more run under /usr/bin/time -v. After the
# runs the two outputs are compared (size, georeferencing, system, no-data value, cells and
# overviews).
#
# Sub-rows: the 10812 and 20000 rows add our peak memory against its own target (160 MiB);
# the batchwarp row adds our batch on one core (taskset -c 0, -j 1) and its speed-up to the
# row's cores, against 8x when the run has 8 cores or more. The 10812 and 20000 rows are
# skipped, said so in the table, when the work directory has not the room for the grid (not
# yet made), its raw file and both outputs.
#
# Like for like: both sides write tiles of 128, DEFLATE with the floating-point predictor and
# AVERAGE overviews, at equal compression. GDAL's LEVEL is not libdeflate's (Debian's libtiff
# writes LEVEL=6, GDAL's default, as libdeflate level 7), so a small probe grid first finds the
# LEVEL at which GDAL's tiles are byte-identical to ours; when there is none, GDAL's side runs
# at its default. A row whose two outputs hold more than 0.5 % different amounts of tile data
# is not at equal bytes: it is marked in the table and the script exits with status 1.
# Installs what it lacks (hyperfine, gdal-bin, time, python3-gdal) with apt-get.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Only Debian's programs besides the project's own (no tool of the same name from elsewhere).
export PATH=/usr/sbin:/usr/bin:/sbin:/bin

usage() { sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "$0"; }
fail() {
  echo "bench/compare.sh: $*" >&2
  exit 1
}

all_rows=(real 1201 4000 10812 20000 warp4000 batch27 batch83 batchwarp mosaic warpmosaic warpreal
  warp1201)
only=""
cores=""
quick=0
work=${TMPDIR:-/tmp}/sdts-compare
fresh=0
build=$root/build
while (($#)); do
  case $1 in
    --only) only=${2:?--only needs ROWS}; shift 2 ;;
    --only=*) only=${1#*=}; shift ;;
    --cores) cores=${2:?--cores needs N}; shift 2 ;;
    --cores=*) cores=${1#*=}; shift ;;
    --quick) quick=1; shift ;;
    --work) work=${2:?--work needs DIR}; shift 2 ;;
    --work=*) work=${1#*=}; shift ;;
    --fresh) fresh=1; shift ;;
    --build) build=${2:?--build needs DIR}; shift 2 ;;
    --build=*) build=${1#*=}; shift ;;
    -h | --help) usage; exit 0 ;;
    *) echo "bench/compare.sh: unknown argument $1" >&2; usage >&2; exit 2 ;;
  esac
done

rows=("${all_rows[@]}")
if [ -n "$only" ]; then
  IFS=, read -r -a rows <<<"$only"
  for r in "${rows[@]}"; do
    [[ " ${all_rows[*]} " == *" $r "* ]] || fail "unknown row $r (rows: ${all_rows[*]})"
  done
fi
wanted() { [[ " ${rows[*]} " == *" $1 "* ]]; }

# The tools: Debian's packages, installed as scripts/setup installs the build's.
source "$root/scripts/setup"
install_packages hyperfine gdal-bin time python3-gdal python3-numpy util-linux
python=python3

program=$build/bin/sdts-import
generator=$build/bin/make_grids
if [ ! -x "$program" ] || [ ! -x "$generator" ]; then
  fail "no $program or $generator; build the project first (scripts/setup)"
fi
real=${SDTS_REAL_DATA_DIR:-$root/../shared/data/sdts/8821}

# Cores: all of them, or 0..N-1 through taskset for both sides. nproc and GDAL's ALL_CPUS
# both follow the affinity; when GDAL does not, it is given N threads instead.
machine_cores=$(nproc)
pin=()
if [ -n "$cores" ]; then
  if ! [[ $cores =~ ^[1-9][0-9]*$ ]] || ((cores > machine_cores)); then
    fail "--cores takes 1 to $machine_cores"
  fi
  pin=(taskset -c "0-$((cores - 1))")
else
  cores=$machine_cores
fi
seen=$("${pin[@]}" nproc)
[ "$seen" = "$cores" ] || fail "nproc sees $seen cores under ${pin[*]}, not $cores"
gdal_seen=$("${pin[@]}" "$python" -c 'from osgeo import gdal; print(gdal.GetNumCPUs())')
if [ "$gdal_seen" = "$cores" ]; then
  threads=ALL_CPUS
  threads_note="NUM_THREADS=ALL_CPUS, which GDAL resolves to $gdal_seen"
else
  threads=$cores
  threads_note="NUM_THREADS=$cores (GDAL's ALL_CPUS would be $gdal_seen)"
fi

mkdir -p "$work"
work=$(cd "$work" && pwd)
grids=$work/grids
out=$work/out
logs=$work/logs
mkdir -p "$grids" "$out" "$logs"

seconds_text() {
  awk -v s="$1" 'BEGIN { if (s == "-") print "-"; else if (s < 1) printf "%.0f ms", s * 1000;
    else if (s < 10) printf "%.2f s", s; else printf "%.1f s", s }'
}
ratio_text() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
bytes_text() {
  awk -v b="$1" 'BEGIN { u = "KiB"; v = b / 1024; if (v >= 1024) { u = "MiB"; v /= 1024 }
    if (v >= 1024) { u = "GiB"; v /= 1024 }
    printf (v < 10 ? "%.2f %s" : v < 100 ? "%.1f %s" : "%.0f %s"), v, u }'
}

# --- The grids ---------------------------------------------------------------------------
# A grid directory is complete when its stamp holds the generator call that made it.
grids_version=2
jobs_pids=()
jobs_names=()
# complete NAME ARGS...: whether NAME was made by make_grids ARGS and is kept (no --fresh).
complete() {
  local name=$1
  shift
  local stamp=$grids/$name/.complete
  ((!fresh)) && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "v$grids_version make_grids $*" ]
}
generate() {
  local name=$1
  shift
  complete "$name" "$@" && return
  rm -rf "${grids:?}/$name"
  echo "making $name: make_grids $*" >&2
  local want="v$grids_version make_grids $*"
  ("$generator" "$@" && echo "$want" >"$grids/$name/.complete") >"$logs/make-$name.txt" 2>&1 &
  jobs_pids+=($!)
  jobs_names+=("$name")
}
wanted real || wanted warpreal && generate real real "$real" "$grids/real"
wanted 1201 || wanted warp1201 && generate g1201 grid "$grids/g1201" G1201 1201x1201
wanted 4000 || wanted warp4000 && generate g4000 grid "$grids/g4000" G4000 4000x4000
# The large grids only where the disk holds them: the transfer (about 2 bytes a cell) and the
# raw file (4) when they are still to be made, and both outputs (each at most about the raw
# file's size, overviews included), beside the grids already being made.
declare -A no_room=()
making=0
room_for() {  # KEY NAME SIDE
  local key=$1 name=$2 side=$3
  local cells=$((side * side)) grid=0 need avail
  complete "$name" grid "$grids/$name" "G$side" "${side}x$side" || grid=$((cells * 6))
  need=$((grid + cells * 8))
  avail=$(df --output=avail -B1 "$work" | tail -1)
  # A grid made again frees its old files first.
  [ -d "$grids/$name" ] && ((grid)) && avail=$((avail + $(du -sb "$grids/$name" | cut -f1)))
  avail=$((avail - making))
  if ((need > avail)); then
    no_room[$key]="skipped: needs about $(bytes_text "$need") free in $work, has $(bytes_text "$((avail > 0 ? avail : 0))")"
    echo "bench/compare.sh: row $key ${no_room[$key]}" >&2
    return 1
  fi
  making=$((making + grid))
}
wanted 10812 && room_for 10812 g10812 10812 && generate g10812 grid "$grids/g10812" G10812 10812x10812
wanted 20000 && room_for 20000 g20000 20000 && generate g20000 grid "$grids/g20000" G20000 20000x20000
# 10 columns x 12 rows: the first ten rows are the 10 x 10 block of the mosaic.
wanted batch27 && generate quads27 quads "$grids/quads27" 10x12 360x470 NAS
wanted batch83 || wanted batchwarp || wanted mosaic || wanted warpmosaic &&
  generate quads83 quads "$grids/quads83" 10x12 360x470 NAX
# The grid on which GDAL's DEFLATE level is matched to ours.
generate probe grid "$grids/probe" PROBE 512x512
for i in "${!jobs_pids[@]}"; do
  wait "${jobs_pids[$i]}" || fail "making ${jobs_names[$i]} failed: $(tail -3 "$logs/make-${jobs_names[$i]}.txt")"
done

# --- Equal compression -------------------------------------------------------------------
# GDAL's DEFLATE LEVEL goes through libtiff, which maps it onto libdeflate's levels (Debian's
# libtiff 4.5 writes LEVEL 1-5 as libdeflate 1-5, 6-9 as 7-10, 10-12 as 10-12), so the LEVEL
# that writes our bytes is found rather than assumed: the probe grid is imported and written
# by gdal_translate at each LEVEL, and GDAL's side runs at the first LEVEL whose tiles are all
# byte-identical to ours; at its default (6) when there is none.
layout=(-of COG -ot Float32 -co BLOCKSIZE=128 -co COMPRESS=DEFLATE -co PREDICTOR=YES
  -co OVERVIEW_RESAMPLING=AVERAGE)
compare_outputs=$root/bench/compare_outputs.py
probe=$out/probe
rm -rf "$probe"
mkdir -p "$probe"
"${pin[@]}" "$program" import "$grids/probe/sdts/PROBECEL0.DDF" "$probe/ours.tif" --quiet \
  >/dev/null 2>"$logs/probe.txt" || fail "importing the probe grid failed: see $logs/probe.txt"
for level in {1..12}; do
  "${pin[@]}" gdal_translate -q "${layout[@]}" -a_nodata -99999 -co "LEVEL=$level" \
    "$grids/probe/raw/PROBE.bil" "$probe/gdal-$level.tif" 2>>"$logs/probe.txt" ||
    fail "gdal_translate of the probe grid failed: see $logs/probe.txt"
done
# The first LEVEL that writes our tiles (0 for none), our tile data, then GDAL's at each LEVEL.
read -r -a probed <<<"$("$python" "$compare_outputs" level "$probe/ours.tif" "$probe"/gdal-{1..12}.tif)"
if ((probed[0])); then
  gdal_level=${probed[0]}
  level_note="GDAL's side at -co LEVEL=$gdal_level, at which its tiles of a probe grid are byte-identical to ours"
else
  gdal_level=6
  # The LEVELs that write the least more and the most less than ours.
  above="" below=""
  for l in {1..12}; do
    if ((probed[l + 1] >= probed[1])); then
      above="LEVEL=$l ${probed[l + 1]}"
    elif [ -z "$below" ]; then
      below="LEVEL=$l ${probed[l + 1]}"
    fi
  done
  level_note="GDAL's side at its default, -co LEVEL=6: no LEVEL writes our tiles (tile data of a"
  level_note+=" probe grid: ours ${probed[1]} bytes, GDAL's at ${above:-no LEVEL more}, at ${below:-no LEVEL less})"
  echo "bench/compare.sh: $level_note; the compression is not like for like" >&2
fi
rm -rf "$probe"

# --- Measuring ---------------------------------------------------------------------------
q() { printf '%q ' "$@"; }
cog=(-q "${layout[@]}" -co "LEVEL=$gdal_level" -co "NUM_THREADS=$threads" -a_nodata -99999)
warp=(-q -multi -wo "NUM_THREADS=$threads" -r bilinear -t_srs EPSG:4326 -dstnodata -99999
  "${layout[@]}" -co "LEVEL=$gdal_level" -co "NUM_THREADS=$threads")
# A batch's processes each on one thread: xargs -P runs one a core, and threads in each on top
# of that made GDAL's batches slower (more time in the kernel), not faster.
cog_one=(-q "${layout[@]}" -co "LEVEL=$gdal_level" -a_nodata -99999)
warp_one=(-q -r bilinear -t_srs EPSG:4326 -dstnodata -99999 "${layout[@]}" -co "LEVEL=$gdal_level")

# Warm-up runs, rounds and runs per round of a row's size class.
runs_of() {
  case $quick:$1 in
    0:small) echo 3 5 4 ;;
    0:medium) echo 1 5 2 ;;
    0:large) echo 1 5 1 ;;
    1:small) echo 1 2 2 ;;
    1:medium) echo 0 2 1 ;;
    1:large) echo 0 1 1 ;;
  esac
}

# hyperfine rounds KEY CLASS NAME CMD PREPARE [NAME CMD PREPARE]: the commands take turns,
# round after round, first one then the other leading; the warm-up is in the first round.
time_rounds() {
  local key=$1 class=$2
  shift 2
  local warmup rounds per
  read -r warmup rounds per <<<"$(runs_of "$class")"
  local -a a=("$@") b=()
  (($# == 6)) && b=("${a[@]:3:3}") && a=("${a[@]:0:3}")
  rm -f "$logs/$key"-*.json
  local i
  for ((i = 1; i <= rounds; i++)); do
    local -a first=("${a[@]}") second=("${b[@]}")
    if ((${#b[@]} && i % 2 == 0)); then first=("${b[@]}") second=("${a[@]}"); fi
    local -a args=(--style basic --warmup "$((i == 1 ? warmup : 0))" --runs "$per"
      --export-json "$logs/$key-$i.json" --prepare "${first[2]}")
    ((${#second[@]})) && args+=(--prepare "${second[2]}")
    args+=(-n "${first[0]}" "${first[1]}")
    ((${#second[@]})) && args+=(-n "${second[0]}" "${second[1]}")
    hyperfine "${args[@]}" >>"$logs/$key.txt" 2>&1 || return 1
  done
}

# Medians of KEY's rounds: "OURS GDAL" in seconds ("-" for a side not timed).
medians() {
  "$python" - "$logs/$1"-*.json <<'EOF'
import json, statistics, sys
times = {}
for path in sys.argv[1:]:
    with open(path) as f:
        for result in json.load(f)["results"]:
            times.setdefault(result["command"], []).extend(result["times"])
print(" ".join(f"{statistics.median(times[n]):.6f}" if n in times else "-" for n in ("ours", "gdal")))
EOF
}

# Peak resident memory in MiB of one run of CMD after PREPARE (of the largest process for a
# command that starts several).
peak_mib() {
  local key=$1 prepare=$2 cmd=$3
  sh -c "$prepare"
  /usr/bin/time -v -o "$logs/$key-time.txt" sh -c "$cmd" >/dev/null 2>>"$logs/$key.txt" || return 1
  awk -F': ' '/Maximum resident set size/ { printf "%.0f", $2 / 1024 }' "$logs/$key-time.txt"
}

# Compares the outputs listed as "OURS GDAL" lines in a file: "OUR_BYTES GDAL_BYTES EQUAL TEXT",
# tab-separated, EQUAL 1 when their tile data are within 0.5 % of each other.
check_outputs() { "$python" "$compare_outputs" check "$1"; }

table=()
start_median=""
# Our median of the last row (empty when it failed).
row_ours=""
# Our peak memory on the 10812 and 20000 rows, in MiB.
memory_target=160

# A row's target, "≤ RATIO" or "-": its own, and on 2 cores at most 0.45.
target_of() {
  local own=$1
  if ((cores == 2)) && { [ "$own" = "-" ] ||
    awk -v t="${own#≤ }" 'BEGIN { exit !(t > 0.45) }'; }; then
    echo "≤ 0.45"
  else
    echo "$own"
  fi
}
# The rows that failed or whose outputs are not at equal bytes.
unequal=()

# row KEY WORK CELLS CLASS TARGET OURS_CMD OURS_PREPARE GDAL_CMD GDAL_PREPARE PAIRS_FILE
row() {
  local key=$1 label=$2 cells=$3 class=$4 target ours=$6 ours_prep=$7 gdal=$8 gdal_prep=$9
  local pairs=${10}
  target=$(target_of "$5")
  row_ours=""
  : >"$logs/$key.txt"
  local warmup rounds per
  read -r warmup rounds per <<<"$(runs_of "$class")"
  echo "== $key: $label, $((rounds * per)) runs each after $warmup warm-up" >&2
  if ! time_rounds "$key" "$class" ours "$ours" "$ours_prep" gdal "$gdal" "$gdal_prep"; then
    table+=("| $label | $cells | failed: see $logs/$key.txt | | | $target | | | | | | $cores | |")
    unequal+=("$key")
    return
  fi
  local m_ours m_gdal p_ours p_gdal ratio met b_ours=0 b_gdal=0 equal=0 check
  read -r m_ours m_gdal <<<"$(medians "$key")"
  p_ours=$(peak_mib "$key-ours" "$ours_prep" "$ours") || p_ours="failed"
  p_gdal=$(peak_mib "$key-gdal" "$gdal_prep" "$gdal") || p_gdal="failed"
  if ! IFS=$'\t' read -r b_ours b_gdal equal check < <(check_outputs "$pairs" 2>>"$logs/$key.txt") ||
    [ -z "$check" ]; then
    check="comparison failed: see $logs/$key.txt"
    equal=0
  fi
  ratio=$(ratio_text "$m_ours" "$m_gdal")
  met=""
  if [ "$target" != "-" ]; then
    met=$(awk -v r="$ratio" -v t="${target#≤ }" 'BEGIN { print (r <= t) ? "yes" : "no" }')
  fi
  if ((!equal)); then
    met="**unequal bytes**"
    unequal+=("$key")
  fi
  table+=("| $label | $cells | $(seconds_text "$m_ours") | $(seconds_text "$m_gdal") | $ratio | $target | $met | $p_ours | $p_gdal | $(bytes_text "$b_ours") | $(bytes_text "$b_gdal") | $cores | $check |")
  row_ours=$m_ours
  if [ "$key" = 10812 ] || [ "$key" = 20000 ]; then
    local memory_met=failed
    [[ $p_ours =~ ^[0-9]+$ ]] && memory_met=$( ((p_ours <= memory_target)) && echo yes || echo no)
    table+=("| ↳ our peak memory | | | | | ≤ $memory_target MiB | $memory_met | $p_ours | | | | $cores | |")
  fi
  if [ "$key" = real ] && [ -n "$start_median" ]; then
    local above
    above=$(awk -v a="$m_ours" -v s="$start_median" 'BEGIN { printf "%.6f", a - s }')
    table+=("| ↳ of which the process start (\`sdts-import --version\`) | | $(seconds_text "$start_median") | | $(ratio_text "$start_median" "$m_gdal") | | | $start_peak | | | | $cores | $(awk -v s="$start_median" -v a="$m_ours" 'BEGIN { printf "%.0f %% of ours", 100 * s / a }') |")
    table+=("| ↳ the real quad above the start | | $(seconds_text "$above") | $(seconds_text "$m_gdal") | $(ratio_text "$above" "$m_gdal") | | | | | | | $cores | |")
  fi
  rm -rf "${out:?}/$key"
}

# Writes a pairs file of OURS GDAL outputs, one line each.
pairs_file() {
  local file=$1
  shift
  printf '%s %s\n' "$@" >"$file"
}

one_grid_row() {  # KEY WORK CELLS CLASS TARGET INPUT_DIR RAW [--t-srs]
  local key=$1 label=$2 cells=$3 class=$4 target=$5 input=$6 raw=$7 reproject=${8:-}
  local d=$out/$key
  mkdir -p "$d"
  local ours gdal
  if [ -n "$reproject" ]; then
    ours=$(q "${pin[@]}" "$program" import "$input" "$d/ours.tif" --t-srs EPSG:4326 --overwrite --quiet)
    gdal=$(q "${pin[@]}" gdalwarp "${warp[@]}" "$raw" "$d/gdal.tif")
  else
    ours=$(q "${pin[@]}" "$program" import "$input" "$d/ours.tif" --overwrite --quiet)
    gdal=$(q "${pin[@]}" gdal_translate "${cog[@]}" "$raw" "$d/gdal.tif")
  fi
  pairs_file "$d/pairs.txt" "$d/ours.tif" "$d/gdal.tif"
  row "$key" "$label" "$cells" "$class" "$target" "$ours" "$(q rm -f "$d/ours.tif")" \
    "$gdal" "$(q rm -f "$d/gdal.tif")" "$d/pairs.txt"
}

# A batch of quads; reprojected, into EPSG:4326 (gdalwarp per quad on GDAL's side), with the
# speed-up of our batch from one core to the row's cores.
quads_row() {  # KEY WORK TARGET QUADS_DIR [reproject]
  local key=$1 label=$2 target=$3 quads=$4 reproject=${5:-}
  local d=$out/$key
  mkdir -p "$d"
  local list=() pairs=() raw name
  for raw in "$quads"/raw/Q*.bil; do
    name=$(basename "$raw" .bil)
    list+=("$raw" "$d/gdal/$name.tif")
    pairs+=("$d/ours/$name.tif" "$d/gdal/$name.tif")
  done
  printf '%s\n' "${list[@]}" >"$d/translate.txt"
  pairs_file "$d/pairs.txt" "${pairs[@]}"
  local batch=("$program" batch "$quads/sdts" --out "$d/ours") tool=(gdal_translate "${cog_one[@]}")
  if [ -n "$reproject" ]; then
    batch+=(--t-srs EPSG:4326)
    tool=(gdalwarp "${warp_one[@]}")
  fi
  local ours gdal ours_prep
  ours=$(q "${pin[@]}" "${batch[@]}" -j "$cores" --overwrite --quiet)
  ours_prep="$(q rm -rf "$d/ours") && $(q mkdir -p "$d/ours")"
  gdal=$(q "${pin[@]}" xargs -a "$d/translate.txt" -d '\n' -P "$cores" -n 2 "${tool[@]}")
  row "$key" "$label" "$((${#list[@]} / 2)) quads of 360 x 470" medium "$target" \
    "$ours" "$ours_prep" "$gdal" "$(q rm -rf "$d/gdal") && $(q mkdir -p "$d/gdal")" "$d/pairs.txt"
  [ -n "$reproject" ] || return 0
  # The speed-up from one core: the same batch at -j 1 on core 0 alone, in rounds of its own.
  local sub="↳ our batch on 1 core (\`taskset -c 0\`, \`-j 1\`)"
  if ((cores < 8)); then
    table+=("| $sub | | not measured: the speed-up is checked on 8 cores or more, this run has $cores | | | | | | | | | | |")
    return
  fi
  if [ -z "$row_ours" ]; then
    table+=("| $sub | | not measured: the row failed | | | | | | | | | | |")
    return
  fi
  local one
  one=$(q taskset -c 0 "${batch[@]}" -j 1 --overwrite --quiet)
  # Not KEY-...: the row's medians are those of KEY-*.json.
  local one_key=${key}_one
  : >"$logs/$one_key.txt"
  echo "== $one_key: our batch on one core" >&2
  if ! time_rounds "$one_key" large ours "$one" "$ours_prep"; then
    table+=("| $sub | | failed: see $logs/$one_key.txt | | | ≥ 8× | | | | | | 1 | |")
    rm -rf "${out:?}/$key"
    return
  fi
  local m_one speedup
  read -r m_one _ <<<"$(medians "$one_key")"
  speedup=$(awk -v a="$m_one" -v b="$row_ours" 'BEGIN { printf "%.1f", a / b }')
  table+=("| $sub | | $(seconds_text "$m_one") | | $speedup× | ≥ 8× | $(awk -v s="$speedup" 'BEGIN { print (s >= 8) ? "yes" : "no" }') | | | | | 1 | speed-up from 1 core to $cores: our $(seconds_text "$m_one") against $(seconds_text "$row_ours") (the row above) |")
  rm -rf "${out:?}/$key"
}

# The first ten rows of 10 x 10 NAD83 quads into one grid: a VRT of their raw files then
# gdal_translate on GDAL's side; reprojected, gdalwarp of the raw files onto our mosaic's grid
# (which one run of ours tells first), each quad resampled into it as ours are.
mosaic_row() {  # KEY [reproject]
  local key=$1 reproject=${2:-}
  local quads=$grids/quads83 d=$out/$key
  mkdir -p "$d"
  local inputs=() raws=() raw
  for raw in "$quads"/raw/Q0[0-9]*.bil; do
    raws+=("$raw")
    inputs+=("$quads/sdts/$(basename "$raw" .bil)")
  done
  printf '%s\n' "${raws[@]}" >"$d/raw.txt"
  pairs_file "$d/pairs.txt" "$d/ours.tif" "$d/gdal.tif"
  local ours=("${pin[@]}" "$program" mosaic "${inputs[@]}" --out "$d/ours.tif" -j "$cores" --quiet)
  if [ -z "$reproject" ]; then
    local gdal
    gdal="$(q "${pin[@]}" sh -c "$(q gdalbuildvrt -q -srcnodata -99999 -input_file_list "$d/raw.txt" "$d/gdal.vrt") && $(q gdal_translate "${cog[@]}" "$d/gdal.vrt" "$d/gdal.tif")")"
    row "$key" "10 x 10 mosaic of quads (NAD83)" "3600 x 4700" medium "≤ 0.50" "$(q "${ours[@]}")" \
      "$(q rm -f "$d/ours.tif")" "$gdal" "$(q rm -f "$d/gdal.tif" "$d/gdal.vrt")" "$d/pairs.txt"
    return
  fi
  local label="10 x 10 mosaic of quads into EPSG:4326" grid
  ours+=(--t-srs EPSG:4326)
  : >"$logs/$key.txt"
  rm -f "$d/ours.tif"
  if ! "${ours[@]}" >/dev/null 2>>"$logs/$key.txt" || ! grid=$("$python" - "$d/ours.tif" <<'EOF'
import sys
from osgeo import gdal
ds = gdal.Open(sys.argv[1])
x, dx, _, y, _, dy = ds.GetGeoTransform()
w, h = ds.RasterXSize, ds.RasterYSize
print(repr(x), repr(y + h * dy), repr(x + w * dx), repr(y), w, h)
EOF
  ); then
    table+=("| $label | | failed: see $logs/$key.txt | | | $(target_of "≤ 0.30") | | | | | | $cores | |")
    unequal+=("$key")
    return
  fi
  local te
  read -r -a te <<<"$grid"
  row "$key" "$label" "3600 x 4700 to ${te[4]} x ${te[5]}" medium "≤ 0.30" "$(q "${ours[@]}")" \
    "$(q rm -f "$d/ours.tif")" \
    "$(q "${pin[@]}" gdalwarp "${warp[@]}" -te "${te[@]:0:4}" -ts "${te[@]:4:2}" "${raws[@]}" "$d/gdal.tif")" \
    "$(q rm -f "$d/gdal.tif")" "$d/pairs.txt"
}

# Only for the rows of the real quad (its grid is not made for the others).
real_module="" real_raw=""
if wanted real || wanted warpreal; then
  real_module=$(find "$real" -maxdepth 1 -iname '*cel0.ddf' | head -1)
  real_raw=$(find "$grids/real" -maxdepth 1 -name '*.bil' | head -1)
fi

if wanted real; then
  # The bare process start, to tell how much of the real quad's time it takes.
  : >"$logs/start.txt"
  echo "== start: sdts-import --version" >&2
  read -r warmup rounds per <<<"$(runs_of small)"
  if hyperfine --style basic --warmup "$warmup" --runs "$((rounds * per))" \
    --export-json "$logs/start-1.json" -n ours "$(q "${pin[@]}" "$program" --version)" \
    >>"$logs/start.txt" 2>&1; then
    read -r start_median _ <<<"$(medians start)"
    start_peak=$(peak_mib start-ours true "$(q "${pin[@]}" "$program" --version)") || start_peak=""
  fi
  one_grid_row real "real quad 8821 (NAD27)" "343 x 471" small "≤ 0.35" "$real_module" "$real_raw"
fi
wanted 1201 && one_grid_row 1201 "demo terrain" "1201 x 1201" small "-" \
  "$grids/g1201/sdts/G1201CEL0.DDF" "$grids/g1201/raw/G1201.bil"
wanted 4000 && one_grid_row 4000 "demo terrain" "4000 x 4000" medium "≤ 0.30" \
  "$grids/g4000/sdts/G4000CEL0.DDF" "$grids/g4000/raw/G4000.bil"
# large_row KEY SIDE TARGET: a demo-terrain grid of SIDE x SIDE, unless the disk has no room.
large_row() {
  local key=$1 side=$2 target=$3
  if [ -n "${no_room[$key]:-}" ]; then
    table+=("| demo terrain | $side x $side | ${no_room[$key]} | | | $(target_of "$target") | | | | | | $cores | |")
    return
  fi
  one_grid_row "$key" "demo terrain" "$side x $side" large "$target" \
    "$grids/g$side/sdts/G${side}CEL0.DDF" "$grids/g$side/raw/G$side.bil"
}
wanted 10812 && large_row 10812 10812 "≤ 0.25"
wanted 20000 && large_row 20000 20000 "≤ 0.20"
wanted warp4000 && one_grid_row warp4000 "demo terrain into EPSG:4326" "4000 x 4000" medium \
  "≤ 0.30" "$grids/g4000/sdts/G4000CEL0.DDF" "$grids/g4000/raw/G4000.bil" reproject
wanted batch27 && quads_row batch27 "batch of quads (NAD27)" "≤ 0.12" "$grids/quads27"
wanted batch83 && quads_row batch83 "batch of quads (NAD83)" "≤ 0.12" "$grids/quads83"
wanted batchwarp && quads_row batchwarp "batch of quads (NAD83) into EPSG:4326" "≤ 0.25" \
  "$grids/quads83" reproject
wanted mosaic && mosaic_row mosaic
wanted warpmosaic && mosaic_row warpmosaic reproject
wanted warpreal && one_grid_row warpreal "real quad 8821 into EPSG:4326" "343 x 471" small "-" \
  "$real_module" "$real_raw" reproject
wanted warp1201 && one_grid_row warp1201 "demo terrain into EPSG:4326" "1201 x 1201" small "-" \
  "$grids/g1201/sdts/G1201CEL0.DDF" "$grids/g1201/raw/G1201.bil" reproject

# --- The table ---------------------------------------------------------------------------
cpu=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
echo
echo "$("$program" --version), $(gdalinfo --version | cut -d, -f1), $(hyperfine --version);" \
  "$machine_cores cores ($cpu), run on $cores$( ((${#pin[@]})) && echo " (${pin[*]})");" \
  "$( ((quick)) && echo "quick run, ")medians of alternating runs."
echo
echo "| work | cells | ours | GDAL's | ours / GDAL's | target | met | our peak MiB | GDAL's peak MiB | our output | GDAL's output | cores | outputs compared (tile data: ours against GDAL's) |"
echo "|---|---|---:|---:|---:|---|---|---:|---:|---:|---:|---:|---|"
printf '%s\n' "${table[@]}"
echo
echo "GDAL's side: \`gdal_translate ${cog[*]} IN.bil OUT.tif\` per grid; for a batch the same" \
  "on one thread (no NUM_THREADS) through \`xargs -P $cores\`, one process a quad; the reprojection" \
  "\`gdalwarp ${warp[*]} IN.bil OUT.tif\`, for a reprojected batch the same on one thread (no" \
  "\`-multi\`, no NUM_THREADS) through \`xargs -P $cores\`; the mosaic" \
  "\`gdalbuildvrt -srcnodata -99999\` then \`gdal_translate\`; for the reprojected mosaic" \
  "\`gdalwarp\` as above of the 100 raw files with \`-te\` and \`-ts\` of our mosaic's grid." \
  "$level_note. $threads_note. The real quad's two sub-rows split our time" \
  "into the bare process start and the rest, each divided by GDAL's time. The large grids'" \
  "sub-rows hold our peak memory against its target; the reprojected batch's, our same batch" \
  "at \`-j 1\` on one core and its speed-up to the row's $cores cores (checked from 8 cores)." \
  "$( ((cores == 2)) && echo "On 2 cores every row's target is at most 0.45. ")A batch's GDAL peak" \
  "is that of its largest single process, ours that of the one program running all the" \
  "imports. The outputs' sizes are those of the files; equal bytes means tile data (every" \
  "level's compressed tiles, without the metadata, of which ours carry more) within 0.5 %."
if ((${#unequal[@]})); then
  echo >&2
  echo "bench/compare.sh: NOT LIKE FOR LIKE: ${unequal[*]}: the outputs are not at equal bytes" \
    "(tile data more than 0.5 % apart), or the row failed; those ratios do not count." \
    "$level_note." >&2
  exit 1
fi
