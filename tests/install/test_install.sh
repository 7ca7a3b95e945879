#!/usr/bin/env bash
# The project as a user installs it: `cmake --install` into a temporary prefix, the installed
# program run from the prefix alone and the library's example built against the installed
# header and importsdts.pc; then the two Debian packages: lintian on both (no error, every
# warning fixed or explained in packaging/lintian-overrides), their fields and contents, both
# unpacked into one scratch root (dpkg -x; nothing is installed on this machine), where the
# same checks run, and the QGIS plugin of the runtime package run by QGIS from there.
#
#   test_install.sh BUILD_DIR SOURCE_DIR PYTHON SONAME...
# SONAME: those of the project's shared libraries (SDTS_SHARED_LIBRARIES, packaging/Install.cmake).
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$2")
python=$3
shift 3
sonames=("$@")
((${#sonames[@]})) || { echo "usage: $0 BUILD_DIR SOURCE_DIR PYTHON SONAME..." >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/sdts-install-test-XXXXXX")
trap 'rm -rf "$work"' EXIT
libdir=lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)
example=share/doc/libimportsdts-dev/examples/read_transfer.cpp

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# check_needs FILE LIB: every library FILE needs is found, those of the project's in LIB
# (none in the build tree or elsewhere on the machine).
check_needs() {
  local file=$1 lib=$2 needed name path
  needed=$(env -i ldd "$file")
  if grep -q 'not found' <<<"$needed"; then fail "$file: $needed"; fi
  while read -r name _ path _; do
    [[ " ${sonames[*]} " == *" $name "* ]] || continue
    [ "$(realpath "$path")" = "$(realpath "$lib/$name")" ] ||
      fail "$file takes $name from $path, not from $lib"
  done < <(grep '=>' <<<"$needed")
}

# check_tree ROOT: the installed files under ROOT and what they must be.
check_tree() {
  local root=$1 lib=$1/$libdir soname f
  for f in bin/sdts-import include/importsdts/ImportSDTSExports.h \
    include/importsdts/sio_Exception.h share/man/man1/sdts-import.1.gz \
    share/bash-completion/completions/sdts-import "$libdir/pkgconfig/importsdts.pc" "$example" \
    share/qgis/python/plugins/sdts_import/metadata.txt; do
    [ -f "$root/$f" ] || fail "$root/$f missing"
  done
  for soname in "${sonames[@]}"; do
    [ -L "$lib/$soname" ] && [ -f "$(realpath "$lib/$soname")" ] &&
      [ "$(readlink "$lib/${soname%.so.*}.so")" = "$soname" ] ||
      fail "$lib: $soname not installed with its version and its link ${soname%.so.*}.so"
    readelf -d "$lib/$soname" | grep -qF "Library soname: [$soname]" ||
      fail "$lib/$soname has another soname"
    check_needs "$lib/$soname" "$lib"
  done
  check_needs "$root/bin/sdts-import" "$lib"
}

# run_program ROOT: the installed program makes a transfer and imports it, plainly and into
# another system (which loads the host's GDAL half), run with a bare environment from another
# directory; the second run loads every one of the project's libraries, each from ROOT.
run_program() {
  local root=$1 trace loaded soname
  mkdir -p "$work/run"
  rm -rf "$work/demo" "$work/run/demo.tif" "$work/run/demo-4326.tif"
  (cd "$work/run" && env -i PATH=/usr/bin:/bin "$root/bin/sdts-import" demo "$work/demo" \
    --size 60x40 >/dev/null) || fail "$root/bin/sdts-import demo"
  (cd "$work/run" && env -i PATH=/usr/bin:/bin "$root/bin/sdts-import" import "$work/demo" \
    demo.tif -q >/dev/null) || fail "$root/bin/sdts-import import"
  [ -s "$work/run/demo.tif" ] || fail "no demo.tif"
  trace=$(cd "$work/run" && env -i PATH=/usr/bin:/bin LD_DEBUG=libs "$root/bin/sdts-import" \
    import "$work/demo" demo-4326.tif --t-srs EPSG:4326 -q 2>&1 >/dev/null) ||
    fail "$root/bin/sdts-import import --t-srs: $(tail -3 <<<"$trace")"
  [ -s "$work/run/demo-4326.tif" ] || fail "no demo-4326.tif"
  loaded=$(sed -n 's/.*calling init: //p' <<<"$trace" | xargs -r realpath)
  for soname in "${sonames[@]}"; do
    grep -qxF "$(realpath "$root/$libdir/$soname")" <<<"$loaded" ||
      fail "$soname was not loaded from $root/$libdir: $(grep -F "${soname%.so.*}" <<<"$loaded")"
  done
}

# build_example ROOT PKG_CONFIG_ENV...: the library's installed example built with the flags
# importsdts.pc gives in that environment, then run on the demo transfer: the header as the
# program's info gives it, the middle row's cells as the program's import wrote them, and a
# missing transfer's sio_Exception.
build_example() {
  local root=$1 out expected
  shift
  # shellcheck disable=SC2046  # pkg-config's words
  c++ -std=c++17 -Wall -Wextra -Werror -o "$work/example" "$root/$example" \
    $(env "$@" pkg-config --cflags --libs importsdts) ||
    fail "$root/$example does not build with $* pkg-config --cflags --libs importsdts"
  out=$(LD_LIBRARY_PATH=$root/$libdir "$work/example" "$work/demo/DEMOCEL0.DDF")
  expected=$("$python" - "$work/run/demo.tif" <<'EOF'
import sys
from osgeo import gdal
grid = gdal.Open(sys.argv[1])
middle = grid.RasterYSize // 2
row = grid.GetRasterBand(1).ReadAsArray(0, middle, grid.RasterXSize, 1)[0]
heights = row[row != -99999]
print('row {}: {} void cells, heights {:g} to {:g}'.format(
    middle, len(row) - len(heights), heights.min(), heights.max()))
EOF
  )
  [ "$out" = "60 x 40 cells of 30 x 30, UTM zone 13, heights 1450 to 2649 METERS, BI16, result 0
$expected" ] || fail "example: $out (the import: $expected)"
  # What the library throws reaches the caller as the installed sio_Exception.
  out=$(LD_LIBRARY_PATH=$root/$libdir "$work/example" "$work/none/NONECEL0.DDF" 2>&1) &&
    fail "example on a missing transfer succeeded: $out"
  [ "$out" = "$work/none/NONECEL0.DDF: sio_Exception 1: Couldn't open file " ] ||
    fail "example on a missing transfer: $out"
}

# check_man_page PAGE PROGRAM: the man page tells every command and every option the
# program's help gives.
check_man_page() {
  local page=$work/man.1 program=$2 command option checked=0
  zcat "$1" >"$page"
  for command in $("$program" --help | sed -n '/^Subcommands:/,/^$/s/^  \([a-z]*\) .*/\1/p'); do
    grep -q "^\.SS \"sdts\\\\-import $command\"" "$page" || fail "man page: no section $command"
    for option in $("$program" "$command" --help | grep -oE -- '^ +(-[a-z],)?--[a-z-]+' |
      sed 's/.*--/--/'); do
      grep -qF -- "${option//-/\\-}" "$page" || fail "man page: no $option of $command"
      checked=$((checked + 1))
    done
  done
  ((checked > 20)) || fail "only $checked options looked for in the man page"
}

# README's example is the installed one, and README names every library the package holds.
grep -qxF '```cpp' "$source/README.md" || fail "README.md holds no C++ example"
cmp -s <(sed -n '/^```cpp$/,/^```$/p' "$source/README.md" | sed '1d;$d') \
  "$source/docs/examples/read_transfer.cpp" ||
  fail "README.md's C++ example is not docs/examples/read_transfer.cpp"
for soname in "${sonames[@]}"; do
  grep -qF "$soname" "$source/README.md" || fail "README.md does not name $soname"
done

echo "== cmake --install into a temporary prefix"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
check_tree "$prefix"
run_program "$prefix"
cmp -s "$prefix/$example" "$source/docs/examples/read_transfer.cpp" ||
  fail "$prefix/$example is not docs/examples/read_transfer.cpp"
out=$(PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig pkg-config --cflags --libs importsdts | xargs)
[ "$out" = "-I$prefix/include/importsdts -L$prefix/$libdir -lImportSDTS" ] ||
  fail "importsdts.pc under $prefix gives: $out"
build_example "$prefix" PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig"
check_man_page "$prefix/share/man/man1/sdts-import.1.gz" "$prefix/bin/sdts-import"

echo "== cpack: the packages, lintian"
(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null)
runtime=$(ls "$work"/package/sdts-import_*.deb)
development=$(ls "$work"/package/libimportsdts-dev_*.deb)
lintian --fail-on error,warning "$runtime" "$development" 2>/dev/null ||
  fail "lintian: $(lintian "$runtime" "$development" 2>&1)"

field() { dpkg-deb -f "$1" "$2"; }
depends=$(field "$runtime" Depends)
for package in libgdal libarchive libdeflate libstdc++; do
  grep -q "$package" <<<"$depends" || fail "Depends lacks $package: $depends"
done
[ "$(field "$runtime" Recommends)" = bash-completion ] ||
  fail "Recommends: $(field "$runtime" Recommends)"
version=$(field "$runtime" Version)
[ "$(field "$development" Depends)" = "sdts-import (= $version)" ] ||
  fail "libimportsdts-dev Depends: $(field "$development" Depends)"

# Each package holds its own share: the program and the libraries in one, what building
# against them needs in the other; neither anything of the build or the tests.
contents() { dpkg-deb -c "$1" | awk '{print $6}' | sed 's,^\./,,'; }
in_runtime=$(contents "$runtime")
in_development=$(contents "$development")
for soname in "${sonames[@]}"; do
  grep -qx "usr/$libdir/$soname" <<<"$in_runtime" || fail "sdts-import lacks $soname"
  grep -qx "usr/$libdir/${soname%.so.*}.so" <<<"$in_development" ||
    fail "libimportsdts-dev lacks ${soname%.so.*}.so"
done
if grep -E '^usr/include/|\.pc$|\.so$' <<<"$in_runtime"; then
  fail "sdts-import holds development files"
fi
if grep -E '^usr/bin/|\.so\.|^usr/share/(man|qgis|bash-completion)/' <<<"$in_development"; then
  fail "libimportsdts-dev holds runtime files"
fi
if grep -E '\.a$|test_|bench_|__pycache__|\.pyc$|plugins/sdts_import/(bin|lib)/' \
  <<<"$in_runtime
$in_development"; then
  fail "the packages hold what they should not"
fi

root=$work/root
dpkg-deb -x "$runtime" "$root"
dpkg-deb -x "$development" "$root"
check_tree "$root/usr"
run_program "$root/usr"
out=$(PKG_CONFIG_LIBDIR=$root/usr/$libdir/pkgconfig pkg-config --cflags --libs importsdts | xargs)
[ "$out" = "-I/usr/include/importsdts -lImportSDTS" ] ||
  fail "importsdts.pc of the package gives: $out"
build_example "$root/usr" PKG_CONFIG_SYSROOT_DIR="$root" \
  PKG_CONFIG_LIBDIR="$root/usr/$libdir/pkgconfig"
check_man_page "$root/usr/share/man/man1/sdts-import.1.gz" "$root/usr/bin/sdts-import"

# The QGIS plugin where the package puts it, running the package's program from PATH.
status=0
"$python" "$source/tests/qgis/test_plugin.py" --build-dir "$build" --installed "$root" \
  InstalledTest || status=$?
case $status in
  0) ;;
  77) echo "the packaged QGIS plugin was not run: QGIS is missing" ;;
  *) fail "the packaged QGIS plugin (test_plugin.py --installed $root InstalledTest)" ;;
esac
echo "installed and packaged: $(basename "$runtime") (Depends: $depends)," \
  "$(basename "$development")"
