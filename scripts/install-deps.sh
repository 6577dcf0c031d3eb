#!/usr/bin/env bash
# Installs everything the project needs on a fresh Debian machine. Safe to run again.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config            # native build of the portable parts and tools
  g++-mingw-w64-i686 g++-mingw-w64-x86-64     # cross compilers for the Windows programs
  binutils-mingw-w64-i686 binutils-mingw-w64-x86-64   # windres, objdump for PE checks
  libgtest-dev libgmock-dev                   # unit tests
  libbenchmark-dev                            # benchmarks
  clang libclang-rt-14-dev                    # libFuzzer and sanitizers
  wine wine64 fonts-wine fonts-liberation     # runs the setup program; Wine's fonts, Times New Roman and Arial look-alikes
  xvfb x11-utils xauth                        # virtual display for the GUI tests
  imagemagick                                 # screenshots and pixel reads
  python3 python3-pytest python3-pil python3-yaml   # end-to-end test harness, pixel reads, YAML of the docs
  file icoutils                               # checks of the PE header kinds and resources
  qemu-user                                   # runs Wine's 32-bit loader here (scripts/wine-loader.sh)
  wine32:i386 libwine:i386 wine32-preloader:i386   # Wine's 32-bit loader, for the 32-bit release build
  time                                        # peak memory of mkdist (bench/mkdist/memory_bench.sh)
  gzip xz-utils zstd                          # the codec benchmark's yardsticks (bench/codec)
  osslsigncode                                # mkdist pack --sign-cert: Authenticode signature of Setup.exe
  openssl                                     # throw-away signing certificates made by the tests
  clang-format                                # the C++ layout (.clang-format), for the files one changes
)

# The 32-bit Wine packages come from the i386 architecture. Adding it also means that installing
# them upgrades the amd64 packages they must match (libc6 and others).
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "adding the i386 architecture (for Wine's 32-bit loader)"
  dpkg --add-architecture i386
  force_update=1
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})) || [[ -n ${force_update:-} ]]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  if ((${#missing[@]})); then
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
else
  echo "all dependencies present"
fi
