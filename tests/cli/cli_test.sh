#!/usr/bin/env bash
# End-to-end checks of nimbra-cli on real folder trees.
set -u
cli=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state
passed=0 failed=0

source "$(dirname "$0")/../../scripts/lib/common.sh"

fresh() {
  rm -rf "$work/src" "$work/dst"
  mkdir -p "$work/src/sub" "$work/dst"
  printf 'new a' > "$work/src/a.txt"; touch -d '2020-01-02 03:04:06' "$work/src/a.txt"
  printf 'old a' > "$work/dst/a.txt"; touch -d '2010-01-01 00:00:00' "$work/dst/a.txt"
  printf 'b' > "$work/src/sub/b.txt"; touch -d '2020-01-02 03:04:06' "$work/src/sub/b.txt"
  printf 'same' > "$work/src/c.txt"; touch -d '2015-05-05 05:05:06' "$work/src/c.txt"
  cp -p "$work/src/c.txt" "$work/dst/c.txt"
}

# One job: the log lines on standard output, the boxes on standard error.
fresh
out=$("$cli" -y "$work/src" "$work/dst" 2>"$work/err" </dev/null); rc=$?
check "job exit status" same "$rc" 0
check "job log lines" same "$out" "1:$work/src/a.txt,サイズ:5,Date:2020/01/02 3:04:06→$work/dst/a.txt,Date:2010/01/01
2:$work/src/sub/b.txt,サイズ:1,Date:2020/01/02 3:04:06→$work/dst/sub/b.txt"
check "job boxes" same "$(cat "$work/err")" "確認: コピー開始していいですか？ -> OK
情報: 処理終了しました。"
check "job copied" same "$(cat "$work/dst/a.txt")" "new a"
check "job date" same "$(stat -c %Y "$work/dst/a.txt")" "$(date -d '2020-01-02 03:04:06' +%s)"

# Questions are declined, never waited for, when standard input is not a terminal.
fresh
timeout 20 "$cli" "$work/src" "$work/dst" >/dev/null 2>"$work/err" </dev/null; rc=$?
check "no terminal: cancelled" same "$rc" 3
check "no terminal: answer shown" same "$(cat "$work/err")" "確認: コピー開始していいですか？ -> キャンセル"
check "no terminal: nothing copied" same "$(cat "$work/dst/a.txt")" "old a"
timeout 20 "$cli" --ask -y "$work/src" "$work/dst" >/dev/null 2>"$work/err" </dev/null; rc=$?
check "ask with --yes" same "$rc" 0
check "the question names the file's folder" grep -q "'sub/b.txt'" "$work/err"

# Exit statuses of refusals and failures.
"$cli" -y "$work/missing" "$work/dst" >/dev/null 2>"$work/err" </dev/null; rc=$?
check "missing source: status" same "$rc" 2
check "missing source: box" same "$(cat "$work/err")" "警告: コピーもとフォルダが存在しません。"
"$cli" --frobnicate >/dev/null 2>&1; check "usage error" same "$?" 2
"$cli" --since 2004/13/01 a b >/dev/null 2>&1; check "bad day" same "$?" 2
mkdir -p "$work/clash/src/x" "$work/clash/dst"; printf f > "$work/clash/dst/x"; printf y > "$work/clash/src/x/y"
"$cli" -y "$work/clash/src" "$work/clash/dst" >/dev/null 2>"$work/err" </dev/null; rc=$?
check "walk failure: status 1" same "$rc" 1

# --dry-run leaves the destination byte for byte as it was.
fresh
before=$(cd "$work/dst" && find . -printf '%p %s %T@\n' | sort; cat a.txt c.txt)
out=$("$cli" -y --dry-run --log-dir "$work/logs" "$work/src" "$work/dst" 2>/dev/null </dev/null); rc=$?
after=$(cd "$work/dst" && find . -printf '%p %s %T@\n' | sort; cat a.txt c.txt)
check "dry run: status" same "$rc" 0
check "dry run: unchanged" same "$after" "$before"
check "dry run: lists" same "$(echo "$out" | wc -l)" 2
check "dry run: no log file" test ! -e "$work/logs"

# A dry run asks nothing, so it lists the same without a terminal and without -y: no start
# question, no question about the destination it would create, none before each copy.
fresh
out=$("$cli" -n --ask "$work/src" "$work/new" 2>"$work/err" </dev/null); rc=$?
check "unattended dry run: status" same "$rc" 0
check "unattended dry run: lists every file" same "$(echo "$out" | cut -d, -f1 | sed "s|^[0-9]*:$work/||" | sort)" "src/a.txt
src/c.txt
src/sub/b.txt"
check "unattended dry run: asks nothing" same "$(cat "$work/err")" "情報: 処理終了しました。 (ドライラン)"
check "unattended dry run: creates nothing" test ! -e "$work/new"

# A script with comments, a pause and two jobs, and its log files.
fresh
mkdir -p "$work/dst2"
cat > "$work/jobs.nbs" <<SCRIPT
# nightly
1,"$work/src/","$work/dst/",1,1,1,0,0,1,0,0,0
pause "next disk"
p is ignored
0,"$work/src/","$work/dst2/",1,1,0,0,0,0,0,0,1,1,".txt"
SCRIPT
out=$("$cli" -y --log-dir "$work/logs" --script "$work/jobs.nbs" 2>"$work/err" </dev/null); rc=$?
check "script: status" same "$rc" 0
check "script: boxes" same "$(cat "$work/err")" "確認: コピー開始していいですか？ -> OK
確認: next disk -> OK"
# The first job copies a.txt and sub/b.txt, the second (no new folders, only .txt) a.txt and c.txt.
check "script: lines" same "$(echo "$out" | cut -d: -f1 | tr '\n' ' ')" "1 2 3 4 "
check "script: new subfolder" same "$(cat "$work/dst/sub/b.txt")" "b"
check "script: no new subfolder" test ! -e "$work/dst2/sub"
check "script: second job" same "$(cat "$work/dst2/c.txt")" "same"
check "script: log file" test "$(ls "$work/logs" | grep -c '^NB[0-9]\{14\}\.Log$')" -ge 1
check "script: CR LF" grep -q $'\r$' "$work/logs"/NB*.Log
# The first example of the script documentation, as it stands but for the folders: the
# line's own CreateSubDir counts although it changes none of the switches script mode locked.
fresh
printf '1,"%s/src/","%s/dst/",1,1,1,0,0,0,0,0,0\n' "$work" "$work" > "$work/example.nbs"
"$cli" -y --script "$work/example.nbs" >/dev/null 2>"$work/err" </dev/null; rc=$?
check "script example: status" same "$rc" 0
check "script example: subfolder the destination lacked" same "$(cat "$work/dst/sub/b.txt" 2>&1)" "b"
check "script example: done" same "$(tail -1 "$work/err")" "情報: 処理終了しました。"
printf '1,"%s/src/","%s/dst/",1,1,1,0,x,0,0,0,0\n' "$work" "$work" > "$work/bad.nbs"
"$cli" -y --script "$work/bad.nbs" >/dev/null 2>"$work/err" </dev/null; rc=$?
check "script: conversion error" same "$rc:$(cat "$work/err")" "2:Nimbra: 'x' は整数ではありません."
printf 'pause "stop here"\n1,"%s/src/","%s/dst/",1,1,1,0,0,0,0,0,0\n' "$work" "$work" > "$work/pause.nbs"
"$cli" --script "$work/pause.nbs" >/dev/null 2>"$work/err" </dev/null; rc=$?
check "script: pause declined ends normally" same "$rc:$(tail -1 "$work/err")" "0:情報: コピーするファイルはありませんでした。"
fresh
out=$("$cli" -n --script "$work/pause.nbs" 2>"$work/err" </dev/null); rc=$?
check "script: dry run passes over the pause" same "$rc:$(echo "$out" | wc -l):$(cat "$work/err")" "0:2:情報: 処理終了しました。 (ドライラン)"

# A completed job remembers its destination's disk. When the destination is gone later (the
# stick unplugged), an unattended run refuses the job and creates nothing, a run without a
# terminal declines, and --new-destination accepts and remembers the new place. Lines of the
# records file that are no records are read past and kept.
fresh
records=$work/state/Nimbra/destinations.txt
"$cli" -y "$work/src" "$work/dst" >/dev/null 2>&1 </dev/null
check "disk: remembered" grep -q "^$work/dst/"$'\t'"volume=..*"$'\t'"type=" "$records"
foreign=$'foreign \x01 line\n\t\tbroken\n'
printf '%s%s/dst/\tvolume=uuid:unplugged\ttype=vfat\n' "$foreign" "$work" > "$records"
rm -rf "$work/dst"
"$cli" -y "$work/src" "$work/dst" >/dev/null 2>"$work/err" </dev/null; rc=$?
check "disk gone: refused" same "$rc" 2
check "disk gone: told" grep -q "^警告: コピー先フォルダ\[$work/dst\]がありません。前回はディスク uuid:unplugged (vfat) にありました。.*--new-destination" "$work/err"
check "disk gone: nothing created" test ! -e "$work/dst"
"$cli" "$work/src" "$work/dst" >/dev/null 2>"$work/err" </dev/null; rc=$?
check "disk gone, no terminal: declined" same "$rc:$(grep -c ' -> いいえ$' "$work/err")" "3:1"
check "disk gone, no terminal: nothing created" test ! -e "$work/dst"
"$cli" -y --new-destination "$work/src" "$work/dst" >/dev/null 2>"$work/err" </dev/null; rc=$?
check "new destination: accepted" same "$rc:$(cat "$work/dst/a.txt")" "0:new a"
check "new destination: foreign lines kept" same "$(head -2 "$records")" "${foreign%$'\n'}"
check "new destination: remembered" same "$(grep -c "uuid:unplugged" "$records")" 0
"$cli" -y "$work/src" "$work/dst" >/dev/null 2>&1 </dev/null; rc=$?
check "new destination: the next run goes on" same "$rc" 0
check "new destination: in the help" grep -q -- "--new-destination" <("$cli" --help)

# Ctrl-C during a large copy: the old file stays and no partial file is left.
fresh
fallocate -l 1G "$work/src/big.bin"; touch -d '2020-01-01' "$work/src/big.bin"
printf 'old big' > "$work/dst/big.bin"; touch -d '2010-01-01' "$work/dst/big.bin"
rm -f "$work/src/a.txt" "$work/src/sub/b.txt"
"$cli" -y -q "$work/src" "$work/dst" >/dev/null 2>"$work/err" </dev/null &
pid=$!
for _ in $(seq 1 2000); do
  compgen -G "$work/dst/.nimbra-*.part" >/dev/null && break
  sleep 0.005
done
kill -INT "$pid"; wait "$pid"; rc=$?
check "interrupt: status" same "$rc" 3
check "interrupt: old file" same "$(cat "$work/dst/big.bin")" "old big"
check "interrupt: no partial file" same "$(ls -A "$work/dst" | tr '\n' ' ')" "a.txt big.bin c.txt "
check "interrupt: reported" same "$(tail -1 "$work/err")" "情報: コピーを中止しました。"

# A run killed outright mid-replacement leaves its temporary file; the next run removes
# it and leaves the destination as if the first had never started.
printf 'old big' > "$work/dst/big.bin"; touch -d '2010-01-01' "$work/dst/big.bin"
"$cli" -y -q "$work/src" "$work/dst" >/dev/null 2>&1 </dev/null &
pid=$!
for _ in $(seq 1 2000); do
  compgen -G "$work/dst/.nimbra-*.part" >/dev/null && break
  sleep 0.005
done
kill -KILL "$pid"; wait "$pid" 2>/dev/null
leftovers() { compgen -G "$work/dst/.nimbra-*.part" >/dev/null; }
check "killed: leftover there" leftovers
check "killed: old file" same "$(cat "$work/dst/big.bin")" "old big"
"$cli" -y -q "$work/src" "$work/dst" >/dev/null 2>&1 </dev/null; rc=$?
check "after kill: status" same "$rc" 0
check "after kill: no leftover" same "$(ls -A "$work/dst" | tr '\n' ' ')" "a.txt big.bin c.txt "
check "after kill: copied" cmp -s "$work/src/big.bin" "$work/dst/big.bin"
rm -f "$work/src/big.bin" "$work/dst/big.bin"

# Control characters in names are shown escaped; the names on disk stay as they are.
fresh
rm -f "$work/src/a.txt" "$work/src/sub/b.txt"
name=$'odd\e[31m\nname.txt'
printf 'o' > "$work/src/$name"; touch -d '2020-01-02 03:04:06' "$work/src/$name"
out=$("$cli" -y "$work/src" "$work/dst" 2>/dev/null </dev/null)
check "escaped name: log line" same "$out" "1:$work/src/odd\x1b[31m\nname.txt,サイズ:1,Date:2020/01/02 3:04:06→$work/dst/odd\x1b[31m\nname.txt"
check "escaped name: file on disk" test -f "$work/dst/$name"

# An unreadable folder is told on standard error, the rest is copied, and the status is 1.
fresh
if id nobody >/dev/null 2>&1 && command -v setpriv >/dev/null; then
  mkdir -p "$work/src/locked"; printf 'x' > "$work/src/locked/x.txt"; chmod 000 "$work/src/locked"
  chmod -R a+rwX "$work/dst"; chmod a+rx "$work" "$work/src" "$work/src/sub"; chmod a+r "$work/src"/*.txt "$work/src/sub"/*
  setpriv --reuid=nobody --regid=nogroup --clear-groups env XDG_CONFIG_HOME="$work/dst/.c" XDG_STATE_HOME="$work/dst/.s" \
    "$cli" -y "$work/src" "$work/dst" >/dev/null 2>"$work/err" </dev/null; rc=$?
  check "unlisted: status 1" same "$rc" 1
  check "unlisted: told" grep -q "フォルダ\[$work/src/locked/\]が読めません" "$work/err"
  check "unlisted: end message" same "$(tail -1 "$work/err")" "情報: 処理終了しましたが、読めないフォルダがありました。"
  check "unlisted: rest copied" same "$(cat "$work/dst/a.txt")" "new a"
  chmod 755 "$work/src/locked"
else
  echo "skipped: unlisted folder as an ordinary user (no 'nobody' or setpriv here)"
fi

# --settings with a settings file that cannot be read refuses to run.
mkdir -p "$work/config/Nimbra/nimbra.ini"
"$cli" --settings -y "$work/src" "$work/dst" >/dev/null 2>"$work/err" </dev/null; rc=$?
check "unreadable settings: status" same "$rc" 2
check "unreadable settings: told" grep -q "設定ファイル .* が読めません" "$work/err"
rmdir "$work/config/Nimbra/nimbra.ini"

# Option forms: combined short options, --name=value, the ISO day, and one-line errors.
fresh
out=$("$cli" -nyq --since=2020-01-01 "$work/src" "$work/dst" 2>"$work/err" </dev/null); rc=$?
check "combined options: status" same "$rc" 0
check "combined options: dry run of the new files" same "$(echo "$out" | cut -d, -f1 | sed "s|$work/||")" "1:src/a.txt
2:src/sub/b.txt"
check "combined options: nothing written" same "$(cat "$work/dst/a.txt")" "old a"
"$cli" -y --since 2020/01/03 -n "$work/src" "$work/dst" >"$work/out" 2>/dev/null </dev/null
check "slash day" same "$(cat "$work/out")" ""
for bad in "--frobnicate" "-yz" "--since 2004-13-01" "--yes=1" "--only"; do
  # shellcheck disable=SC2086
  "$cli" $bad "$work/src" "$work/dst" >"$work/out" 2>"$work/err" </dev/null; rc=$?
  check "error '$bad': status" same "$rc" 2
  check "error '$bad': two lines, no usage" same "$(wc -l <"$work/err"):$(tail -1 "$work/err")" "2:詳しくは 'nimbra-cli --help' を見てください。"
done
env -u LC_ALL -u LANGUAGE LANG=en_US.UTF-8 "$cli" -yz a b 2>"$work/err"
check "error names the option" same "$(cat "$work/err")" "nimbra-cli: unknown option '-z'
Try 'nimbra-cli --help' for more information."

# A dry run lists exactly what the real run copies, filters and refused destinations
# included (a read-only file stops the walk in both); the real run's log stays as it was.
dry_tree() {
  fresh
  printf 'doc' > "$work/src/d.doc"; touch -d '2020-01-02 03:04:06' "$work/src/d.doc"
  printf 'txt' > "$work/src/e.txt"; touch -d '2020-01-02 03:04:06' "$work/src/e.txt"
  printf 'old e' > "$work/dst/e.txt"; touch -d '2010-01-01' "$work/dst/e.txt"; chmod 444 "$work/dst/e.txt"
}
for options in "" "--only txt" "--except txt" "--since 2020-01-02 --no-new"; do
  dry_tree
  # shellcheck disable=SC2086
  dry=$("$cli" -ny $options "$work/src" "$work/dst" 2>"$work/err" </dev/null); dry_rc=$?
  check "dry run says so [$options]" grep -q "^情報: .* (ドライラン)$" "$work/err"
  dry_tree
  # shellcheck disable=SC2086
  real=$("$cli" -vy $options --log-file "$work/real.log" "$work/src" "$work/dst" 2>/dev/null </dev/null); real_rc=$?
  check "dry run = real run [$options]" same "$dry_rc:$dry" "$real_rc:$(sed -n 's/^コピー: //p' <<<"$real")"
  chmod 644 "$work/dst/e.txt"; dry_tree
  # shellcheck disable=SC2086
  plain=$("$cli" -y $options "$work/src" "$work/dst" 2>/dev/null </dev/null)
  check "real run's log as it always was [$options]" same "$(tr -d '\r' < "$work/real.log")" "$plain"
  [ "$options" == "--only txt" ] && check "real run's log keeps the filtered file" grep -q "/d.doc," "$work/real.log"
  rm -f "$work/real.log"; chmod 644 "$work/dst/e.txt"
done
fresh
out=$("$cli" -yv "$work/src" "$work/dst" 2>/dev/null </dev/null)
check "verbose: up to date told" grep -q "^最新: [0-9]*:$work/src/c.txt,サイズ:4" <<<"$out"
check "verbose: each file once" same "$(wc -l <<<"$out")" 3

# The language follows the locale: Japanese for Japanese and plain locales, English for any other.
fresh
for locale in en_US.UTF-8 de_DE.UTF-8 fr_FR ja_JP.UTF-8 C.UTF-8 POSIX; do
  out=$(env -u LC_ALL -u LANGUAGE LANG=$locale "$cli" -y "$work/missing" "$work/dst" 2>&1 </dev/null)
  help=$(env -u LC_ALL -u LANGUAGE LANG=$locale "$cli" --help | head -1)
  case $locale in
    en_*|de_*|fr_*) check "english [$locale]" same "$out|$help" "Warning: The source folder does not exist.|Usage: nimbra-cli [OPTIONS] SOURCE DEST        one copy job" ;;
    *) check "japanese [$locale]" same "$out|${help%% *}" "警告: コピーもとフォルダが存在しません。|使い方:" ;;
  esac
done
check "LANGUAGE's list" same "$(env -u LC_ALL LANG=ja_JP.UTF-8 LANGUAGE=de:en "$cli" -y "$work/missing" "$work/dst" 2>&1 </dev/null)|$(env -u LC_ALL LANG=de_DE.UTF-8 LANGUAGE=de:ja "$cli" -y "$work/missing" "$work/dst" 2>&1 </dev/null)" "Warning: The source folder does not exist.|警告: コピーもとフォルダが存在しません。"
check "english through LC_MESSAGES" same "$(env -u LC_ALL -u LANGUAGE LANG=ja_JP.UTF-8 LC_MESSAGES=en_GB.UTF-8 "$cli" -y "$work/missing" "$work/dst" 2>&1 </dev/null)" "Warning: The source folder does not exist."
out=$(env -u LC_ALL -u LANGUAGE LANG=en_US.UTF-8 "$cli" -y "$work/src" "$work/dst" 2>"$work/err" </dev/null)
check "english: log lines in English" same "$(head -1 <<<"$out")" "1:$work/src/a.txt,Size:5,Date:2020/01/02 3:04:06→$work/dst/a.txt,Date:2010/01/01"
check "english: boxes" same "$(cat "$work/err")" "Confirmation: Start copying? -> OK
Information: Done."

# Progress and summary on a terminal: a long Japanese name is cut between characters, the
# run ends with one summary line; with -q, or when standard error is no terminal, neither.
fresh
long=$(printf '長%.0s' $(seq 1 60))の名前.txt
head -c 3000000 /dev/zero > "$work/src/$long"
script -qec "stty cols 50; env -u LANGUAGE LC_ALL=en_US.UTF-8 '$cli' -y '$work/src' '$work/dst'" /dev/null </dev/null >"$work/tty" 2>&1
tr '\r' '\n' < "$work/tty" | sed 's/\x1b\[K//g' > "$work/tty.lines"
check "terminal: valid UTF-8" iconv -f UTF-8 -t UTF-8 "$work/tty.lines" -o /dev/null
check "terminal: name cut at the front" grep -q "^…長*の名前.txt  .*/2.9 MiB" "$work/tty.lines"
check "terminal: progress fits the width" test "$(grep '^…長' "$work/tty.lines" | head -1 | wc -L)" -le 49
check "terminal: summary" grep -q "^Copied 3 files, 2.9 MiB in [0-9]*:[0-9][0-9], 1 up to date$" "$work/tty.lines"
fresh
script -qec "env -u LANGUAGE LC_ALL=en_US.UTF-8 '$cli' -nyq '$work/src' '$work/dst'" /dev/null </dev/null >"$work/tty" 2>&1
check "terminal -q: no progress, no summary" same "$(tr -d '\r' < "$work/tty" | grep -c 'files')" 0
"$cli" -y "$work/src" "$work/dst" >/dev/null 2>"$work/err" </dev/null
check "no terminal: no summary" same "$(grep -c 'ファイル' "$work/err")" 0
fresh
script -qec "env -u LANGUAGE LC_ALL=en_US.UTF-8 '$cli' -ny '$work/src' '$work/dst'" /dev/null </dev/null >"$work/tty" 2>&1
check "terminal: dry-run summary" grep -q "^Would copy 2 files, 6 B, 1 up to date (dry run)" <(tr '\r' '\n' < "$work/tty")

# A destination file newer than its source is left as it is: listed with -v, counted in
# the summary, and the run still ends well. A file of the same date and another size is
# copied.
fresh
touch -d '2030-01-01 00:00:00' "$work/dst/c.txt"
printf 'same date, longer' > "$work/dst/a.txt"; touch -r "$work/src/a.txt" "$work/dst/a.txt"
out=$(env -u LANGUAGE LC_ALL=en_US.UTF-8 "$cli" -yv "$work/src" "$work/dst" 2>"$work/err" </dev/null); rc=$?
check "newer destination: status" same "$rc" 0
check "newer destination: listed" grep -q "^destination newer: .*/c.txt,.*Date:2030/01/01$" <<<"$out"
check "newer destination: kept" same "$(cat "$work/dst/c.txt")" "same"
check "same date, other size: copied" same "$(cat "$work/dst/a.txt")" "new a"
touch -d '2030-01-01 00:00:00' "$work/dst/c.txt"
script -qec "env -u LANGUAGE LC_ALL=en_US.UTF-8 '$cli' -y '$work/src' '$work/dst'" /dev/null </dev/null >"$work/tty" 2>&1
check "newer destination: counted" grep -q "^Copied 0 files, 0 B in [0-9:]*, 1 newer in the destination" <(tr '\r' '\n' < "$work/tty")

# The hour lived twice when New York's clocks go back: an edit made at 01:20 EST is newer
# than a save at 01:45 EDT 35 minutes before it.
fresh
printf 'saved' > "$work/dst/a.txt"; touch -d '2024-11-03 05:45:00 UTC' "$work/dst/a.txt"
touch -d '2024-11-03 06:20:00 UTC' "$work/src/a.txt"
TZ=America/New_York "$cli" -y "$work/src" "$work/dst" >/dev/null 2>&1 </dev/null; rc=$?
check "fall-back hour: copied" same "$rc:$(cat "$work/dst/a.txt")" "0:new a"

# --keep-going: a file the user cannot read, one past the file-size limit and a folder
# where DEST has a file are each told with their reason; every other file is copied.
kg=$work/keep-going
mkdir -p "$kg/src/clash" "$kg/dst" "$kg/state" "$kg/config"
for i in 1 2 3 4 5; do printf "f$i" > "$kg/src/f$i.txt"; done
printf 'secret' > "$kg/src/locked.txt"
head -c 300000 /dev/zero > "$kg/src/huge.bin"
printf 'x' > "$kg/src/clash/inside.txt"; printf 'a file' > "$kg/dst/clash"
chmod 755 "$work" "$kg" "$kg/src" "$kg/src/clash"; chmod 777 "$kg/dst" "$kg/state" "$kg/config"
chmod 644 "$kg"/src/*.txt "$kg/src/huge.bin" "$kg/src/clash/inside.txt"; chmod 000 "$kg/src/locked.txt"
# Root reads every file: the run goes as an ordinary user where it can.
as_user=()
[ "$(id -u)" -eq 0 ] && as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
(ulimit -f 100; "${as_user[@]}" env XDG_STATE_HOME="$kg/state" XDG_CONFIG_HOME="$kg/config" \
  "$cli" -y --keep-going "$kg/src" "$kg/dst" >/dev/null 2>"$kg/err" </dev/null); rc=$?
check "keep going: status" same "$rc" 1
check "keep going: every other file copied" same "$(cd "$kg/dst" && ls | tr '\n' ' ')" "clash f1.txt f2.txt f3.txt f4.txt f5.txt "
check "keep going: unreadable named" grep -qF "コピーできませんでした: $kg/src/locked.txt: ファイルへのアクセスが拒否されました" "$kg/err"
check "keep going: too large named" grep -qF "コピーできませんでした: $kg/dst/huge.bin: このファイルシステムには大きすぎるファイルです" "$kg/err"
check "keep going: folder clash named" grep -qF "コピーできませんでした: $kg/dst/clash: コピー元にある[clash]" "$kg/err"
check "keep going: end message counts" grep -qF "処理終了しましたが、3 個のファイルをコピーできませんでした。" "$kg/err"
chmod 700 "$work"

# --verify: each copy, a large one among them, is read back from the disk; honest copies pass.
fresh
head -c $((3 << 20)) /dev/urandom > "$work/src/big.bin"
"$cli" -y --verify "$work/src" "$work/dst" >/dev/null 2>"$work/err" </dev/null; rc=$?
check "verify: status" same "$rc" 0
check "verify: end" same "$(tail -n 1 "$work/err")" "情報: 処理終了しました。"
check "verify: copied" cmp -s "$work/src/big.bin" "$work/dst/big.bin"

# --keep-versions: the file a copy replaced is kept under the run's folder.
fresh
"$cli" -y --keep-versions "$work/src" "$work/dst" >/dev/null 2>&1 </dev/null; rc=$?
kept=("$work"/dst/.nimbra-versions/*/a.txt)
check "versions: status" same "$rc" 0
check "versions: the old file kept" same "$(cat "${kept[0]}")" "old a"
check "versions: its date kept" same "$(stat -c %Y "${kept[0]}")" "$(date -d '2010-01-01 00:00:00' +%s)"
check "versions: nothing else kept" same "$(cd "$work/dst/.nimbra-versions" && find . -type f | wc -l)" 1
"$cli" -y --version-days x "$work/src" "$work/dst" >/dev/null 2>&1 </dev/null
check "versions: a bad number of days" same "$?" 2

# --remote-workers: a number from 1 to 64; a local destination copies as ever.
fresh
"$cli" -y --remote-workers 8 "$work/src" "$work/dst" >/dev/null 2>&1 </dev/null
check "remote workers: status" same "$?" 0
for bad in 0 65 x; do
  "$cli" -y --remote-workers "$bad" "$work/src" "$work/dst" >/dev/null 2>"$work/err" </dev/null
  check "remote workers: '$bad' refused" same "$?:$(head -1 "$work/err")" "2:nimbra-cli: '$bad' は 1 から 64 までの数ではありません"
done

# A kill at any moment of a replacement with versions kept leaves the old file or the new
# one under the name, whole, never neither; a kept version is always the old file whole.
kv=$work/kill-versions
mkdir -p "$kv/src"
head -c $((6 << 20)) /dev/urandom > "$kv/src/big.bin"; touch -d '2020-01-01 00:00:00' "$kv/src/big.bin"
head -c $((6 << 20)) /dev/urandom > "$kv/old.bin"; touch -d '2010-01-01 00:00:00' "$kv/old.bin"
broken=0
for delay in 0 0.002 0.005 0.01 0.02 0.03 0.05 0.08 0.12 0.2; do
  rm -rf "$kv/dst"; mkdir -p "$kv/dst"; cp -p "$kv/old.bin" "$kv/dst/big.bin"
  "$cli" -yq --keep-versions "$kv/src" "$kv/dst" >/dev/null 2>&1 </dev/null &
  sleep "$delay"; kill -9 $! 2>/dev/null; wait $! 2>/dev/null
  if ! cmp -s "$kv/dst/big.bin" "$kv/old.bin" && ! cmp -s "$kv/dst/big.bin" "$kv/src/big.bin"; then
    broken=$((broken + 1)); echo "  after a kill at ${delay}s the name holds neither file"
  fi
  for kept in "$kv"/dst/.nimbra-versions/*/big.bin; do
    [ -e "$kept" ] && ! cmp -s "$kept" "$kv/old.bin" && { broken=$((broken + 1)); echo "  a kept version is not the old file"; }
  done
done
check "versions: a kill never leaves the name without a whole file" same "$broken" 0

# -q: a run that goes well prints nothing at all; what went wrong still shows, and so does a
# question declined for want of a terminal.
fresh
out=$("$cli" -yq "$work/src" "$work/dst" 2>"$work/err" </dev/null); rc=$?
check "quiet: status" same "$rc" 0
check "quiet: silent" same "$out|$(cat "$work/err")" "|"
check "quiet: copied" same "$(cat "$work/dst/a.txt")" "new a"
out=$("$cli" -yq --ask "$work/src" "$work/dst" 2>&1 </dev/null)
check "quiet: questions -y answered are not shown" same "$out" ""
"$cli" -yq "$work/missing" "$work/dst" >/dev/null 2>"$work/err" </dev/null
check "quiet: refusal shown" same "$(cat "$work/err")" "警告: コピーもとフォルダが存在しません。"
fresh
"$cli" -q "$work/src" "$work/dst" >/dev/null 2>"$work/err" </dev/null; rc=$?
check "quiet: declined question shown" same "$rc:$(cat "$work/err")" "3:確認: コピー開始していいですか？ -> キャンセル"

# An answer the terminal does not understand is asked again, never taken for "no".
fresh
printf 'yes please\nx\no\n' | script -qec "env -u LANGUAGE LC_ALL=en_US.UTF-8 '$cli' -q '$work/src' '$work/dst'" /dev/null >"$work/tty" 2>&1
check "re-ask: asked three times" same "$(tr '\r' '\n' < "$work/tty" | grep -o 'Answer not understood' | wc -l)" 2
check "re-ask: then copied" same "$(cat "$work/dst/a.txt")" "new a"
fresh
printf 'o\nmaybe\nn\n' | script -qec "env -u LANGUAGE LC_ALL=en_US.UTF-8 '$cli' --ask-overwrite '$work/src' '$work/dst'" /dev/null >"$work/tty" 2>&1
check "re-ask overwrite: declined only after a real no" same "$(cat "$work/dst/a.txt")" "old a"
check "re-ask overwrite: asked again" grep -q "Answer not understood" "$work/tty"

# One file is "1 file".
fresh
rm "$work/src/sub/b.txt"
script -qec "env -u LANGUAGE LC_ALL=en_US.UTF-8 '$cli' -y '$work/src' '$work/dst'" /dev/null </dev/null >"$work/tty" 2>&1
check "plural: one file" grep -q "^Copied 1 file, 5 B in " <(tr '\r' '\n' < "$work/tty")

# Extension lists as people write them: blanks after the commas, "*." or "." before, any case.
for only in "txt, doc" "*.txt,*.doc" ".TXT , .Doc"; do
  fresh
  printf 'doc' > "$work/src/d.doc"; touch -d '2020-01-02 03:04:06' "$work/src/d.doc"
  printf 'png' > "$work/src/p.png"; touch -d '2020-01-02 03:04:06' "$work/src/p.png"
  "$cli" -yq --only "$only" "$work/src" "$work/dst" >/dev/null 2>&1 </dev/null
  check "extension list '$only'" same "$(cd "$work/dst" && find . -type f | sort | tr '\n' ' ')" "./a.txt ./c.txt ./d.doc ./sub/b.txt "
done

# A file given where a folder is wanted is told as such, and nothing is created.
fresh
"$cli" -y "$work/src/a.txt" "$work/dst" >/dev/null 2>"$work/err" </dev/null; rc=$?
check "source is a file" same "$rc:$(cat "$work/err")" "2:警告: コピーもとはフォルダではなくファイルです。"
"$cli" -y "$work/src" "$work/dst/a.txt" >/dev/null 2>"$work/err" </dev/null; rc=$?
check "destination is a file" same "$rc:$(cat "$work/err")" "2:警告: コピー先はフォルダではなくファイルです。"
check "destination file left" same "$(cat "$work/dst/a.txt")" "old a"

# --status tells, for each destination a job completed into, when (local time) and how:
# nothing before the first job, nothing for a dry run or a refused job, the counts of the
# last completed job, "with failures" for a walk that ended on one, names escaped.
st=$work/status
mkdir -p "$st/src" "$st/dst" "$st/clash/src/x" "$st/clash/dst" "$st/ctl"$'\e'"dst"
printf 'a' > "$st/src/a.txt"; printf 'b' > "$st/src/b.txt"
printf f > "$st/clash/dst/x"; printf y > "$st/clash/src/x/y"
status() { XDG_STATE_HOME=$st/state "$cli" --status "$@" 2>&1; }
cli_in() { XDG_STATE_HOME=$st/state "$cli" -yq "$@" >/dev/null 2>&1 </dev/null; }
out=$(status); rc=$?
check "status: nothing yet" same "$rc:$out" "0:コピーを最後まで終えたコピー先はまだありません。"
cli_in -n "$st/src" "$st/dst"
cli_in "$st/missing" "$st/dst"
check "status: dry and refused runs record nothing" same "$(status)" "コピーを最後まで終えたコピー先はまだありません。"
cli_in "$st/src" "$st/dst"
cli_in "$st/src" "$st/dst"
cli_in "$st/clash/src" "$st/clash/dst"
cli_in "$st/src" "$st/ctl"$'\e'"dst"
when() {  # the local time of a completion, by the destination as the file writes it
  local at
  at=$(grep -F "$1"$'\t' "$st/state/Nimbra/destinations.txt" | tr '\t' '\n' | sed -n 's/^completed=//p')
  TZ=$2 date -d "@$at" '+%Y/%m/%d %-H:%M:%S'
}
out=$(TZ=Asia/Tokyo status); rc=$?
check "status: exit 0" same "$rc" 0
check "status: one block each, by folder" same "$(echo "$out" | sed 's/ディスク .*/ディスク …/')" "$st/clash/dst/
  $(when "$st/clash/dst/" Asia/Tokyo) に完了 (失敗あり): コピー 0 件、最新 0 件、失敗 0 件
  ディスク …
$st/ctl\x1bdst/
  $(when "$st/ctl\\x1bdst/" Asia/Tokyo) に完了: コピー 2 件、最新 0 件、失敗 0 件
  ディスク …
$st/dst/
  $(when "$st/dst/" Asia/Tokyo) に完了: コピー 0 件、最新 2 件、失敗 0 件
  ディスク …"
check "status: in local time" same "$(TZ=America/New_York status | sed -n 2p)" \
  "  $(when "$st/clash/dst/" America/New_York) に完了 (失敗あり): コピー 0 件、最新 0 件、失敗 0 件"
check "status: in English" same "$(env -u LC_ALL -u LANGUAGE LANG=en_US.UTF-8 TZ=UTC XDG_STATE_HOME=$st/state "$cli" --status | sed -n 2,3p | sed 's/disk .*/disk …/')" \
  "  completed with failures $(when "$st/clash/dst/" UTC): 0 copied, 0 up to date, 0 failed
  disk …"
rm -rf "$st/state"; mkdir -p "$st/state/Nimbra/destinations.txt"
out=$(status); rc=$?
check "status: unreadable records are an error" same "$rc" 2
check "status: unreadable records are named" grep -qF "$st/state/Nimbra/destinations.txt" <<<"$out"
check "status: in the help" grep -q -- "--status" <("$cli" --help)
check "status: in the completion" grep -q -- "--status" "$(dirname "$0")/../../completion/nimbra-cli.bash"

end_checks
