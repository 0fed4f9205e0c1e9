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
