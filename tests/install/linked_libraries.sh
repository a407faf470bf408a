#!/usr/bin/env bash
# Each program links only what it uses: no window in the servers, no database driver in the
# game or the room server, no Redis client in the game (its own room server keeps its rooms in
# memory).
# usage: linked_libraries.sh GAME CLOUD ROOMS
set -euo pipefail
game=$1 cloud=$2 rooms=$3
status=0
refuse() {  # PROGRAM PATTERN WHAT
  local found
  found=$(ldd "$1" | grep -iE "$2" || true)
  if [ -n "$found" ]; then
    echo "FAILED: $(basename "$1") links $3:" >&2
    echo "$found" >&2
    status=1
  fi
}
refuse "$cloud" 'libSDL' "SDL"
refuse "$game" 'libpq|libsqlite|libhiredis' "a database driver or the Redis client"
refuse "$rooms" 'libSDL|libpq|libsqlite' "SDL or a database driver"
exit $status
