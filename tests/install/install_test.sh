#!/usr/bin/env bash
# cmake --install into an empty prefix, move the prefix elsewhere, and run the four programs
# from there with the checkout out of sight (an empty folder mounted over it, where the system
# lets a test make a mount namespace): they must find everything they read in the prefix.
# usage: install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$(cd "$2" && pwd)
work=$(mktemp -d /tmp/skyhop-install-XXXXXX)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/first" > "$work/install.log"
mv "$work/first" "$work/prefix"
cp "$(dirname "$0")/run_installed.sh" "$work/"

# What the build tree's simulator dumps over the checkout, to compare with the installed one's.
"$build/skyhop-sim" --scene TimeAttack --seconds 2 --dump "$work/expected.json"
"$build/skyhop-sim" --build-id > "$work/expected_id"

if unshare -m true 2> /dev/null; then
  unshare -m bash -c "mount -t tmpfs none '$source' && bash '$work/run_installed.sh' '$work' hidden '$source'"
else
  echo "no mount namespace here: the checkout stays visible (the programs lie outside the build tree)"
  bash "$work/run_installed.sh" "$work" visible
fi
