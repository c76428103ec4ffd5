#!/usr/bin/env bash
# Installs the Debian packages that quivel needs to build, test and run.
# Sourced by test.sh and run.sh; safe to run again: it installs only what is
# missing, and runs apt-get update only when it has something to install.
set -euo pipefail

quivel_packages=(
  build-essential cmake pkg-config
  libsdl1.2-dev libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri
  libgtest-dev libbenchmark-dev
  xvfb xauth xdotool imagemagick x11-apps python3 util-linux strace
  nlohmann-json3-dev libplplot-dev plplot-driver-cairo
  libimgui-dev fonts-dejavu-core libpng-dev
)
# Fuzzing needs clang's libFuzzer (and llvm's coverage tools for
# fuzz.sh --coverage); only scripts/fuzz.sh asks for it.
quivel_fuzz_packages=(clang libclang-rt-14-dev libfuzzer-14-dev llvm)
# scripts/build-clang.sh builds the programs a second time with clang.
quivel_clang_packages=(clang)
# scripts/test-sdl12-compat.sh runs the tests again on sdl12-compat, the
# SDL 1.2 over SDL 2 that installs beside the classic library.
quivel_sdl12_compat_packages=(libsdl1.2-compat)
# scripts/test-map-slurm.sh starts a one-node Slurm cluster of its own to run
# scripts/map-slurm.sh on; nothing else needs Slurm.
quivel_slurm_packages=(slurmctld slurmd slurm-client munge python3)
# Only scripts/function-size.sh asks for clang-tidy.
quivel_lint_packages=(clang-tidy)
# Only scripts/memcheck.sh asks for valgrind.
quivel_memcheck_packages=(valgrind)

# The browser build (scripts/build-web.sh, ./run.sh --web) needs Debian's
# emscripten; its test (scripts/test-web.sh) also drives Debian's chromium
# from node. npm comes with node where node was installed from elsewhere;
# test-web.sh asks for Debian's npm only when there is no npm at all.
quivel_web_build_packages=(emscripten python3)
quivel_web_test_packages=(emscripten python3 chromium nodejs fonts-dejavu-core)

quivel_install() {
  local missing=()
  local p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}" >&2
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
      sudo=(sudo)
    else
      echo "Missing packages (${missing[*]}) and no root or sudo to install them." >&2
      return 1
    fi
  fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

# The page tests' puppeteer-core, as tests/web/package.json pins it, into
# tests/web/node_modules: it drives the chromium that Debian installed and
# downloads no browser. No lockfile is written. Run from the project root.
quivel_puppeteer() {
  local wanted have
  wanted=$(node -p "require('./tests/web/package.json').dependencies['puppeteer-core']")
  have=$(node -p "try { require('./tests/web/node_modules/puppeteer-core/package.json').version } catch (e) { '' }")
  if [ "$have" != "$wanted" ]; then
    (cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm install --no-package-lock --no-audit --no-fund --loglevel=error)
  fi
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  quivel_install "${quivel_packages[@]}"
fi
