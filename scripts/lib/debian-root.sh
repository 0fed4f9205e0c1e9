# A fresh minimal Debian 12 to install or build in, entered with chroot (sourced by
# scripts/test-package and scripts/test-fresh-root; needs root). debootstrap takes minutes,
# so its root is made once per machine and kept in $NIMBRA_DEBIAN_ROOT_CACHE (default
# ~/.cache/nimbra-debian-root); each test gets a copy of it, and so starts from a pristine
# root. The kept root is made anew when debootstrap, the mirror or the architecture change,
# or when it is 30 days old (by then most of it would be upgraded by every test's apt).
root_cache=${NIMBRA_DEBIAN_ROOT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/nimbra-debian-root}

# The same Debian archive the machine itself installs from.
root_sources=()
[ -f /etc/apt/sources.list ] && root_sources+=(/etc/apt/sources.list)
for f in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] && grep -q bookworm "$f" && grep -q debian-archive-keyring "$f" && root_sources+=("$f")
done
root_mirror=""
if ((${#root_sources[@]})); then
  root_mirror=$(awk '
    /^deb / { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { if ($(i + 1) == "bookworm") { print $i; exit } break } }
    /^URIs:/ { uri = $2 }
    /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == "bookworm") { print uri; exit } }
  ' "${root_sources[@]}")
fi

# pristine_root LOG: makes the kept root when it is missing, of another recipe or too old,
# and prints its folder. Fails (debootstrap's output in LOG) when no root can be made. Each
# step is checked here, as the callers run it where errexit does not hold.
pristine_root() {
  local pristine=$root_cache/bookworm-minbase recipe
  recipe="debootstrap $(dpkg-query -W -f='${Version}' debootstrap) --variant=minbase bookworm \
$(dpkg --print-architecture) ${root_mirror:-default}"
  if [ "$(cat "$pristine.complete" 2>/dev/null)" == "$recipe" ] \
    && [ -n "$(find "$pristine.complete" -mtime -30)" ]; then
    echo "$pristine"
    return 0
  fi
  echo "${0##*/}: making a minimal Debian 12 with debootstrap (kept in $pristine)" >&2
  local start=$SECONDS making=$root_cache/making
  rm -rf --one-file-system "$making" "$pristine" "$pristine.complete" || return 1
  if ! debootstrap --variant=minbase bookworm "$making" ${root_mirror:+"$root_mirror"} >"$1" 2>&1; then
    rm -rf --one-file-system "$making"
    return 1
  fi
  mv "$making" "$pristine" && printf '%s\n' "$recipe" >"$pristine.complete" || return 1
  echo "${0##*/}: root made in $((SECONDS - start)) s" >&2
  echo "$pristine"
}

# with_root_lock COMMAND...: runs COMMAND while no other test makes or copies the kept root.
with_root_lock() {
  mkdir -p "$root_cache" || return 1
  (
    exec 9>"$root_cache/lock"
    flock 9 && "$@"
  )
}

# keep_root: makes the kept root now if it needs making (CI does so beside its builds).
keep_root() {
  local log status=0
  log=$(mktemp)
  with_root_lock pristine_root "$log" >/dev/null || { status=1; tail -5 "$log" >&2; }
  rm -f "$log"
  return "$status"
}

# new_root TARGET LOG: a copy of the kept root at TARGET (which must not exist yet). Fails
# when no root can be made.
new_root() {
  local start=$SECONDS pristine
  pristine=$(with_root_lock copy_root "$@") || return 1
  echo "${0##*/}: a copy of $pristine in $1 (ready after $((SECONDS - start)) s)" >&2
}
copy_root() {  # copy_root TARGET LOG
  local pristine
  pristine=$(pristine_root "$2") && cp -a "$pristine" "$1" && echo "$pristine"
}

# fresh_root NAME: a new root in a temporary folder named for NAME, entered (enter_root) and
# removed with the folder when the script ends; sets work and target. Where no root can be
# made the script's checks are skipped.
fresh_root() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/nimbra-$1-XXXXXX")
  target=$work/root
  trap 'remove_root "$target" && rm -rf "$work"' EXIT
  new_root "$target" "$work/debootstrap.log" || {
    tail -5 "$work/debootstrap.log"
    skip_checks "debootstrap could not make a Debian 12 root (no archive reachable?)"
  }
  enter_root "$target"
}

# enter_root TARGET: gives the root the machine's apt sources and name servers and its own
# /proc. Packages that apt downloads there are kept beside the kept root for the next test.
enter_root() {
  local target=$1
  if ((${#root_sources[@]})); then
    rm -f "$target/etc/apt/sources.list"
    local f
    for f in "${root_sources[@]}"; do
      case $f in
        /etc/apt/sources.list) cp "$f" "$target/etc/apt/sources.list" ;;
        *) cp "$f" "$target/etc/apt/sources.list.d/" ;;
      esac
    done
  fi
  cp /etc/resolv.conf "$target/etc/resolv.conf" 2>/dev/null || true
  mount -t proc proc "$target/proc"
  mkdir -p "$root_cache/apt-archives/partial"
  mount --bind "$root_cache/apt-archives" "$target/var/cache/apt/archives"
}

# remove_root TARGET: unmounts whatever is mounted inside TARGET, so that removing the root
# cannot reach into the machine's own /proc, /dev or the kept downloads, and removes it.
remove_root() {
  local target=$1 mount
  [ -d "$target" ] || return 0
  awk -v t="$target/" 'index($2, t) == 1 { print $2 }' /proc/mounts | sort -r | while read -r mount; do
    umount -l "$mount" || true
  done
  if awk -v t="$target/" 'index($2, t) == 1 { found = 1 } END { exit !found }' /proc/mounts; then
    echo "${0##*/}: left $target in place: something is still mounted inside it" >&2
    return 1
  fi
  rm -rf --one-file-system "$target"
}
