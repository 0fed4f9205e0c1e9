# What the Windows scripts share (sourced by scripts/test-windows, scripts/package-windows and
# scripts/test-package-windows): the packages, Qt and GoogleTest for Windows, a Wine of our
# own and the cross build in build-windows/ ($NIMBRA_WINDOWS_BUILD_DIR). Qt and GoogleTest
# are built from Debian's source once and kept in $NIMBRA_WINDOWS_CACHE
# (default ~/.cache/nimbra-windows).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
dir=${NIMBRA_WINDOWS_BUILD_DIR:-$root/build-windows}
cache=${NIMBRA_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/nimbra-windows}
toolchain=$root/cmake/mingw-w64-x86_64.cmake
jobs=$(nproc)

source "$root/scripts/lib/packages.sh"
install_missing g++-mingw-w64-x86-64-posix wine wine64 googletest libxxhash-dev cmake ninja-build ccache zip unzip
qt=$("$root/scripts/build-qt-mingw" | tail -n 1)
mingw_runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
winpthread=/usr/x86_64-w64-mingw32/lib

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)

# Wine shows this machine's root as drive Z:.
windows_path() { local path=${1//\//\\}; printf 'Z:%s' "$path"; }

# start_wine PREFIX: a private prefix, quiet, and one server kept alive until the script ends
# (every program would otherwise start and stop one, which makes a suite take minutes). Its
# standard streams must not be ours, or whoever reads our output waits for it forever.
start_wine() {
  export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
  unset DISPLAY
  mkdir -p "$WINEPREFIX"
  wineserver -p </dev/null >/dev/null 2>&1 || true  # one may be running for this prefix already
  trap 'wineserver -k </dev/null >/dev/null 2>&1 || true' EXIT
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wine wineboot --init </dev/null >/dev/null 2>&1
  fi
  # The first program starts Wine's services; two first programs at once (the build lists the
  # tests of two suites side by side) can wait for each other for good.
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}

# restart_wine: a new server for the prefix of start_wine, for what Wine reads only when it
# starts (the drive table, the X display of its desktop).
restart_wine() {
  wineserver -k </dev/null >/dev/null 2>&1 || true
  wineserver -w </dev/null >/dev/null 2>&1 || true
  wineserver -p </dev/null >/dev/null 2>&1 || true
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}

# start_display FOLDER: a private X display (start_xvfb) on which Wine's programs draw from
# then on. Wine's desktop keeps the display (or the lack of one) of the server's
# first program, and without one every window fails to open: a running server is restarted.
start_display() {
  install_missing xvfb
  start_xvfb "$1"
  [ -z "${WINEPREFIX:-}" ] || restart_wine
}

# stop_wine_and_display: ends the server of start_wine and the display of start_display, for
# a script's clean-up.
stop_wine_and_display() {
  wineserver -k </dev/null >/dev/null 2>&1 || true
  [ -z "${xvfb_pid:-}" ] || kill "$xvfb_pid" 2>/dev/null || true
}

# removable_drive FOLDER: a removable drive R: over FOLDER, labelled NIMBRA, in the prefix of
# start_wine, there for every program that follows.
removable_drive() {
  mkdir -p "$1"
  printf 'NIMBRA\n' >"$1/.windows-label"
  ln -sfn "$1" "$WINEPREFIX/dosdevices/r:"
  wine reg add 'HKLM\Software\Wine\Drives' /v r: /d floppy /f </dev/null >/dev/null 2>&1
  restart_wine
}

# GoogleTest for Windows, once per version of Debian's source.
build_googletest() {
  local version
  version=$(dpkg-query -W -f='${Version}' googletest)
  gtest=$cache/googletest-$version
  [ -f "$gtest/lib/cmake/GTest/GTestConfig.cmake" ] && return 0
  echo "windows: building GoogleTest $version for Windows" >&2
  rm -rf "$cache/googletest-build"
  cmake -S /usr/src/googletest -B "$cache/googletest-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$gtest" "${launcher[@]}" >/dev/null
  cmake --build "$cache/googletest-build" -j"$jobs" >/dev/null
  cmake --install "$cache/googletest-build" >/dev/null
  rm -rf "$cache/googletest-build"
}

# build_windows [TARGET...]: the window, nimbra-cli and the tests against Qt's DLLs, which
# use the C++ runtime's DLLs; the programs find both through WINEPATH (the tests are listed
# by running them under Wine as they are built).
build_windows() {
  build_googletest
  start_wine "$dir/wine-prefix"
  export WINEPATH="$(windows_path "$qt/bin");$(windows_path "$mingw_runtime");$(windows_path "$winpthread")"
  configure windows "$dir" -DCMAKE_PREFIX_PATH="$qt" -DGTest_DIR="$gtest/lib/cmake/GTest" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v wine)"
  local targets=()
  (($#)) && targets=(--target "$@")
  cmake --build "$dir" -j"$jobs" "${targets[@]}"
}
