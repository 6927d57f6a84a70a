#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build and the tests need and
# the machine lacks. Packages already present are left alone.
set -euo pipefail

packages=(cmake make g++ pkg-config googletest libgtest-dev libgmock-dev portaudio19-dev)
# The Java bindings: Debian's JDK 17 builds and runs them, JUnit 4 tests them.
packages+=(openjdk-17-jdk-headless junit4)
# The real-time tests play through a JACK dummy server reached by ALSA's jack plugin.
if [[ "${ZORV_WITH_TEST_DEVICES:-0}" == 1 ]]; then
  packages+=(jackd2 libasound2-plugins)
fi
# Callers may ask for more (the benchmarks need libbenchmark-dev).
read -r -a extra <<< "${ZORV_EXTRA_PACKAGES:-}"
packages+=("${extra[@]}")

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[[ "$(id -u)" -ne 0 ]] && sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
