#!/usr/bin/env bash
# Many inputs: the programs read and write fixed names in the current
# directory, so each input gets a directory of its own and one run each.
# Runs the README's recipe, its two commands taken as written from its
# "Many inputs" section, with tarvel over DIRS directories (default 4000)
# on all cores, and times that pass. Then breaks three directories that
# have a result and runs it again. Fails unless, after each pass, exactly
# the directories whose run succeeded have a result, the recipe's check
# lists exactly the others, each failure is reported with its directory,
# and xargs exits with 0, then 123.
#   bash bench/many_inputs.sh [DIRS] [BINDIR]   (BINDIR: where tarvel is)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dirs=${1:-4000}
bindir=$(realpath "${2:-$root/build/default/hull}")
[ -x "$bindir/tarvel" ] || { echo "no tarvel in $bindir: build first" >&2; exit 1; }
[ "$dirs" -ge 3 ] || { echo "DIRS must be 3 or more" >&2; exit 1; }
fail() { echo "FAILED: $*" >&2; exit 1; }

# Code block N (from 1) of the README's Many inputs section, unindented.
recipe_block() {
  awk -v want="$1" '
    /^### Many inputs$/ { inside = 1; next }
    inside && /^#/ { exit }
    inside && /^    / { if (!in_block) { block++; in_block = 1 }
                        if (block == want) print substr($0, 5); next }
    inside { in_block = 0 }' "$root/README.md"
}
pass=$(recipe_block 1)
check=$(recipe_block 2)
[ -n "$pass" ] && [ -n "$check" ] || fail "no recipe in the README's Many inputs section"
# tarvel's manual shows the same recipe: its two displays after the
# sentence on fixed names, unescaped.
manual_block() {
  awk -v want="$1" '
    /^Since the file names are fixed/ { inside = 1 }
    inside && /^\.Bd -literal/ { block++; in_block = 1; next }
    inside && /^\.Ed/ { in_block = 0; if (block == want) exit; next }
    in_block && block == want { gsub(/\\e/, "\\"); print }' "$root/man/tarvel.1"
}
[ "$(manual_block 1)" = "$pass" ] && [ "$(manual_block 2)" = "$check" ] ||
  fail "man/tarvel.1's many-inputs recipe is not the README's: $(diff <(manual_block 1) <(echo "$pass"))"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# 60 points per input, from a fixed seed so every pass sees the same files.
bash "$root/bench/make_scattered_runs.sh" "$work/runs" "$dirs"

# Runs the recipe's pass where runs/ lies, in the user's sh; leaves its
# exit status in pass_status, its output in pass.out and pass.err.
run_pass() {
  pass_status=0
  (cd "$work" && PATH="$bindir:$PATH" sh -c "$pass") >"$work/pass.out" 2>"$work/pass.err" ||
    pass_status=$?
}
listed() { (cd "$work" && sh -c "$check"); }
results() { (cd "$work" && find runs -name output2.txt -exec md5sum {} + | sort -k 2); }

cores=$(nproc)
start=$(date +%s.%N)
run_pass
end=$(date +%s.%N)
[ "$pass_status" -eq 0 ] || fail "first pass: xargs exited with $pass_status: $(cat -v "$work/pass.err")"
[ ! -s "$work/pass.out" ] && [ ! -s "$work/pass.err" ] ||
  fail "first pass printed: $(cat -v "$work/pass.out" "$work/pass.err")"
[ -z "$(listed)" ] || fail "first pass: the check lists $(listed)"
first=$(results)
[ "$(wc -l <<<"$first")" -eq "$dirs" ] || fail "first pass: $(wc -l <<<"$first") of $dirs results"
awk -v n="$dirs" -v s="$start" -v e="$end" -v c="$cores" 'BEGIN {
  printf "%d directories, %d cores: %.2f s, %.0f runs/s (%.3f ms a run per core)\n",
    n, c, e - s, n / (e - s), (e - s) * c * 1000 / n }'

# Directories that had a result, each given an input that stops: the
# stop's number and the new input. 201 and 205 lie above the 1 to 125
# that xargs documents for its 123.
breakings=(
  "run00001 106 3\n0 0\nzero 0\n1 1\n"
  "$(printf 'run%05d' $(((dirs + 1) / 2))) 201 101\n"
  "$(printf 'run%05d' "$dirs") 205 2\n1e309 0\n1 1\n"
)
expected_listing=""
for breaking in "${breakings[@]}"; do
  read -r dir stop input <<<"$breaking"
  # shellcheck disable=SC2059 # the input is a printf format
  printf "$input" >"$work/runs/$dir/input2.txt"
  expected_listing+="runs/$dir/input2.txt"$'\n'
done

run_pass
[ "$pass_status" -eq 123 ] || fail "second pass: xargs exited with $pass_status, not 123"
[ ! -s "$work/pass.out" ] || fail "second pass wrote on standard output: $(cat -v "$work/pass.out")"
[ "$(wc -l <"$work/pass.err")" -eq "${#breakings[@]}" ] ||
  fail "second pass: not one line per broken directory: $(cat -v "$work/pass.err")"
for breaking in "${breakings[@]}"; do
  read -r dir stop input <<<"$breaking"
  grep -qx "runs/$dir: Runtime error $stop at [0-9A-F]\{8\}" "$work/pass.err" ||
    fail "second pass: no report of $stop naming runs/$dir: $(cat -v "$work/pass.err")"
done
[ "$(listed | sort)" = "$(sort <<<"$expected_listing" | sed '/^$/d')" ] ||
  fail "second pass: the check lists [$(listed)], not the broken [$expected_listing]"
unbroken=$(grep -v -F -f <(printf '%s\n' "${breakings[@]}" | cut -d ' ' -f 1 | sed 's|.*|/&/|') \
  <<<"$first")
[ "$(results)" = "$unbroken" ] || fail "second pass: the other results changed"
echo "second pass, ${#breakings[@]} directories newly broken: each reported, listed, no result"
