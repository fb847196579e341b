#!/usr/bin/env bash
# The Debian package as a learner gets it: builds the package of a build folder (cpack -G DEB), makes
# a minimal Debian 12 system with debootstrap, installs the package there with
# `apt-get install ./wordfern_*.deb` (which must bring every library the programs need, libmpv too),
# then starts both programs as a normal user, offscreen and with a null audio output, and checks that
# each plays a clip of the demo course.
#
#   bash tools/package-test.sh [BUILD_DIR]      (as root; BUILD_DIR defaults to build)
#
# Needs the network (the Debian mirror, WF_DEBIAN_MIRROR, default http://deb.debian.org/debian) and
# about 1.5 GB in the temporary folder (TMPDIR). Prints PASS at the end, or FAIL with the reason.
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
mirror=${WF_DEBIAN_MIRROR:-http://deb.debian.org/debian}

[ "$(id -u)" = 0 ] || { echo "FAIL: run as root (debootstrap and chroot need it)"; exit 1; }
if ! command -v debootstrap >/dev/null; then
  apt-get install -y debootstrap >/dev/null
fi

work=$(mktemp -d)
root=$work/root
cleanup() {
  for m in "$root/proc" "$root/dev/pts"; do
    mountpoint -q "$m" 2>/dev/null && umount -l "$m"
  done
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; exit 1; }

echo "== the package"
rm -f "$build"/wordfern_*.deb
(cd "$build" && cpack -G DEB >/dev/null) || fail "cpack -G DEB failed in $build"
deb=$(ls "$build"/wordfern_*.deb)
dpkg-deb -f "$deb" Depends | grep -qw libmpv2 || fail "the package does not depend on libmpv2"
# The course maker's libraries are opened with its module, which dpkg-shlibdeps reads as well.
dpkg-deb -c "$deb" | grep -q '/wordfern/wordfern-maker.so$' || fail "the package holds no course maker module"
for dep in libavformat59 libespeak-ng1 libmecab2; do
  dpkg-deb -f "$deb" Depends | grep -qw "$dep" || fail "the package does not depend on $dep (the course maker's)"
done
dpkg-deb -f "$deb" Depends | grep -q open-jtalk-mecab-naist-jdic || fail "the package does not depend on the accent dictionary"
dpkg-deb -f "$deb" Depends | grep -q libaubio || fail "the package does not depend on aubio (the pitch helper)"

echo "== a minimal Debian 12 system"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$work/debootstrap.log" 2>&1 \
  || { tail -20 "$work/debootstrap.log"; fail "debootstrap could not make the system (is $mirror reachable?)"; }
mount -t proc proc "$root/proc"
mkdir -p "$root/dev/pts"
mount -t devpts devpts "$root/dev/pts"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# No service starts inside the chroot.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"

echo "== apt-get install ./$(basename "$deb")"
cp "$deb" "$root/root/"
inside() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 \
  DEBIAN_FRONTEND=noninteractive "$@"; }
inside apt-get update >"$work/apt.log" 2>&1 || { tail -20 "$work/apt.log"; fail "apt-get update failed"; }
inside sh -c 'cd /root && apt-get install -y --no-install-recommends ./wordfern_*.deb' >>"$work/apt.log" 2>&1 \
  || { tail -30 "$work/apt.log"; fail "the package did not install"; }
inside sh -c 'ls /usr/lib/*/libmpv.so.2' >/dev/null || fail "libmpv.so.2 was not installed with the package"
inside useradd --create-home learner

# play PROGRAM ARGS...: runs the installed program as the learner until it prints LINE (or ends, or
# a minute passes), then ends it; its output is in $work/out and $work/err.
play() {
  local line=$1; shift
  chroot --userspec=learner:learner "$root" env -i HOME=/home/learner PATH=/usr/bin:/bin LC_ALL=C.UTF-8 \
    XDG_RUNTIME_DIR=/tmp QT_QPA_PLATFORM=offscreen WORDFERN_AO=null \
    WORDFERN_BENCH_READY=1 WORDFERN_BENCH_PLAY=1 PEBBLEDRILL_BENCH_READY=1 \
    "$@" >"$work/out" 2>"$work/err" &
  local pid=$!
  for _ in $(seq 600); do
    grep -qx "$line" "$work/out" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" || true
  grep -qx "$line" "$work/out" || {
    echo "--- stdout"; cat "$work/out"; echo "--- stderr"; cat "$work/err"
    fail "$1 did not play a clip"
  }
  ! grep -q "libmpv" "$work/err" || { cat "$work/err"; fail "$1 could not use libmpv"; }
}

echo "== pebbledrill plays a clip"
play ready /usr/bin/pebbledrill
echo "== wordfern plays a clip"
play played /usr/bin/wordfern --main
echo "== wordfern makes a course with its maker module"
printf '山,やま,山\n海,うみ,海\n' >"$root/home/learner/words.csv"
chroot --userspec=learner:learner "$root" env -i HOME=/home/learner PATH=/usr/bin:/bin LC_ALL=C.UTF-8 \
  wordfern --make-course --words /home/learner/words.csv --name 'Package Test' >"$work/out" 2>"$work/err" \
  || { cat "$work/err"; fail "wordfern --make-course did not make the course"; }
echo "== wordfern --accent reads the installed accent dictionary"
accent=$(printf '橋\tはし\n' | chroot --userspec=learner:learner "$root" env -i HOME=/home/learner PATH=/usr/bin:/bin \
  LC_ALL=C.UTF-8 /usr/bin/wordfern --accent 2>&1) || { echo "$accent"; fail "wordfern --accent failed"; }
[ "$accent" = "$(printf '橋\tはし\t2\t2')" ] || { echo "$accent"; fail "wordfern --accent gave no accent"; }
echo "PASS"
