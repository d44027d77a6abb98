#!/usr/bin/env bash
# Installs the Debian packages that building and testing Kolvane needs, only those missing.
# Usage: tools/install-deps.sh [--i386]
set -euo pipefail

pkgs=(
  build-essential cmake ninja-build ccache pkg-config clang clang-format python3 lld mold
  libfreetype-dev libfontconfig-dev libgtk-3-dev libpng-dev libjpeg62-turbo-dev libtiff-dev
  libgif-dev libasound2-dev zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev xvfb xauth weston openbox libxtst-dev libpixman-1-dev libpython3-dev libmypaint-dev fonts-dejavu-core
  poppler-utils xclip
)
if [ "${1:-}" = "--i386" ]; then
  pkgs+=(gcc-multilib g++-multilib qemu-user libgtest-dev:i386 libgmock-dev:i386 zlib1g-dev:i386
         libpng-dev:i386 libjpeg62-turbo-dev:i386 libtiff-dev:i386 libgif-dev:i386
         libfreetype-dev:i386 libfontconfig-dev:i386 libasound2-dev:i386)
fi

native=$(dpkg --print-architecture)
installed() {
  # A name without an architecture means the machine's own (or an all-architecture package).
  local want="$1" alt="$1"
  [[ "$1" == *:* ]] || alt="$1:$native"
  dpkg-query -W -f='${binary:Package} ${db:Status-Status}\n' "$1" 2>/dev/null |
    awk -v a="$want" -v b="$alt" '($1 == a || $1 == b) && $2 == "installed" {found = 1} END {exit !found}'
}
missing=()
for p in "${pkgs[@]}"; do
  installed "$p" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "install-deps: installing ${missing[*]}"
if [ "${1:-}" = "--i386" ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
