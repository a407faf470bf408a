#!/usr/bin/env bash
# The checks of install_test.sh, run from the moved prefix: WORK holds prefix/ and what the
# build tree's simulator wrote; MODE is hidden (SOURCE must then be out of sight) or visible.
# usage: run_installed.sh WORK MODE [SOURCE]
set -euo pipefail
work=$1
bin=$work/prefix/bin
games=$work/prefix/games  # the game and the simulator
cd "$work"
unset SKYHOP_DIR SKYHOP_SETTINGS SKYHOP_CLOUD_PROGRAM
if [ "$2" = hidden ] && [ -e "$3/CMakeLists.txt" ]; then
  echo "the checkout is still visible" >&2
  exit 1
fi

fail() { echo "FAILED: $*" >&2; exit 1; }

# The simulator plays the installed scenes as the checkout's, byte for byte, under the same id.
timeout 120 "$games/skyhop-sim" --scene TimeAttack --seconds 2 --dump - > sim.json || fail "skyhop-sim from the prefix"
cmp -s sim.json expected.json || fail "the installed simulator's dump differs from the build tree's"
[ "$(timeout 60 "$games/skyhop-sim" --build-id)" = "$(cat expected_id)" ] || fail "the installed build id differs"
[ "$(timeout 60 "$bin/skyhop-cloud" --build-id)" = "$(cat expected_id)" ] || fail "the installed server's build id differs"

# The game reads its installed assets: the sprite sheet, drawn without a window.
timeout 120 "$games/skyhop" gallery --shot gallery.png > gallery.txt || fail "skyhop gallery from the prefix"
[ -s gallery.png ] || fail "skyhop gallery wrote no picture"

for program in games/skyhop games/skyhop-sim bin/skyhop-cloud bin/skyhop-rooms; do
  timeout 60 "$work/prefix/$program" --help > help.txt || fail "$program --help"
  grep -q . help.txt || fail "$program --help printed nothing"
done

# Each server starts from the prefix, says where it listens, and is stopped by its process id.
start() {  # NAME LOG ARGS...
  local name=$1 log=$2
  shift 2
  "$bin/$name" "$@" > "$log" 2>&1 &
  local pid=$!
  for _ in $(seq 300); do
    if grep -q "listening" "$log"; then
      kill "$pid"
      wait "$pid" || true
      return 0
    fi
    kill -0 "$pid" 2> /dev/null || { cat "$log" >&2; fail "$name stopped at its start"; }
    sleep 0.1
  done
  kill -9 "$pid"
  cat "$log" >&2
  fail "$name did not start within 30 s"
}
start skyhop-cloud cloud.log --host 127.0.0.1 --port 0 --db "$work/cloud.sqlite"
start skyhop-rooms rooms.log --host 127.0.0.1 --port 0
echo "the installed programs run from $work/prefix ($2 checkout)"
