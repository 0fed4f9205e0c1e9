#!/usr/bin/env bash
# nimbra-cli on real media made from image files: a power cut on ext4 and a FAT stick.
# Needs root and loop devices; exits 77 (skipped) with the reason where the machine has
# neither.
set -u
cli=$1
work=$(mktemp -d)
mnt=$work/mnt
mounted=
unmount() {
  if [ "$mounted" == fuse ]; then fusermount -u "$mnt"; else umount "$mnt"; fi
  mounted=
}
cleanup() {
  [ -n "$mounted" ] && unmount 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state
passed=0 failed=0

source "$(dirname "$0")/../../scripts/lib/common.sh"

[ "$(id -u)" -eq 0 ] || skip_test "mounting images needs root"
mkdir -p "$mnt"
mountImage() {  # mountImage IMAGE TYPE
  mount -t "$2" -o loop "$1" "$mnt" 2>/dev/null && mounted=loop
}
# Where the kernel has no FAT driver, the FUSE one stands in for it.
mountFat() {
  mountImage "$1" vfat && return 0
  command -v fusefat >/dev/null && fusefat -o rw+ "$1" "$mnt" >/dev/null 2>&1 && mounted=fuse
}

# Every copy the same bytes and the same modification time as its source.
sameTree() {  # sameTree SOURCE DESTINATION
  diff -r "$1" "$2" >/dev/null || { echo "  contents differ"; return 1; }
  local a b
  a=$(cd "$1" && find . -type f -printf '%p %T@\n' | sort)
  b=$(cd "$2" && find . -type f -printf '%p %T@\n' | sort)
  same "$b" "$a"
}

# --- A power cut in the middle of a first copy ---------------------------------------
command -v mkfs.ext4 >/dev/null || skip_test "no mkfs.ext4"
truncate -s 1G "$work/ext4.img"
mkfs.ext4 -q -F "$work/ext4.img" || skip_test "mkfs.ext4 failed"
mountImage "$work/ext4.img" ext4 || skip_test "this machine cannot mount a loop image"
mkdir -p "$work/src/many" "$work/src/large"
for i in $(seq 1 400); do head -c $((4096 + i)) /dev/urandom > "$work/src/many/f$i"; done
for i in 1 2 3 4 5 6; do head -c $((32 << 20)) /dev/urandom > "$work/src/large/l$i.bin"; done
find "$work/src" -type f -exec touch -d '2020-02-03 04:05:07.123456789' {} +
mkdir "$mnt/backup"
# The run is started and watched from one process: once the first copy is in place it is
# held still, the file system stops at once as at a power cut (what its journal holds
# survives), and the run goes on into the dead file system. Prints the run's exit status,
# or "late" when the run had ended before the cut could come.
rc=$(python3 - "$cli" "$work/src" "$mnt" <<'PY'
import fcntl, os, signal, struct, subprocess, sys, time
EXT4_IOC_SHUTDOWN = 0x8004587D
EXT4_GOING_FLAGS_LOGFLUSH = 1
cli, source, mount = sys.argv[1:4]
fd = os.open(mount, os.O_RDONLY)
run = subprocess.Popen([cli, "-y", "-q", source, os.path.join(mount, "backup")],
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
first = os.path.join(mount, "backup/large/l1.bin")
deadline = time.monotonic() + 60
while not os.path.exists(first) and run.poll() is None and time.monotonic() < deadline:
    time.sleep(0.0002)
run.send_signal(signal.SIGSTOP)
late = run.poll() is not None
fcntl.ioctl(fd, EXT4_IOC_SHUTDOWN, struct.pack("I", EXT4_GOING_FLAGS_LOGFLUSH))
run.send_signal(signal.SIGCONT)
status = run.wait()
print("late" if late else status)
PY
)
[ "$rc" == late ] && skip_test "the run ended before the cut could come (a very busy machine)"
check "the cut came during the run" test "$rc" -ne 0
unmount
mountImage "$work/ext4.img" ext4
# What the cut left: copies that are whole, and others that the next run must redo.
incomplete=0 datedAsWhole=0
while IFS= read -r -d '' f; do
  rel=${f#"$mnt/backup/"}
  if ! cmp -s "$f" "$work/src/$rel"; then
    incomplete=$((incomplete + 1))
    [ "$(stat -c %Y "$f")" == "$(stat -c %Y "$work/src/$rel")" ] && datedAsWhole=$((datedAsWhole + 1))
  fi
done < <(find "$mnt/backup" -type f -print0)
echo "after the cut: $(find "$mnt/backup" -type f | wc -l) files on the medium, $incomplete of them incomplete"
check "the cut left incomplete copies to repair" test "$incomplete" -gt 0
check "no incomplete copy carries its source's date" same "$datedAsWhole" 0
"$cli" -y -q "$work/src" "$mnt/backup" >/dev/null 2>"$work/err" </dev/null; rc=$?
check "after the cut: status" same "$rc" 0
check "after the cut: every file whole and dated like its source" sameTree "$work/src" "$mnt/backup"
check "after the cut: no leftovers" same "$(find "$mnt/backup" -name '.nimbra-*' | wc -l)" 0
unmount

# --- A FAT stick: two-second times, names it cannot hold ------------------------------
if command -v mkfs.vfat >/dev/null; then
  truncate -s 64M "$work/fat.img"
  mkfs.vfat -F 32 "$work/fat.img" >/dev/null
  if mountFat "$work/fat.img"; then
    rm -rf "$work/src"; mkdir -p "$work/src/sub"
    printf 'odd' > "$work/src/odd.txt"; touch -d '2021-06-07 08:09:11.5' "$work/src/odd.txt"
    printf 'sub' > "$work/src/sub/s.txt"; touch -d '2021-06-07 08:09:12' "$work/src/sub/s.txt"
    out=$("$cli" -y "$work/src" "$mnt" 2>"$work/err" </dev/null); rc=$?
    check "fat: first run" same "$rc:$(echo "$out" | wc -l)" "0:2"
    check "fat: copied" same "$(cat "$mnt/sub/s.txt")" "sub"
    # FUSE drivers built on libfuse 2 (fusefat) drop a new modification time set alone.
    check "fat: the copy carries its source's date" same "$(stat -c %Y "$mnt/sub/s.txt")" "$(stat -c %Y "$work/src/sub/s.txt")"
    check "fat: no warning of dates the disk did not keep" same "$(grep -c 'ディスクはファイルの日付を保持しません' "$work/err")" 0
    out=$("$cli" -y "$work/src" "$mnt" 2>"$work/err" </dev/null); rc=$?
    check "fat: second run copies nothing" same "$rc:$out:$(tail -1 "$work/err")" "0::情報: コピーするファイルはありませんでした。"
    # Moved between zones, or across a change of daylight saving, a FAT disk shows its
    # dates an hour off: with equal sizes that is no change.
    python3 -c 'import os, sys; [os.utime(p, (os.stat(p).st_atime, os.stat(p).st_mtime + 3600)) for p in sys.argv[1:]]' \
      "$mnt/odd.txt" "$mnt/sub/s.txt"
    out=$("$cli" -y "$work/src" "$mnt" 2>"$work/err" </dev/null); rc=$?
    check "fat: an hour off is up to date" same "$rc:$out" "0:"
    # Two photos whose names differ only in case would be one file on FAT.
    printf 'first' > "$work/src/IMG_0001.JPG"; printf 'second' > "$work/src/img_0001.jpg"
    "$cli" -y "$work/src" "$mnt" >/dev/null 2>"$work/err" </dev/null; rc=$?
    check "fat: names one in case: status" same "$rc" 1
    check "fat: names one in case: the first photo stays" same "$(cat "$mnt/IMG_0001.JPG")" "first"
    check "fat: names one in case: message" grep -qF "[$work/src/IMG_0001.JPG]と[$work/src/img_0001.jpg]が同じファイルになるため" "$work/err"
    rm "$work/src/IMG_0001.JPG" "$work/src/img_0001.jpg" "$mnt/IMG_0001.JPG"
    printf 'colon' > "$work/src/a:b.txt"
    "$cli" -y "$work/src" "$mnt" >/dev/null 2>"$work/err" </dev/null; rc=$?
    check "fat: name it cannot hold: status" same "$rc" 1
    # The kernel's driver answers "invalid name", the FUSE one "not permitted": either way
    # the box opens with the system's reason and names the file under it.
    check "fat: name it cannot hold: message" grep -qzE ": (この名前はここでは使えません|ファイルへのアクセスが拒否されました)
$mnt/a:b.txt
" "$work/err"
    check "fat: nothing left behind" same "$(ls -A "$mnt" | tr '\n' ' ')" "odd.txt sub "
    unmount
  else
    echo "skipped: FAT checks (no FAT driver here, neither the kernel's nor fusefat)"
  fi
else
  echo "skipped: FAT checks (no mkfs.vfat)"
fi

end_checks
