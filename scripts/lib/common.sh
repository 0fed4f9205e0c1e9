# What the scripts share (sourced by each): the repository's root and a build folder
# configured through a preset of CMakePresets.json.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# The compiler cache names files relative to the checkout, so that a clone in another
# folder (a CI run's) finds the entries of this one.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root} CCACHE_NOHASHDIR=1

# configure PRESET DIR [CMAKE ARGUMENT...]: configures DIR (which may differ from the
# preset's own folder) with the preset and the arguments.
configure() {
  local preset=$1 dir=$2
  shift 2
  cmake -S "$root" -B "$dir" --preset "$preset" "$@" >/dev/null
}

# start_xvfb FOLDER: a private X display for what runs from then on (DISPLAY); Xvfb picks a
# free number and writes it to fd 3 (kept in FOLDER/display). Sets xvfb_pid for the
# caller's clean-up.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$1/display" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$1/display" ] && break; sleep 0.1; done
  [ -s "$1/display" ] || { echo "${0##*/}: Xvfb did not start" >&2; return 1; }
  export DISPLAY=:$(head -1 "$1/display")
}

# The checks of the shell tests and of the scripts that test a package or a new root; the
# caller sets passed=0 failed=0.
# check NAME COMMAND...: counts the command's outcome and names a failure (and, with
# checks_say_ok=yes, a pass).
check() {
  local name=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
    [ "${checks_say_ok:-}" != yes ] || echo "ok: $name"
  else
    failed=$((failed + 1))
    echo "FAILED: $name"
  fi
}

# same ACTUAL EXPECTED: whether the two are equal; shows both when they are not.
same() { [ "$1" == "$2" ] || { echo "  expected: $2"; echo "  actual:   $1"; return 1; }; }

# skip_test REASON: ends a shell test that cannot run on this machine, saying why, with
# the code its ctest entry counts as skipped (SKIP_RETURN_CODE 77).
skip_test() { echo "skipped: $*"; exit 77; }

# skip_checks REASON: ends a script of checks that cannot run on this machine, saying why;
# a skip is no failure.
skip_checks() {
  echo "${0##*/}: skipped: $*"
  echo "$passed passed, $failed failed, 1 skipped"
  exit 0
}

# end_checks: the counts, and a failure if any check failed.
end_checks() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
