#!/usr/bin/env bash
# The same bits on every machine:
#   1. the x86-64 build (build/) with the library jar carrying both
#      architectures' libraries (the cross build's, step 2), and its whole
#      suite again on the C library's variants without FMA and AVX
#      (GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA,-FMA4,-AVX): the same
#      checksums, and Java.BundledNatives checks the jar;
#   2. a linux-aarch64 cross build (build-aarch64/, cmake/aarch64-linux-gnu.cmake)
#      and its tests under qemu-aarch64: first the checksums and the
#      bit-exactness suites on their own, then every other test but the
#      groups below; cmake --install of the cross build is used there by a C
#      program under qemu (PublicApi.InstalledPackage).
# Left out under qemu, for reasons of emulation, not of the code (they run
# natively in step 1 and in scripts/test.sh):
#   - the real-time tests (ThroughAlsa., RealTime., Captured., StressTest.,
#     PacedTest., PacedLifecycle., CallbackSafety., ServerFaults.,
#     ClientName.): they play through a JACK server whose clock an emulated
#     client cannot keep up with, and the arm64 ALSA plugins are not
#     installed;
#   - FloatToShortAllFloats: 2^32 conversions, more than ten minutes emulated.
# The JVM tests are not registered in a cross build (this machine's JVM
# cannot load an aarch64 library; a JVM under qemu would take minutes to
# start); Java.BundledNatives and Java.Javadoc, which load no library, run.
# The emulated tests get a /dev/shm of their own where the script runs as
# root: the arm64 JACK library would otherwise rebuild JACK's metadata
# database there in its own format, and this machine's x86-64 programs would
# then print complaints about it.
#   ZORV_JOBS=N  run N tests at once (default: every core)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
arm="$root/build-aarch64"
jobs="${ZORV_JOBS:-$(nproc)}"

ZORV_WITH_TEST_DEVICES=1 bash "$root/scripts/install-aarch64.sh"

echo "== linux-aarch64: cross build"
cmake -S "$root" -B "$arm" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORV_BUILD_TESTS=ON >/dev/null
cmake --build "$arm" -j "$jobs"
# An ELF shared object for aarch64 (machine 183 = 0xb7).
[[ "$(od -An -tx1 -j18 -N2 "$arm/libzorv.so" | tr -d ' \n')" == b700 ]]

echo "== x86-64: the jar with both architectures' libraries"
# The jar's copy stripped as the jar's own is (a tenth of the size).
aarch64-linux-gnu-strip --strip-unneeded -o "$arm/libzorv-stripped.so" "$arm/libzorv.so"
bash "$root/scripts/build.sh" "$root/build" -DZORV_BUILD_TESTS=ON \
  "-DZORV_JAR_OTHER_NATIVES=linux-aarch64=$arm/libzorv-stripped.so"

echo "== x86-64: the whole suite on the C library's variants without FMA and AVX"
(cd "$root/build" && GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA,-FMA4,-AVX \
  ctest --output-on-failure -j "$jobs" --timeout 300)

echo "== linux-aarch64: the tests under qemu-aarch64"
exact='LongPatches|VectorExact|VectorPaths|BandVoicePaths|KeptLanes|InterleavedLanes|KeptStateVariable|PlainMath|BandLimited'
excluded='^(ThroughAlsa|RealTime|Captured|StressTest|CallbackSafety|PacedTest|PacedLifecycle|ServerFaults|ClientName)\.|^FloatToShortAllFloats\.'
# An address-space bound the emulated program sets does not bound what the
# emulator maps for it, so a build under such a bound does not fail there.
excluded+='|^SawMultiBuild\.CopyThatCannotHaveItsMemoryLeavesAnEmptySet$'
isolate=()
if [[ "$(id -u)" -eq 0 ]] && unshare --mount --propagation private true 2>/dev/null; then
  isolate=(unshare --mount --propagation private bash -c 'mount -t tmpfs zorv-shm /dev/shm && exec "$@"' isolate)
else
  excluded+='|^HasAudioDevices\.|^TraceLevels/QuietLibraries\.'  # they read the JACK library's complaints
fi
(cd "$arm" && "${isolate[@]}" ctest --output-on-failure -j "$jobs" --timeout 300 --no-tests=error -R "$exact")
(cd "$arm" && "${isolate[@]}" ctest --output-on-failure -j "$jobs" --timeout 300 -E "$excluded|$exact")
