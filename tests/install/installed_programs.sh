#!/usr/bin/env bash
# The installed programs on a prefix the user may not write: `cmake --install` of the build into a
# temporary prefix, then both programs started offscreen with a temporary HOME. They must make the
# per-user data tree from the installed demo tree once, share it, open their windows on it, and leave
# the prefix and a tree given with --data untouched.
# As root (CI), the programs run as the user nobody, for whom the root-owned prefix is really
# read-only; as any other user the prefix is made read-only with chmod.
set -euo pipefail
build=$1
work=$(mktemp -d)
cleanup() { chmod -R u+w "$work" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
chmod 755 "$work"
prefix=$work/prefix
home=$work/home
mkdir -p "$home" "$work/runtime" "$work/given"
cmake --install "$build" --prefix "$prefix" >/dev/null

as_user=()
if [ "$(id -u)" = 0 ]; then
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  chown -R nobody:nogroup "$home" "$work/runtime" "$work/given"
else
  chmod -R a-w "$prefix"
fi
chmod 700 "$work/runtime"
touch "$work/installed.stamp"

fail() { echo "FAIL: $*"; echo "--- stdout"; cat "$work/out"; echo "--- stderr"; cat "$work/err"; exit 1; }

# start [VAR=value ...] -- program args...: runs it until it prints its "ready" line (or ends), then
# ends it; its output is in $work/out and $work/err.
start() {
  local vars=()
  while [ "$1" != -- ]; do vars+=("$1"); shift; done
  shift
  "${as_user[@]}" env -i HOME="$home" XDG_RUNTIME_DIR="$work/runtime" PATH=/usr/bin:/bin LC_ALL=C.UTF-8 \
    QT_QPA_PLATFORM=offscreen WORDFERN_AO=null WORDFERN_BENCH_READY=1 PEBBLEDRILL_BENCH_READY=1 \
    "${vars[@]}" "$@" >"$work/out" 2>"$work/err" &
  local pid=$!
  for _ in $(seq 600); do
    grep -q '^ready' "$work/out" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" || true
}

check_tree() { # check_tree DIR: a complete tree of real files the user owns and may write
  local tree=$1
  for f in pic/lianxi/dc.bmp data/lianxi.mdb music/Clique.wav; do
    [ -f "$tree/$f" ] || fail "$tree/$f was not made"
  done
  [ -d "$tree/setting" ] || fail "$tree/setting was not made"
  [ -z "$(find "$tree" -type l)" ] || fail "the tree in $tree holds links"
  local notmine
  notmine=$("${as_user[@]}" find "$tree" ! -writable)
  [ -z "$notmine" ] || fail "the user may not write: $notmine"
}

# The Access import helper, where both programs look for it.
[ -x "$prefix/libexec/wordfern/wordfern-import" ] || fail "the import helper is not installed in libexec/wordfern"
[ -x "$prefix/libexec/wordfern/wordfern-pitch" ] || fail "the pitch helper is not installed in libexec/wordfern"

# 1. Without XDG_DATA_HOME: the mini reader's first start makes ~/.local/share/wordfern.
tree=$home/.local/share/wordfern
start -- "$prefix/bin/pebbledrill"
grep -qx "ready" "$work/out" || fail "pebbledrill did not come up"
grep -qx "pebbledrill: made your data tree $tree from $prefix/share/wordfern/demo" "$work/err" \
  || fail "pebbledrill did not say where it made the data tree"
check_tree "$tree"
"${as_user[@]}" sh -c "printf '[kept]\r\nmine=1\r\n' >>'$tree/setting/system.ini'"

# 2. The trainer finds the same tree: nothing copied again, the learner's file kept.
start -- "$prefix/bin/wordfern" --main
grep -Eqx "ready [1-9][0-9]*" "$work/out" || fail "wordfern's main window did not come up with its words"
! grep -q "made your data tree" "$work/err" || fail "wordfern copied the tree again"
grep -q "mine=1" "$tree/setting/system.ini" || fail "the learner's settings were overwritten"

# 3. XDG_DATA_HOME names the place.
start XDG_DATA_HOME="$home/xdg" -- "$prefix/bin/wordfern" --main
grep -Eqx "ready [1-9][0-9]*" "$work/out" || fail "wordfern did not come up on a new XDG_DATA_HOME"
grep -qx "wordfern: made your data tree $home/xdg/wordfern from $prefix/share/wordfern/demo" "$work/err" \
  || fail "wordfern did not make its tree under XDG_DATA_HOME"
check_tree "$home/xdg/wordfern"

# 4. A tree given with --data is used as it is, never filled from the demo tree.
start -- "$prefix/bin/wordfern" --data "$work/given" --import
[ -z "$(ls -A "$work/given")" ] || fail "the folder given with --data was filled"
grep -q "made your data tree" "$work/err" && fail "a tree was made although --data was given"

# Nothing in the prefix was written.
changed=$(find "$prefix" -newer "$work/installed.stamp")
[ -z "$changed" ] || { echo "FAIL: the installed prefix was written: $changed"; exit 1; }
echo "PASS"
