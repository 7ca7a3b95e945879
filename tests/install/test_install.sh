#!/usr/bin/env bash
# The project as a user installs it: `cmake --install` into a temporary prefix, another
# program built against the installed header and importsdts.pc, the installed program run
# from the prefix alone; then the Debian package: its dependencies, its contents, and the
# program run from an unpacked copy (the package is never installed here).
#
#   test_install.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/sdts-install-test-XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# check_tree ROOT: the installed files under ROOT and what they must be.
check_tree() {
  local root=$1 lib
  lib=$(cd "$root" && ls -d lib*/libImportSDTS.so.1 | head -1)
  [ -n "$lib" ] || fail "$root: no libImportSDTS.so.1"
  lib=$root/$(dirname "$lib")
  for f in bin/sdts-import include/importsdts/ImportSDTSExports.h \
    include/importsdts/sio_Exception.h share/man/man1/sdts-import.1 \
    share/bash-completion/completions/sdts-import; do
    [ -f "$root/$f" ] || fail "$root/$f missing"
  done
  [ -f "$lib/pkgconfig/importsdts.pc" ] || fail "$lib/pkgconfig/importsdts.pc missing"
  [ -f "$lib/libImportSDTS.so.1.0.0" ] && [ -L "$lib/libImportSDTS.so.1" ] &&
    [ -L "$lib/libImportSDTS.so" ] || fail "$lib: libImportSDTS.so not installed with its version"
  readelf -d "$lib/libImportSDTS.so.1.0.0" | grep -q 'SONAME.*\[libImportSDTS\.so\.1\]' ||
    fail "libImportSDTS.so.1.0.0 has no soname libImportSDTS.so.1"
  # Every project library the program needs is found in the prefix, none in the build tree.
  local needed name path
  needed=$(env -i ldd "$root/bin/sdts-import")
  if grep -q 'not found' <<<"$needed"; then fail "$root/bin/sdts-import: $needed"; fi
  while read -r name _ path _; do
    [ -e "$build/lib/$name" ] || continue # not one of the project's
    [ "$(realpath "$path")" = "$(realpath "$lib/$name")" ] ||
      fail "$name taken from $path, not from $lib"
  done < <(grep '=>' <<<"$needed")
  # The host's GDAL half, loaded by the program only when it is needed, lies beside libZlHost
  # and finds it there.
  [ -f "$lib/libZlHostGdal.so.1" ] || fail "$lib/libZlHostGdal.so.1 missing"
  needed=$(env -i ldd "$lib/libZlHostGdal.so.1")
  if grep -q 'not found' <<<"$needed"; then fail "$lib/libZlHostGdal.so.1: $needed"; fi
  grep -q "=> $lib/libZlHost\.so\.1 " <<<"$needed" ||
    fail "libZlHostGdal.so.1 does not take libZlHost.so.1 from $lib: $needed"
}

# use_library ROOT: a program built against ROOT's importsdts.pc reads a transfer's header.
use_library() {
  local root=$1 pc
  pc=$(dirname "$(ls "$root"/lib*/pkgconfig/importsdts.pc "$root"/lib/*/pkgconfig/importsdts.pc \
    2>/dev/null | head -1)")
  # shellcheck disable=SC2046  # pkg-config's words
  c++ -std=c++17 -o "$work/use" "$source/tests/install/use.cpp" \
    $(PKG_CONFIG_PATH=$pc pkg-config --cflags --libs importsdts) ||
    fail "use.cpp does not build against $pc/importsdts.pc"
  local out
  out=$(LD_LIBRARY_PATH=$(dirname "$pc") "$work/use" "$work/demo/DEMOCEL0.DDF")
  [ "$out" = "60 x 40, zone 13, BI16, result 0" ] || fail "use: $out"
  # What the library throws reaches the caller as the installed sio_Exception.
  out=$(LD_LIBRARY_PATH=$(dirname "$pc") "$work/use" "$work/none/NONECEL0.DDF") || true
  [ "$out" = "sio_Exception 1" ] || fail "use on a missing transfer: $out"
}

# run_program ROOT: the installed program makes a transfer and imports it, plainly and into
# another system (which loads the host's GDAL half, from ROOT), run with a bare environment
# from another directory.
run_program() {
  local root=$1 trace half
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
  half=$(sed -n 's/.*calling init: \(.*\/libZlHostGdal\.so\.1\)$/\1/p' <<<"$trace" | head -1)
  [ -n "$half" ] && [[ "$(realpath "$half")" == "$(realpath "$root")"/* ]] ||
    fail "the GDAL half was not loaded from $root: $(grep -i zlhost <<<"$trace")"
}

# The man page tells every command and every option the program's help gives.
check_man_page() {
  local page=$1 program=$2 command option checked=0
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

echo "== cmake --install into a temporary prefix"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
check_tree "$prefix"
run_program "$prefix"
use_library "$prefix"
check_man_page "$prefix/share/man/man1/sdts-import.1" "$prefix/bin/sdts-import"

echo "== cpack -G DEB"
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null)
deb=$(ls "$work"/package/sdts-import_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for package in libgdal libarchive libdeflate libstdc++; do
  grep -q "$package" <<<"$depends" || fail "Depends lacks $package: $depends"
done
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/sdts-import ./usr/include/importsdts/ImportSDTSExports.h \
  ./usr/share/man/man1/sdts-import.1; do
  grep -q " $f\$" <<<"$contents" || fail "$deb lacks $f"
done
if grep -qE 'qgis|\.a$|test_|bench_' <<<"$contents"; then
  fail "$deb holds what it should not: $contents"
fi
dpkg-deb -x "$deb" "$work/unpacked"
check_tree "$work/unpacked/usr"
run_program "$work/unpacked/usr"
use_library "$work/unpacked/usr"
echo "installed and packaged: $(basename "$deb"), Depends: $depends"
