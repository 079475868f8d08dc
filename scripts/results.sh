# shellcheck shell=bash
# The test scripts' results and their closing line, the one CI reads:
#   results: NAME N passed, M failed; NAME N passed, M failed
# Source it; it defines functions and the results recorded so far only.

Results=""
ResultsFailed=0

# TestCounts LOG: prints "PASSED FAILED" from the last closing lines in LOG,
# of CTest ("95% tests passed, 2 tests failed out of 40"), of Python's
# unittest ("Ran 12 tests", then "OK" or "FAILED (failures=1, errors=2)")
# or of node's test runner ("# pass 27", then "# fail 1"); nothing when LOG
# has none. A failed subtest counts as a failed test, so
# unittest's passed never go below 0.
TestCounts() {
  [ -f "$1" ] || return 0
  awk '
    match($0, /[0-9]+ tests failed out of [0-9]+/) {
      split(substr($0, RSTART, RLENGTH), words, " ")
      counts = (words[6] - words[1]) " " words[1]
      ran = ""
    }
    /^Ran [0-9]+ tests?( |$)/ { ran = $2; next }
    ran != "" && /^OK/ { counts = ran " 0"; ran = "" }
    /^# pass [0-9]+$/ { nodePassed = $3; next }
    nodePassed != "" && /^# fail [0-9]+$/ { counts = nodePassed " " $3; nodePassed = "" }
    ran != "" && /^FAILED \(/ {
      line = $0
      sub(/^FAILED \(/, "", line)
      sub(/\).*/, "", line)
      n = split(line, parts, /, /)
      wrong = 0
      for (i = 1; i <= n; i++) {
        split(parts[i], pair, "=")
        # skipped and expected failures are not failures
        if (pair[1] == "failures" || pair[1] == "errors" || pair[1] == "unexpected successes")
          wrong += pair[2]
      }
      counts = (ran > wrong ? ran - wrong : 0) " " wrong
      ran = ""
    }
    END { if (counts != "") print counts }' "$1"
}

# RecordCounts NAME PASSED FAILED: adds NAME to the closing line.
RecordCounts() {
  Results="$Results${Results:+; }$1 $2 passed, $3 failed"
  [ "$3" -eq 0 ] || ResultsFailed=1
}

# RecordResults NAME LOG [STATUS]: adds NAME with the counts read from LOG.
# A LOG without them, or a STATUS other than 0 where LOG counts no failure
# (the run itself broke off), counts one failed.
RecordResults() {
  local name=$1 log=$2 status=${3:-0} counts passed failed
  counts=$(TestCounts "$log")
  if [ -z "$counts" ]; then
    echo "no test results in $log" >&2
    counts="0 0"
    status=1
  fi
  read -r passed failed <<<"$counts"
  [ "$status" -eq 0 ] || [ "$failed" -gt 0 ] || failed=1
  RecordCounts "$name" "$passed" "$failed"
}

# RunTests NAME LOG COMMAND...: runs COMMAND with its output on screen and
# in LOG, and records NAME's results from LOG.
RunTests() {
  local -
  set -o pipefail
  local name=$1 log=$2 status=0
  shift 2
  "$@" 2>&1 | tee "$log" || status=$?
  RecordResults "$name" "$log" "$status"
}

# RunCtest DIR [CTEST-ARGS...]: runs the tests of the build in DIR through
# CTest, logged in DIR/tests.log, and records them under DIR's name.
RunCtest() {
  local dir=$1
  shift
  echo "== tests in $dir"
  RunTests "$dir" "$dir/tests.log" ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" "$@"
}

# PrintResults: prints the closing line; it fails when a test failed or
# nothing was recorded.
PrintResults() {
  echo "results: ${Results:-nothing tested}"
  [ "$ResultsFailed" -eq 0 ] && [ -n "$Results" ]
}
