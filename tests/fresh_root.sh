#!/usr/bin/env bash
# A newcomer's Debian 12: a minimal root file system made from this
# machine's own apt sources, the commit cloned into it, and there the
# README's install lines and commands, each taken from the README's text
# so that the README cannot drift from what works, and nothing else done
# for them (not even apt-get update): the two first commands, the Debian
# packages installed, their manual page, the many-inputs recipe on the
# installed tarvel, their removal, the web workflow on Debian's own
# nodejs and a headless screenshot of the page. Every line and command
# must succeed. Mounts live in a namespace of their own; the root is
# removed on any exit.
#   bash tests/fresh_root.sh   (as root, with mmdebstrap; about 2 GB free)
set -euo pipefail
tree=$(cd "$(dirname "$0")/.." && pwd)
sources=/etc/apt/sources.list.d/debian.sources
fail() { echo "FAILED: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "run as root: it makes a root file system and mounts into it"
[ -r "$sources" ] || fail "no $sources to take the mirror from"
commit=$(git -C "$tree" rev-parse HEAD)
# The README of the commit that is cloned, not of the working tree.
readme=$(mktemp)
trap 'rm -f "$readme"' EXIT
git -C "$tree" show "$commit:README.md" >"$readme"

# The install line of the README's requirements whose comment is $1,
# its continued lines joined, the comment dropped.
requirement_line() {
  awk -v want="$1" '
    /^Requirements \(Debian 12\)/ { inside = 1; next }
    inside && /^[^ ]/ && seen { exit }
    inside && /^    / {
      seen = 1; line = line substr($0, 5)
      if (line ~ /\\$/) { sub(/\\$/, "", line); next }
      comment = line; sub(/^[^#]*# */, "", comment); sub(/ *#.*$/, "", line)
      if (comment == want) { gsub(/  +/, " ", line); print line }
      line = "" }' "$readme"
}
# Code block $2 (from 1) of the README section headed $1, comments dropped.
section_block() {
  awk -v heading="$1" -v want="$2" '
    $0 == heading { inside = 1; next }
    inside && /^#/ { exit }
    inside && /^    / { if (!in_block) { block++; in_block = 1 }
                        if (block == want) { line = substr($0, 5); sub(/ *#.*$/, "", line); print line }
                        next }
    inside { in_block = 0 }' "$readme"
}
# The first command in `backquotes` of the README that starts with $1.
quoted_command() { grep -o "\`$1[^\`]*\`" "$readme" | head -n 1 | tr -d '`'; }

# The README's first code block: the two first-screen commands.
first_screen=$(awk '/^    / { line = substr($0, 5); sub(/ *#.*$/, "", line); print line; seen = 1; next }
                    seen { exit }' "$readme")
package_build=$(quoted_command 'cmake --workflow --preset package')
# The Installing section's line that holds $1.
installing_line() { section_block '### Installing' 1 | grep -F -e "$1" | head -n 1 | sed 's/ *$//'; }
package_install=$(installing_line 'apt-get install ./build/package/*.deb')
package_install_alone=$(installing_line 'apt-get install --no-install-recommends ./build/package/pointlists_')
package_removal=$(installing_line 'apt-get remove pointlists')
library_removal=$(installing_line 'apt-get remove libpointlists1')
web_workflow=$(section_block '### In a browser' 1 | sed -n 1p)
web_server=$(section_block '### In a browser' 1 | sed -n 2p)
web_screenshot=$(section_block '### In a browser' 1 | sed -n 3p)
# The many-inputs recipe's pass and check, and the inputs it offers to try.
recipe_pass=$(section_block '### Many inputs' 1)
recipe_check=$(section_block '### Many inputs' 2)
recipe_inputs=$(section_block '### Many inputs' 3)
for part in "$recipe_pass" "$recipe_check" "$recipe_inputs" "$web_server" "$web_screenshot" \
  "$package_install" "$package_install_alone" "$package_removal" "$library_removal"; do
  [ -n "$part" ] || fail "a README command went missing (the packages', the many-inputs recipe's or the page's)"
done
# In the order a newcomer might take them, each line installed just
# before what needs it, so that a line lacking a package fails its step:
# the package before the test libraries, the web build last.
steps=(
  "requirement_line:a new machine's package lists"
  "requirement_line:bash examples/run"
  "command:$(sed -n 1p <<<"$first_screen")"
  "requirement_line:the Debian packages"
  "command:$package_build"
  # Without its recommends, then with them: SDL2 comes only the second time.
  "command:$package_install_alone"
  "command:tarvel --version && if dpkg -s libsdl2-2.0-0 >/dev/null 2>&1; then exit 1; fi"
  "command:$package_removal"
  "requirement_line:man -l man/tarvel.1"
  "command:man -l man/tarvel.1 | grep 'EXIT STATUS' >/dev/null"
  # Before emscripten: the configure names the missing package.
  "command:if cmake --preset web >web.log 2>&1; then exit 1; fi; grep 'apt-get install emscripten' web.log"
  "requirement_line:the test workflow"
  "command:$(sed -n 2p <<<"$first_screen")"
  # All four packages, after the test line has brought Dask without what
  # it recommends; the programs' package brings SDL2.
  "command:$package_install"
  "command:dpkg -s libsdl2-2.0-0 python3-pointlists >/dev/null"
  "command:man tarvel | grep 'EXIT STATUS' >/dev/null"
  "command:cd / && /usr/bin/python3 -c 'import pointlists; print(pointlists.__file__)' | grep -qx /usr/lib/python3/dist-packages/pointlists/__init__.py"
  # The recipe on the inputs it offers, with the installed tarvel.
  "command:cd \"\$(mktemp -d)\" && $recipe_inputs
$recipe_pass
[ -z \"\$($recipe_check)\" ] && [ \"\$(find runs -name output2.txt | wc -l)\" -eq 100 ]"
  "command:$package_removal"
  "command:$library_removal"
  "command:if command -v tarvel || dpkg -s libpointlists1 >/dev/null 2>&1 || dpkg -s python3-pointlists >/dev/null 2>&1; then exit 1; fi"
  "requirement_line:optional: the box test"
  "command:ctest --preset default -R '^MessageBox\\.' | tee box.log; if grep -q Skipped box.log; then exit 1; fi"
  "requirement_line:optional: the benchmarks"
  "command:cmake --preset default >/dev/null && cmake --build --preset default --target pointlists_benchmarks"
  "requirement_line:the web build"
  "requirement_line:the page test"
  "command:node --version | grep '^v18\\.'"
  "command:$web_workflow"
  # The page served on loopback and shot headless, as root does it. The
  # root shares this machine's network, whose port 8000 may be taken: the
  # README's port becomes a free one, and the server must be this one.
  "command:port=\$(python3 -c 'import socket; s = socket.socket(); s.bind((\"127.0.0.1\", 0)); print(s.getsockname()[1])')
${web_server//8000/\$port} >server.log 2>&1 & server=\$!
for _ in \$(seq 50); do python3 -c \"import urllib.request; urllib.request.urlopen('http://127.0.0.1:\$port/')\" 2>/dev/null && break; sleep 0.2; done
kill -0 \$server || { cat server.log; exit 1; }
${web_screenshot//8000/\$port}; status=\$?; kill \$server; [ \$status -eq 0 ] && [ -s page.png ]"
)
# Each step's command, empty when the README no longer has it.
script=""
for step in "${steps[@]}"; do
  kind=${step%%:*} text=${step#*:}
  if [ "$kind" = requirement_line ]; then
    command=$(requirement_line "$text")
    [ -n "$command" ] || fail "no install line for \"$text\" in the README's requirements"
  else
    command=$text
    [ -n "$command" ] || fail "a README command went missing (see the steps in $0)"
  fi
  script+="step $(printf '%q' "$command")"$'\n'
done

# Runs one command in the root; its output goes to a log, shown in full
# when it fails and by its last lines (a test summary) when it succeeds.
step() {
  echo "== $(date +%T) $1"
  if ! bash -euo pipefail -c "$1" >/tmp/step.log 2>&1; then
    tail -n 80 /tmp/step.log
    echo "FAILED in the fresh root: $1"
    exit 1
  fi
  # The skipped tests by their reasons, not the list of their names.
  grep -E '^([0-9]+% tests passed|Skipped tests and why|  by design|  [A-Z][A-Za-z0-9_./]*: )' \
    /tmp/step.log || true
}

fresh=$(mktemp -d /var/tmp/fresh-root.XXXXXX)
# The mounts vanish with the namespace; a directory is removed only on
# its own file system, so nothing mounted is ever followed.
trap 'rm -rf --one-file-system "$fresh" "$readme"' EXIT
trap 'exit 1' INT TERM HUP
start=$(date +%s)
echo "== $(date +%T) mmdebstrap --variant=apt bookworm (the machine's own sources)"
# A root thrown away after the run needs no dpkg syncs, the most of its
# install time on a busy disk.
mmdebstrap --quiet --variant=apt --dpkgopt=force-unsafe-io bookworm "$fresh" "$sources"
echo 'APT::Get::Assume-Yes "true";' >"$fresh/etc/apt/apt.conf.d/90assume-yes"
git clone --quiet --no-hardlinks "$tree" "$fresh/root/pointlists"
git -C "$fresh/root/pointlists" checkout --quiet "$commit"

status=0
# shellcheck disable=SC2016 # expanded by the inner shell
unshare -m --propagation private bash -euo pipefail -c '
  fresh=$1 script=$2 step_function=$3
  mount -t proc proc "$fresh/proc"
  mount --rbind /sys "$fresh/sys"
  mount --bind /dev "$fresh/dev"
  mount --bind /dev/pts "$fresh/dev/pts"
  # Whatever the run leaves behind (a browser, an X server) ends with it.
  leftovers() {
    for process in /proc/[0-9]*; do
      [ "$(readlink "$process/root" 2>/dev/null)" = "$fresh" ] && echo "${process#/proc/}"
    done
  }
  trap '\''kill $(leftovers) 2>/dev/null || true
    umount -R "$fresh/dev/pts" "$fresh/dev" "$fresh/sys" "$fresh/proc"'\'' EXIT
  chroot "$fresh" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive bash -euo pipefail -c "$step_function
      cd /root/pointlists
      $script"' sh "$fresh" "$script" "$(declare -f step)" || status=$?
echo "== fresh root: $(($(date +%s) - start)) s, exit status $status"
[ "$status" -eq 0 ] || fail "a README line or command failed in the fresh root (above)"
