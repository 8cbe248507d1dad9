#!/usr/bin/env bash
# What a user of the installed programs meets: the staged install tree, the
# Debian packages (lintian, dpkg -i, the programs on PATH, the manual pages,
# dpkg -r leaving nothing; the library's, its development files' and the
# Python module's likewise), the pages' lint, the committed picture, and a
# picture rendered to PNG. Needs root (dpkg) and the package's build,
# build/package (cmake --workflow --preset package).
#   bash tests/install_checks.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build="$PWD/build/package"
[ -f "$build/CMakeCache.txt" ] || { echo "no $build: cmake --workflow --preset package" >&2; exit 1; }
scratch=$(mktemp -d)
installing=0
# Whatever ends the run, the machine is left as it was: no package, no
# scratch files. The normal path removes the package itself, to check that.
packages=(pointlists libpointlists1 libpointlists-dev python3-pointlists)
clean_up() {
  local package
  for package in python3-pointlists libpointlists-dev libpointlists1 pointlists; do
    if [ "$installing" -eq 1 ] && dpkg-query -W -f='${Status}' "$package" 2>/dev/null |
      grep -qv 'not-installed'; then
      dpkg --purge "$package" >/dev/null 2>&1 || echo "clean-up: could not remove $package" >&2
    fi
  done
  rm -rf "$scratch"
}
trap clean_up EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
fail() { echo "FAILED: $*" >&2; exit 1; }

# Runs program (a path, or a name on PATH) on an example input in a fresh
# directory; prints the result file. Exit status must be 0.
run_on_example() {  # program, example input, result name
  local dir
  dir=$(mktemp -d -p "$scratch")
  cp "$2" "$dir/"
  (cd "$dir" && "$1") || fail "$1 on $2: exit status $?"
  cat "$dir/$3"
}

examples=(
  "pelvane2 convexity/pelvane2 examples/pelvane2/input1.txt output1.txt"
  "tarvel hull/tarvel examples/tarvel/input2.txt output2.txt"
  "tarvelw hull/tarvelw examples/tarvelw/input.txt output.txt"
)

echo "-- staged install"
stage="$scratch/stage"
cmake --install "$build" --prefix "$stage" >/dev/null
for entry in "${examples[@]}"; do
  read -r name path input result <<<"$entry"
  [ "$(run_on_example "$stage/bin/$name" "$input" "$result")" = \
    "$(run_on_example "$build/$path" "$input" "$result")" ] ||
    fail "installed $name differs from the built one"
  echo "$name from $stage/bin: result as built"
done
for page in pelvane2 tarvel tarvelw pointplot; do
  [ -e "$stage/share/man/man1/$page.1.gz" ] || fail "no manual page $page.1.gz"
done
for doc in README.md LICENSE NEWS.md copyright changelog.gz examples/tarvel/hull.svg; do
  [ -f "$stage/share/doc/pointlists/$doc" ] || fail "no $doc in the documentation folder"
done
# The lintian overrides are the package's alone.
[ ! -e "$stage/share/lintian" ] || fail "a plain install has the package's lintian overrides"

echo "-- manual pages: mandoc -Tlint"
# In the pages' folder, so that their references to each other resolve.
lint=$(cd man && mandoc -Tlint ./*.1 2>&1) || true
[ -z "$lint" ] || fail "mandoc -Tlint: $lint"

echo "-- the committed picture is current"
bash examples/plot "$scratch/hull.svg" >/dev/null
cmp -s "$scratch/hull.svg" examples/tarvel/hull.svg ||
  fail "examples/tarvel/hull.svg is out of date: run bash examples/plot"
xmllint --noout examples/tarvel/hull.svg
rsvg-convert "$scratch/hull.svg" -o "$scratch/hull.png"
file "$scratch/hull.png" | grep -q 'PNG image data, 680 x 449' || fail "no 680x449 PNG"
echo "hull.svg renders: $(file -b "$scratch/hull.png")"

echo "-- Debian package"
rm -f "$build"/*.deb
cmake --build "$build" --target package >"$scratch/package.log" 2>&1 ||
  { cat "$scratch/package.log"; fail "building the package"; }
arch=$(dpkg --print-architecture)
version=$(dpkg-parsechangelog -l packaging/changelog -S Version)
for package in "${packages[@]}"; do
  [ -f "$build/${package}_${version}_$arch.deb" ] || fail "no package $package: $(ls "$build"/*.deb)"
done
deb=$build/pointlists_${version}_$arch.deb
dpkg-deb --info "$deb" | grep -E '^ (Package|Version|Depends|Recommends):'
contents=$(dpkg-deb --contents "$deb")
grep -q ' \./usr/share/lintian/overrides/pointlists$' <<<"$contents" ||
  fail "the package has no lintian overrides"
[ "$(dpkg-parsechangelog -l packaging/changelog -S Version)" = "$(dpkg-deb -f "$deb" Version)" ] ||
  fail "packaging/changelog does not start with the package's version"
# Errors and warnings fail; overridden tags are shown with their reasons.
# One run: lintian counts shown overrides towards --fail-on, so the verdict
# is read from the tags (overridden ones are O:, not E: or W:).
lintian_output=$(lintian --fail-on none --show-overrides "$build"/*.deb 2>&1) ||
  fail "lintian could not check the package: $lintian_output"
grep -v 'root privileges' <<<"$lintian_output" || true
! grep -q '^[EW]: ' <<<"$lintian_output" || fail "lintian: errors or warnings"
installing=1
dpkg -i "$deb" >/dev/null
package_files=$(dpkg -L pointlists)
for entry in "${examples[@]}"; do
  read -r name path input result <<<"$entry"
  [ "$(command -v "$name")" = "/usr/bin/$name" ] || fail "$name is not on PATH"
done
run_on_example pelvane2 examples/pelvane2/input1.txt output1.txt | tr -d '\r' | grep -qx yes ||
  fail "pelvane2 from PATH"
[ "$(run_on_example tarvel examples/tarvel/input2.txt output2.txt)" = \
  "$(run_on_example "$build/hull/tarvel" examples/tarvel/input2.txt output2.txt)" ] ||
  fail "tarvel from PATH"
[ "$(tarvelw --version)" = "tarvelw $(sed -n 's/^project(pointlists VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)" ] ||
  fail "tarvelw --version"
for page in pelvane2 tarvel tarvelw pointplot; do
  warnings=$(MANWIDTH=80 man --warnings -l "/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man $page: $warnings"
  MANWIDTH=80 man -l "/usr/share/man/man1/$page.1.gz" 2>/dev/null | grep -q '^EXIT STATUS' ||
    fail "man $page has no EXIT STATUS"
done
echo "installed: $(echo "$package_files" | grep -c '^/usr/bin/') programs on PATH, pages render"
dpkg -r pointlists >/dev/null
left=0
while read -r path; do
  if [ -e "$path" ] || [ -L "$path" ]; then
    # Directories shared with other packages stay, and must.
    [ -d "$path" ] && [ ! -L "$path" ] && dpkg -S "$path" >/dev/null 2>&1 && continue
    [ -d "$path" ] && [ ! -L "$path" ] && [ -n "$(ls -A "$path")" ] && continue
    echo "left behind: $path"
    left=1
  fi
done <<<"$package_files"
[ "$left" -eq 0 ] || fail "dpkg -r left files of the package"
status=$(dpkg-query -W -f='${Status}' pointlists 2>/dev/null || true)
case "$status" in *" installed") fail "pointlists still installed" ;; esac
echo "removed: nothing of the package left"

echo "-- the library's packages: libpointlists1, libpointlists-dev, python3-pointlists"
library_debs=()
for package in libpointlists1 libpointlists-dev python3-pointlists; do
  library_debs+=("$build/${package}_${version}_$arch.deb")
  echo "$package: $(dpkg-deb -f "$build/${package}_${version}_$arch.deb" Depends)"
done
# The module needs numpy alone; Dask only pointlists-batch on a cluster.
python_depends=$(dpkg-deb -f "$build/python3-pointlists_${version}_$arch.deb" Depends)
case "$python_depends" in *dask* | *distributed*) fail "python3-pointlists depends on Dask" ;; esac
apt_output=$(apt-get install -y -qq --no-install-recommends "${library_debs[@]}" 2>&1) ||
  fail "installing the library's packages: $apt_output"
library_files=$(dpkg -L libpointlists1 libpointlists-dev python3-pointlists)
# A C program built against the installed headers through pkg-config.
cat >"$scratch/consumer.c" <<'C'
#include <pointlists.h>
#include <stdio.h>
int main(void) {
  const double xy[] = {0, 0, 1, 1, 2, 0, 1, 0.5};
  int32_t hull[4];
  size_t count = 0;
  if (pointlists_convex_hull_interleaved(xy, 4, hull, &count) != 0) return 1;
  for (size_t i = 0; i < count; ++i) printf("%d ", hull[i]);
  printf("\n");
  return 0;
}
C
# shellcheck disable=SC2046 # pkg-config's words are flags
cc -o "$scratch/consumer" "$scratch/consumer.c" $(pkg-config --cflags --libs pointlists) ||
  fail "a C program against libpointlists-dev"
[ "$("$scratch/consumer")" = "0 2 1 " ] || fail "the C program's hull: $("$scratch/consumer")"
# The module from the system's own path, and the command on PATH.
[ "$(cd "$scratch" && env -u PYTHONPATH /usr/bin/python3 -c '
import numpy, pointlists
print(pointlists.__file__, pointlists.convex_hull(numpy.array([[0.0, 0], [1, 1], [2, 0], [1, 0.5]])))
')" = "/usr/lib/python3/dist-packages/pointlists/__init__.py [0 2 1]" ] ||
  fail "the installed module"
[ "$(command -v pointlists-batch)" = /usr/bin/pointlists-batch ] || fail "pointlists-batch is not on PATH"
mkdir -p "$scratch/runs/a" "$scratch/runs/b"
printf '3\n0 0\n1 0\n0 1\n' >"$scratch/runs/a/input2.txt"
printf 'x\n' >"$scratch/runs/b/input2.txt"
batch_status=0
(cd "$scratch" && env -u PYTHONPATH pointlists-batch --workers 1 tarvel runs/a runs/b) \
  >"$scratch/batch.out" 2>"$scratch/batch.err" || batch_status=$?
if [ "$batch_status" -ne 1 ] || [ ! -f "$scratch/runs/a/output2.txt" ] ||
  [ -e "$scratch/runs/b/output2.txt" ] ||
  ! grep -qx 'runs/b: Runtime error 106 at [0-9A-F]\{8\}' "$scratch/batch.err"; then
  fail "pointlists-batch installed: status $batch_status, $(cat "$scratch/batch.err")"
fi
warnings=$(MANWIDTH=80 man --warnings -l /usr/share/man/man1/pointlists-batch.1.gz 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man pointlists-batch: $warnings"
# The module's reference from its docstrings, which pointlists(3) names.
reference=/usr/share/doc/python3-pointlists/pointlists.html
if ! grep -q 'convex_hulls' "$reference" || [ ! -f /usr/share/doc/python3-pointlists/pointlists.batch.html ]; then
  fail "no Python reference in /usr/share/doc/python3-pointlists"
fi
if grep -q 'href="file:' "$reference"; then fail "$reference links the build tree"; fi
echo "installed: a C program linked through pkg-config, the module, pointlists-batch and its page"
dpkg -r python3-pointlists libpointlists-dev libpointlists1 >/dev/null
while read -r path; do
  if [ -e "$path" ] || [ -L "$path" ]; then
    [ -d "$path" ] && [ ! -L "$path" ] && dpkg -S "$path" >/dev/null 2>&1 && continue
    [ -d "$path" ] && [ ! -L "$path" ] && [ -n "$(ls -A "$path")" ] && continue
    fail "dpkg -r left $path"
  fi
done <<<"$library_files"
echo "removed: nothing of the library's packages left"
