# Shared by the whole-run scripts: the worst-case inputs and the timing of
# one program against a base in alternating rounds. Sourced; the caller
# sets rounds, runs and scratch (a scratch directory).

# Worst cases: 99 points on a circle listed clockwise (each hull pass
# accepts one point; also a 99-vertex convex polygon), and 99 points whose
# numbers are 64-byte tokens.
circle() {
  awk 'BEGIN { n = 99; print n; pi = atan2(0, -1)
               for (i = 0; i < n; i++) printf "%.17g %.17g\r\n", 1000*cos(-2*pi*i/n), 1000*sin(-2*pi*i/n) }'
}
long_tokens() {
  awk 'BEGIN { n = 99; print n; pi = atan2(0, -1)
               for (i = 0; i < n; i++) {
                 x = sprintf("%.40f", 1000*cos(-2*pi*i/n)); y = sprintf("%.40f", 1000*sin(-2*pi*i/n))
                 printf "%s %s\r\n", substr(x "0000000000000000000000000000000000000000000000000000", 1, 64),
                                    substr(y "0000000000000000000000000000000000000000000000000000", 1, 64) } }'
}

# input_directory INPUT: a directory under scratch holding the input under
# every program's file name; prints its path.
input_directory() {
  local work="$scratch/$1"
  mkdir -p "$work"
  "$1" > "$work/input2.txt"
  cp "$work/input2.txt" "$work/input1.txt"
  cp "$work/input2.txt" "$work/input.txt"
  echo "$work"
}

median_of() {  # numbers on standard input
  sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# compare DIRECTORY BASE PROGRAM: prints "program-ms base-ms ratio", medians over rounds.
compare() {
  local dir=$1 base=$2 program=$3 csv="$scratch/round.csv"
  : > "$scratch/rounds"
  for round in $(seq "$rounds"); do
    local first=$base second=$program
    if [ $((round % 2)) -eq 0 ]; then first=$program second=$base; fi
    (cd "$dir" && hyperfine -N --style none --warmup 5 --runs "$runs" \
       --export-csv "$csv" "$first" "$second" >/dev/null 2>&1)
    awk -F, -v base="$base" -v program="$program" '
      NR > 1 && $1 == base { b = $4 } NR > 1 && $1 == program { p = $4 }
      END { printf "%.6f %.6f %.6f\n", p * 1000, b * 1000, p / b }' "$csv" >> "$scratch/rounds"
  done
  printf '%s %s %s\n' "$(cut -d' ' -f1 "$scratch/rounds" | median_of)" \
    "$(cut -d' ' -f2 "$scratch/rounds" | median_of)" "$(cut -d' ' -f3 "$scratch/rounds" | median_of)"
}
