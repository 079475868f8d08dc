#!/usr/bin/env bash
# The test scripts' closing lines (scripts/results.sh), read from logs of
# the runners' own forms:
# results_test.sh CHECK
#   ctest_skipped  CTest's log of a skipped test (package.dpkg, as for a user
#                  who is not root): counted apart from the passed, and named
#                  on the line before the closing line
#   node_skipped   node's TAP log: the skipped test named with its reason
#   failed         a failed test fails PrintResults; nothing skipped, no
#                  line of skipped tests
set -eu
check=$1
results=$(cd "$(dirname "$0")/.." && pwd)/scripts/results.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

Fail() {
  echo "$check: $*"
  exit 1
}

# Closing LOG: what PrintResults prints for LOG recorded as "build", and its
# status after a space on the last line.
Closing() {
  bash -c ". '$results' && RecordResults build '$1' && PrintResults; echo \"status \$?\""
}

case $check in
  ctest_skipped)
    printf '%s\n' '1/3 Test #1: scripts.setup_installs .....   Passed    0.05 sec' \
      '2/3 Test #2: package.dpkg .............***Skipped   0.01 sec' \
      '3/3 Test #3: style.clang_format .......   Passed    0.90 sec' '' \
      '100% tests passed, 0 tests failed out of 3' '' \
      'Total Test time (real) =   0.96 sec' '' 'The following tests did not run:' \
      '	  2 - package.dpkg (Skipped)' >"$work/log"
    expected=$(printf '%s\n' 'skipped: build: package.dpkg' \
      'results: build 2 passed, 0 failed, 1 skipped' 'status 0')
    ;;
  node_skipped)
    printf '%s\n' 'TAP version 13' '# Subtest: the site' \
      '    ok 1 - is what the zip holds # SKIP VORLANT_WEB_ZIP unset' \
      '    ok 2 - has every page' '    ok 3 - under a finger # SKIP' '    1..3' \
      'ok 1 - the site' '1..1' '# tests 3' '# suites 1' '# pass 1' '# fail 0' \
      '# cancelled 0' '# skipped 2' '# todo 0' >"$work/log"
    expected=$(printf '%s\n' \
      'skipped: build: is what the zip holds (VORLANT_WEB_ZIP unset), under a finger' \
      'results: build 1 passed, 0 failed, 2 skipped' 'status 0')
    ;;
  failed)
    printf '%s\n' '50% tests passed, 1 tests failed out of 2' '' \
      'The following tests FAILED:' '	  1 - logistic (Failed)' >"$work/log"
    expected=$(printf '%s\n' 'results: build 1 passed, 1 failed, 0 skipped' 'status 1')
    ;;
  *)
    echo "unknown check: $check" >&2
    exit 2
    ;;
esac
closing=$(Closing "$work/log")
[ "$closing" = "$expected" ] || Fail "printed:
$closing
expected:
$expected"
