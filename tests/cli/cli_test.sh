#!/usr/bin/env bash
# End-to-end checks of nimbra-cli on real folder trees.
set -u
cli=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state
passed=0 failed=0

check() {  # check NAME CONDITION...
  local name=$1; shift
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $name"; fi
}
same() { [ "$1" == "$2" ] || { echo "  expected: $2"; echo "  actual:   $1"; return 1; }; }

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
timeout 20 "$cli" --ask -y "$work/src" "$work/dst" >/dev/null 2>&1 </dev/null; rc=$?
check "ask with --yes" same "$rc" 0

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
# sub/ is not walked: script mode leaves CreateSubDir unavailable until a job line changes
# NewFileCopy or SubDirCopy.
check "script: lines" same "$(echo "$out" | cut -d: -f1 | tr '\n' ' ')" "1 2 3 "
check "script: second job" same "$(cat "$work/dst2/c.txt")" "same"
check "script: log file" test "$(ls "$work/logs" | grep -c '^NB[0-9]\{14\}\.Log$')" -ge 1
check "script: CR LF" grep -q $'\r$' "$work/logs"/NB*.Log
printf '1,"%s/src/","%s/dst/",1,1,1,0,x,0,0,0,0\n' "$work" "$work" > "$work/bad.nbs"
"$cli" -y --script "$work/bad.nbs" >/dev/null 2>"$work/err" </dev/null; rc=$?
check "script: conversion error" same "$rc:$(cat "$work/err")" "2:Nimbra: 'x' は整数ではありません."
printf 'pause "stop here"\n1,"%s/src/","%s/dst/",1,1,1,0,0,0,0,0,0\n' "$work" "$work" > "$work/pause.nbs"
"$cli" --script "$work/pause.nbs" >/dev/null 2>"$work/err" </dev/null; rc=$?
check "script: pause declined ends normally" same "$rc:$(tail -1 "$work/err")" "0:情報: コピーするファイルはありませんでした。"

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
check "unreadable settings: told" grep -q "cannot read the settings file" "$work/err"
rmdir "$work/config/Nimbra/nimbra.ini"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
