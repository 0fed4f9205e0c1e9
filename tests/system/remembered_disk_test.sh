#!/usr/bin/env bash
# nimbra-cli onto a disk that is taken away between two runs, with another disk mounted in
# its place later: the unplugged backup stick. Needs root (mount); exits 77 (skipped) with
# the reason where the machine cannot mount.
set -u
cli=$1
work=$(mktemp -d)
mnt=$work/mnt
mounted=no
unmount() { umount "$mnt" && mounted=no; }
cleanup() {
  [ "$mounted" == yes ] && umount "$mnt" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state
passed=0 failed=0

source "$(dirname "$0")/../../scripts/lib/common.sh"

[ "$(id -u)" -eq 0 ] || skip_test "mounting needs root"
mkdir -p "$mnt" "$work/src"
printf 'a' > "$work/src/a.txt"
mountTmpfs() { mount -t tmpfs -o size=16m nimbra-test "$mnt" 2>/dev/null && mounted=yes; }
# The stick: an ext4 image where loop devices work, so that it can come back as itself;
# else a tmpfs, which is a new file system at every mount.
stick=tmpfs
if command -v mkfs.ext4 >/dev/null && truncate -s 32M "$work/stick.img" && mkfs.ext4 -q -F "$work/stick.img" \
  && mount -t ext4 -o loop "$work/stick.img" "$mnt" 2>/dev/null; then
  mounted=yes stick=image
else
  mountTmpfs || skip_test "this machine cannot mount a file system (neither a loop image nor tmpfs)"
fi
backup=$mnt/backup

"$cli" -y "$work/src" "$backup" >/dev/null 2>"$work/err" </dev/null; rc=$?
check "first run onto the stick" same "$rc:$(cat "$backup/a.txt")" "0:a"

# Unplugged: the mount point is bare, and the job must not make the folder on the disk
# below it.
unmount
"$cli" -y "$work/src" "$backup" >/dev/null 2>"$work/err" </dev/null; rc=$?
check "stick gone: refused" same "$rc" 2
check "stick gone: told" grep -q "^警告: コピー先フォルダ\[$backup\]がありません。前回はディスク .* にありました。" "$work/err"
check "stick gone: nothing created" same "$(ls -A "$mnt")" ""

# Another disk in its place, even with the folder on it.
mountTmpfs
mkdir "$backup"
"$cli" -y "$work/src" "$backup" >/dev/null 2>"$work/err" </dev/null; rc=$?
check "another disk: refused" same "$rc" 2
check "another disk: told" grep -q "^警告: コピー先フォルダ\[$backup\]は前回と別のディスク .*tmpfs) にあります。" "$work/err"
check "another disk: nothing copied" same "$(ls -A "$backup")" ""
unmount

if [ "$stick" == image ]; then
  # The same stick again, mounted anew: it is known by its file system, not by its mount.
  mount -t ext4 -o loop "$work/stick.img" "$mnt" && mounted=yes
  printf 'b' > "$work/src/b.txt"
  "$cli" -y "$work/src" "$backup" >/dev/null 2>"$work/err" </dev/null; rc=$?
  check "the stick again: copied" same "$rc:$(cat "$backup/b.txt")" "0:b"
  unmount
else
  echo "skipped: the same stick mounted again (no loop image here, and a tmpfs never comes back)"
fi

# A new stick, accepted as the new place and held to from then on.
mountTmpfs
"$cli" -y --new-destination "$work/src" "$backup" >/dev/null 2>"$work/err" </dev/null; rc=$?
check "new stick accepted" same "$rc:$(cat "$backup/a.txt")" "0:a"
"$cli" -y "$work/src" "$backup" >/dev/null 2>"$work/err" </dev/null; rc=$?
check "new stick remembered" same "$rc" 0
unmount

end_checks
