#!/usr/bin/env bash
# Installs the Debian packages the project needs (as root) and builds it into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" = 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  xargs -a tools/debian-packages.txt apt-get install -y -qq --no-install-recommends >/dev/null
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
