# shellcheck shell=bash
# The test scripts' results and their closing line, the one CI reads:
#   results: NAME N passed, M failed, K skipped; NAME N passed, M failed, K skipped
# Source it; it defines functions and the results recorded so far only.

Results=""
ResultsFailed=0
# "NAME: TEST, TEST (WHY); NAME: ..." of the tests that did not run.
ResultsSkipped=""
# What the closing lines say of the Clang build's real-window tests where
# they are left out (scripts/test, VORLANT_CLANG_WINDOWS=no).
# shellcheck disable=SC2034
ClangWindowsLeftOut="build-clang-windows: the real-window tests (the GCC builds there run them)"

# TestCounts LOG: prints "PASSED FAILED SKIPPED" from the last closing lines
# in LOG, of CTest ("95% tests passed, 2 tests failed out of 40", then the
# tests that did not run, "(Skipped)" among them), of Python's unittest
# ("Ran 12 tests", then "OK (skipped=1)" or "FAILED (failures=1, errors=2)")
# or of node's test runner ("# pass 27", "# fail 1", "# cancelled 0",
# "# skipped 2"); nothing when LOG has none. CTest counts its skipped among
# the passed; here they are counted apart. A failed or skipped subtest
# counts as a test of its own, so unittest's passed never go below 0.
TestCounts() {
  [ -f "$1" ] || return 0
  awk '
    function Found(passedCount, failedCount, skippedCount) {
      passed = passedCount; failed = failedCount; skipped = skippedCount; found = 1
    }
    match($0, /[0-9]+ tests failed out of [0-9]+/) {
      split(substr($0, RSTART, RLENGTH), words, " ")
      Found(words[6] - words[1], words[1], 0)
      ctest = 1; ran = ""; nodePassed = ""
      next
    }
    ctest && / \(Skipped\)$/ { passed--; skipped++; next }
    /^Ran [0-9]+ tests?( |$)/ { ran = $2; ctest = 0; next }
    ran != "" && /^(OK|FAILED)( |$)/ {
      line = $0
      wrong = 0; notRun = 0
      if (sub(/^[A-Z]+ \(/, "", line)) {
        sub(/\).*/, "", line)
        n = split(line, parts, /, /)
        for (i = 1; i <= n; i++) {
          split(parts[i], pair, "=")
          # expected failures are not failures
          if (pair[1] == "failures" || pair[1] == "errors" || pair[1] == "unexpected successes")
            wrong += pair[2]
          else if (pair[1] == "skipped")
            notRun += pair[2]
        }
      }
      Found(ran > wrong + notRun ? ran - wrong - notRun : 0, wrong, notRun)
      ran = ""
      next
    }
    /^# pass [0-9]+$/ { nodePassed = $3; ctest = 0; next }
    nodePassed != "" && /^# fail [0-9]+$/ { Found(nodePassed, $3, 0); next }
    # a cancelled test (timed out, or its parent failed) did not pass
    nodePassed != "" && /^# cancelled [0-9]+$/ { failed += $3; next }
    nodePassed != "" && /^# skipped [0-9]+$/ { skipped = $3; nodePassed = ""; next }
    END { if (found) print passed, failed, skipped }' "$1"
}

# SkippedTests LOG: the tests that LOG says were skipped, one a line: CTest's
# "12 - package.dpkg (Skipped)" (the reason is in the test's own output) and
# node's "ok 3 - is what the zip holds # SKIP VORLANT_WEB_ZIP unset", with
# the reason in brackets.
SkippedTests() {
  [ -f "$1" ] || return 0
  sed -n -e 's/^[[:space:]]*[0-9]\{1,\} - \(.*\) (Skipped)$/\1/p' \
    -e 's/^[[:space:]]*ok [0-9]\{1,\} - \(.*\) # SKIP[[:space:]]\{1,\}\(.*\)$/\1 (\2)/p' \
    -e 's/^[[:space:]]*ok [0-9]\{1,\} - \(.*\) # SKIP$/\1/p' "$1"
}

# RecordCounts NAME PASSED FAILED [SKIPPED]: adds NAME to the closing line.
RecordCounts() {
  Results="$Results${Results:+; }$1 $2 passed, $3 failed, ${4:-0} skipped"
  [ "$3" -eq 0 ] || ResultsFailed=1
}

# RecordResults NAME LOG [STATUS]: adds NAME with the counts read from LOG.
# A LOG without them, or a STATUS other than 0 where LOG counts no failure
# (the run itself broke off), counts one failed; 77 is the skip code of the
# tests here (tests/windows/programs.py), not a failure.
RecordResults() {
  local name=$1 log=$2 status=${3:-0} counts passed failed skipped
  counts=$(TestCounts "$log")
  if [ -z "$counts" ]; then
    echo "no test results in $log" >&2
    counts="0 0 0"
    status=1
  fi
  read -r passed failed skipped <<<"$counts"
  local names
  names=$(SkippedTests "$log" | paste -sd ',' | sed 's/,/, /g')
  [ -z "$names" ] || ResultsSkipped="$ResultsSkipped${ResultsSkipped:+; }$name: $names"
  [ "$status" -eq 0 ] || [ "$status" -eq 77 ] || [ "$failed" -gt 0 ] || failed=1
  RecordCounts "$name" "$passed" "$failed" "$skipped"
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

# PrintResults: prints the closing line, after a line naming the skipped
# tests where there are any; it fails when a test failed or
# nothing was recorded.
PrintResults() {
  [ -z "$ResultsSkipped" ] || echo "skipped: $ResultsSkipped"
  echo "results: ${Results:-nothing tested}"
  [ "$ResultsFailed" -eq 0 ] && [ -n "$Results" ]
}
