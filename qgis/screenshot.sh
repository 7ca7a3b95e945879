#!/usr/bin/env bash
# Takes docs/qgis-import.png: QGIS under Xvfb with the plugin installed from build/sdts_import.zip
# into a private profile, the real quad imported by it and the Import dialog open.
#   qgis/screenshot.sh [OUT.png]      (needs QGIS: SDTS_WITH_QGIS=1 scripts/setup)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/docs/qgis-import.png}")
real=${SDTS_REAL_DATA_DIR:-$root/../shared/data/sdts/8821}
cmake --build "$root/build" --target qgis-plugin >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/sdts-screenshot-XXXXXX")
trap 'rm -rf "$work"' EXIT
plugins=$work/profiles/default/python/plugins
/usr/bin/python3 -c '
import sys
sys.path.insert(0, "/usr/share/qgis/python")
from pyplugin_installer.unzip import unzip  # what "Install from ZIP" runs
unzip(sys.argv[1], sys.argv[2])' "$root/build/sdts_import.zip" "$plugins"
mkdir -p "$work/profiles/default/QGIS"
cat >"$work/profiles/default/QGIS/QGIS3.ini" <<INI
[PythonPlugins]
sdts_import=true
[qgis]
checkVersion=false
showTips322=false
INI

# The picture shows the transfer and the GeoTIFF at a neutral place, not this machine's
# folders: a copy of the transfer in /tmp/quads, removed afterwards.
quads=/tmp/quads
if [ -e "$quads" ]; then
  echo "$quads exists; the screenshot needs it for itself" >&2
  exit 1
fi
trap 'rm -rf "$work" "$quads"' EXIT
mkdir -p "$quads"
cp -r "$(realpath "$real")" "$quads/8821"

mkdir -m 700 "$work/runtime"
XDG_RUNTIME_DIR=$work/runtime SDTS_SCREENSHOT="$out" SDTS_SCREENSHOT_INPUT="$quads/8821" \
  SDTS_SCREENSHOT_TIF="$quads/8821.tif" \
  xvfb-run -a -s "-screen 0 1600x900x24" \
  qgis --nologo --noversioncheck --profiles-path "$work" --profile default \
  --code "$root/qgis/screenshot.py" >"$work/qgis.log" 2>&1 || { cat "$work/qgis.log" >&2; exit 1; }
echo "$out"
