#!/usr/bin/env bash
# Builds the Debian package kelvo_<version>_amd64.deb with CPack from a Release
# build of kelvo and kelvo-cli (build-release/, shared with run.sh), then checks
# it with lintian and the menu entry with desktop-file-validate.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/ensure-packages.sh
# Only packaging needs these: dpkg-shlibdeps, the checkers, pdfinfo.
KELVO_PACKAGES+=(dpkg-dev file lintian desktop-file-utils poppler-utils)
ensure_packages

cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX=/usr
nice cmake --build build-release --target kelvo kelvo-cli kelvo-docs

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-release/CMakeCache.txt)
out=build-release/package
rm -rf "$out"
nice cpack --config build-release/CPackConfig.cmake -G DEB -B "$PWD/$out"
deb=$out/kelvo_${version}_amd64.deb
[ -f "$deb" ] || { echo "CPack made no $deb" >&2; exit 1; }

echo "== desktop-file-validate"
desktop-file-validate packaging/kelvo.desktop
echo "== the manual"
pdfinfo build-release/bin/kelvo-manual.pdf | grep -E '^(Title|Pages):'
echo "== lintian"
lintian --fail-on error --tag-display-limit 0 "$deb" || { echo "lintian found errors" >&2; exit 1; }
echo "Built $deb"
