# What the benchmark scripts that time whole programs share; sourced by them.
#
#   seconds_and_memory SCRATCH COMMAND...
#       "<seconds> <peak MB>": COMMAND's wall time to the millisecond and its
#       peak resident memory (GNU time), its output to /dev/null. SCRATCH is a
#       folder for the figures; a COMMAND that fails ends the script with its
#       standard error.
#   median, range
#       Of the blank-separated numbers on standard input, "-" passed over:
#       the median ("-" when none), "lowest-highest".
#   merge_awk
#       The merge as an awk program (text 2, then text 1): the peer of ours.

seconds_and_memory() {
  local scratch=$1 TIMEFORMAT=%3R seconds
  shift
  seconds=$({ time /usr/bin/time -f '%M' -o "$scratch/memory" "$@" >/dev/null 2>"$scratch/errors"; } 2>&1) ||
    { cat "$scratch/errors" >&2; exit 1; }
  echo "$seconds $(($(tail -1 "$scratch/memory") / 1024))"
}

median() {
  tr ' ' '\n' | grep -v '^-\?$' | sort -g |
    awk '{v[NR] = $1} END {if (NR) print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; else print "-"}'
}

range() { tr ' ' '\n' | grep -v '^-\?$' | sort -g | awk 'NR == 1 {lo = $1} {hi = $1} END {printf "%s-%s", lo, hi}'; }

merge_awk='BEGIN{FS="----"; RS="\r\n"; ORS="\r\n"} NR==FNR{m[$1]=$2 FS $3 FS $4; next} {if ($1 in m) print $1 FS m[$1]; else print $1}'
