#!/usr/bin/env bash
# End-to-end checks of nimbra-cli.exe under Wine on real folder trees: Japanese names, the
# two-second rule, a CP932 script, Ctrl-C and a killed run. Wine shows the build machine's
# files on drive Z:, so the trees are made and checked from here.
set -u
cli=$1
wine=${2:-wine}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
win() { local path=${1//\//\\}; printf 'Z:%s' "$path"; }
export XDG_CONFIG_HOME=$(win "$work/config") XDG_STATE_HOME=$(win "$work/state")
passed=0 failed=0

source "$(dirname "$0")/../../scripts/lib/common.sh"
run() { "$wine" "$cli" "$@"; }

fresh() {
  rm -rf "$work/src" "$work/dst"
  mkdir -p "$work/src/写真/二〇二〇年" "$work/dst"
  printf 'new a' > "$work/src/日付.txt"; touch -d '2020-01-02 03:04:06' "$work/src/日付.txt"
  printf 'old a' > "$work/dst/日付.txt"; touch -d '2010-01-01 00:00:00' "$work/dst/日付.txt"
  printf 'b' > "$work/src/写真/二〇二〇年/海.jpg"; touch -d '2020-01-02 03:04:06' "$work/src/写真/二〇二〇年/海.jpg"
}

# Japanese names, both separators on the command line, and the log lines with the native one.
fresh
W=$(win "$work")
out=$(run -y "$(win "$work/src")" "Z:$work/dst" 2>"$work/err" </dev/null); rc=$?
check "japanese: exit status" same "$rc" 0
check "japanese: log lines" same "$out" "1:$W\\src\\写真\\二〇二〇年\\海.jpg,サイズ:1,Date:2020/01/02 3:04:06→$W\\dst\\写真\\二〇二〇年\\海.jpg
2:$W\\src\\日付.txt,サイズ:5,Date:2020/01/02 3:04:06→$W\\dst\\日付.txt,Date:2010/01/01"
check "japanese: boxes" same "$(tr -d '\r' < "$work/err")" "確認: コピー開始していいですか？ -> OK
情報: 処理終了しました。"
check "japanese: copied" same "$(cat "$work/dst/日付.txt"):$(cat "$work/dst/写真/二〇二〇年/海.jpg")" "new a:b"
check "japanese: date kept" same "$(stat -c %Y "$work/dst/写真/二〇二〇年/海.jpg")" "$(date -d '2020-01-02 03:04:06' +%s)"
check "japanese: nothing else" same "$(find "$work/dst" | sed "s|$work/||" | sort | tr '\n' ' ')" \
  "dst dst/写真 dst/写真/二〇二〇年 dst/写真/二〇二〇年/海.jpg dst/日付.txt "

# Dates compare as moments in two-second steps: a second apart is one time (with the same
# size), two seconds apart the source is newer.
printf 'kept.' > "$work/dst/日付.txt"; touch -d '2020-01-02 03:04:07' "$work/dst/日付.txt"
run -y "$(win "$work/src")" "$(win "$work/dst")" >/dev/null 2>&1 </dev/null
check "two seconds: same step kept" same "$(cat "$work/dst/日付.txt")" "kept."
touch -d '2020-01-02 03:04:09' "$work/src/日付.txt"
run -y "$(win "$work/src")" "$(win "$work/dst")" >/dev/null 2>&1 </dev/null
check "two seconds: next step copied" same "$(cat "$work/dst/日付.txt")" "new a"

# A script written on Windows: CP932, CR LF, "/" in its folders.
fresh
printf '# 夜\r\n1,"%s/src/","%s/dst/",1,1,1,0,0,0,0,0,0\r\n' "Z:$work" "Z:$work" | iconv -f UTF-8 -t CP932 > "$work/jobs.nbs"
run -y --script "$(win "$work/jobs.nbs")" >/dev/null 2>"$work/err" </dev/null; rc=$?
check "cp932 script: status" same "$rc" 0
check "cp932 script: copied" same "$(cat "$work/dst/日付.txt")" "new a"

# Refusals keep their exit status and box.
run -y "$(win "$work/missing")" "$(win "$work/dst")" >/dev/null 2>"$work/err" </dev/null; rc=$?
check "missing source: status" same "$rc:$(tr -d '\r' < "$work/err")" "2:警告: コピーもとフォルダが存在しません。"

# The destination's disk is remembered; when the destination is gone later (the stick not
# plugged in), an unattended run refuses the job and creates nothing.
# In the records a backslash of the path is written "\\".
check "disk: remembered" same "$(grep -c 'dst\\\\'$'\t''volume=..*'$'\t''type=' "$work/state/Nimbra/destinations.txt")" 1
# --status names the folder as the job used it, and the time by the zone's own rules.
out=$(run --status 2>&1); rc=$?
out=$(tr -d '\r' <<<"$out")
at=$(tr '\t' '\n' < "$work/state/Nimbra/destinations.txt" | sed -n 's/^completed=//p')
check "status" same "$rc:$(echo "$out" | head -2)" "0:$W\\dst\\
  $(date -d "@$at" '+%Y/%m/%d %-H:%M:%S') に完了: コピー 2 件、最新 0 件、失敗 0 件"
rm -rf "$work/dst"
run -y "$(win "$work/src")" "$(win "$work/dst")" >/dev/null 2>"$work/err" </dev/null; rc=$?
check "disk gone: refused" same "$rc:$(tr -d '\r' < "$work/err" | grep -c '^警告: コピー先フォルダ\[.*\]がありません。')" "2:1"
check "disk gone: nothing created" test ! -e "$work/dst"

# Ctrl-C during a large copy (Wine hands SIGINT to the console control handler): the old
# file stays, the status is 3 and nothing partial is left.
big_run() {
  fresh
  fallocate -l 1G "$work/src/big.bin"; touch -d '2020-01-01' "$work/src/big.bin"
  printf 'old big' > "$work/dst/big.bin"; touch -d '2010-01-01' "$work/dst/big.bin"
  rm -rf "$work/src/日付.txt" "$work/src/写真"
  "$wine" "$cli" -y -q "$(win "$work/src")" "$(win "$work/dst")" >/dev/null 2>"$work/err" </dev/null &
  pid=$!
  for _ in $(seq 1 4000); do
    compgen -G "$work/dst/.nimbra-*.part" >/dev/null && break
    sleep 0.005
  done
}
big_run
kill -INT "$pid"; wait "$pid"; rc=$?
check "interrupt: status" same "$rc" 3
check "interrupt: old file" same "$(cat "$work/dst/big.bin")" "old big"
check "interrupt: no partial file" same "$(ls -A "$work/dst" | tr '\n' ' ')" "big.bin 日付.txt "
check "interrupt: reported" same "$(tr -d '\r' < "$work/err" | tail -1)" "情報: コピーを中止しました。"

# Killed outright: the staged copy was to be deleted on closing, so it goes with the process.
big_run
kill -KILL "$pid"; wait "$pid" 2>/dev/null
for _ in $(seq 1 200); do
  compgen -G "$work/dst/.nimbra-*.part" >/dev/null || break
  sleep 0.05
done
check "killed: old file" same "$(cat "$work/dst/big.bin")" "old big"
check "killed: no leftover" same "$(ls -A "$work/dst" | tr '\n' ' ')" "big.bin 日付.txt "

end_checks
