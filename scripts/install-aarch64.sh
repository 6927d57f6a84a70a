#!/usr/bin/env bash
# Installs, from Debian's packages, what the linux-aarch64 cross build and its
# tests under user-mode emulation need besides the native build's packages:
# the cross compiler, qemu, and the arm64 libraries the engine and the tests
# link (Debian's multiarch: the arm64 architecture is added to dpkg once).
# Packages already present are left alone (scripts/install-deps.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  sudo=()
  [[ "$(id -u)" -ne 0 ]] && sudo=(sudo)
  "${sudo[@]}" dpkg --add-architecture arm64
fi
packages=(g++-aarch64-linux-gnu qemu-user-static libc6:arm64 libstdc++6:arm64 portaudio19-dev:arm64 libgtest-dev:arm64
  libgmock-dev:arm64)
ZORV_EXTRA_PACKAGES="${ZORV_EXTRA_PACKAGES:-} ${packages[*]}" bash "$root/scripts/install-deps.sh"
