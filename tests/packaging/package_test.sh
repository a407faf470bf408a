#!/usr/bin/env bash
# Makes the Debian packages from the build, checks them with lintian, installs them into a
# fresh root with dpkg, verifies the systemd units, and runs the game headless and both
# servers from the installed files.
#   package_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/cpack" \
  -D CPACK_OUTPUT_FILE_PREFIX="$work/packages" > "$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
debs=("$work"/packages/*.deb)
[ ${#debs[@]} -eq 4 ] || fail "expected 4 packages, got: ${debs[*]}"
for p in skyhop skyhop-data skyhop-cloud skyhop-rooms; do
  ls "$work"/packages/"${p}"_*.deb >/dev/null || fail "no package $p"
done

# Dependencies come from the libraries linked: the servers need no SDL, the room server no
# database client.
depends() { dpkg-deb -f "$work"/packages/"$1"_*.deb Depends; }
depends skyhop | grep -q libsdl2-2.0-0 || fail "skyhop does not depend on SDL: $(depends skyhop)"
depends skyhop-rooms | grep -q libenet || fail "skyhop-rooms does not depend on ENet"
if depends skyhop-rooms | grep -Eq 'libsdl2|libpq'; then fail "skyhop-rooms depends on $(depends skyhop-rooms)"; fi
if depends skyhop-cloud | grep -q libsdl2; then fail "skyhop-cloud depends on SDL: $(depends skyhop-cloud)"; fi

# lintian finds no error (warnings are shown).
if command -v lintian >/dev/null; then
  lintian --fail-on error --tag-display-limit 0 "${debs[@]}" 2>&1 | grep -v 'root privileges' || true
  lintian --fail-on error "${debs[@]}" > /dev/null 2>&1 || fail "lintian reports errors"
else
  fail "lintian is not installed"
fi

# A fresh root: an empty dpkg database; the libraries come from this machine.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
dpkg --root="$root" --force-depends --force-script-chrootless --log=/dev/null -i "${debs[@]}" \
  > "$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i"; }
for f in usr/games/skyhop usr/games/skyhop-sim usr/bin/skyhop-cloud usr/bin/skyhop-rooms \
         etc/skyhop/cloud.json etc/skyhop/rooms.json lib/systemd/system/skyhop-cloud.service \
         lib/systemd/system/skyhop-rooms.service usr/share/applications/skyhop.desktop \
         usr/share/skyhop/scenes/Menu.json usr/share/doc/skyhop-cloud/examples/haproxy.cfg; do
  [ -e "$root/$f" ] || fail "not installed: /$f"
done
grep -qx /etc/skyhop/cloud.json "$root/var/lib/dpkg/info/skyhop-cloud.conffiles" || fail "cloud.json is no conffile"

# The units, with their programs where this root has them.
units=$work/units
mkdir -p "$units"
for u in skyhop-cloud skyhop-rooms; do
  sed "s#^\(Exec[A-Za-z]*\)=/usr/#\1=$root/usr/#" "$root/lib/systemd/system/$u.service" > "$units/$u.service"
done
systemd-analyze verify "$units"/*.service || fail "systemd-analyze verify"

# The installed programs run from the root's files; the build tree and the checkout are out of
# their way (a scratch working folder, no settings in the environment).
cd "$work"
unset SKYHOP_SETTINGS
out=$("$root/usr/games/skyhop-sim" --scene TimeAttack --seconds 2 --dump - --data "$work/data")
echo "$out" | grep -q '"TimeAttack"' || fail "the installed simulator did not play TimeAttack: $out"

wait_for() {  # FILE TEXT: until the log says TEXT, at most 20 s
  for _ in $(seq 200); do grep -q "$2" "$1" 2>/dev/null && return 0; sleep 0.1; done
  cat "$1"; return 1
}
# The shipped config holds no key: the check names it; with one set, it passes.
if "$root/usr/bin/skyhop-cloud" --check-config "$root/etc/skyhop/cloud.json" > "$work/check.log" 2>&1; then
  fail "the shipped cloud.json passed its check without an application key"
fi
grep -q "application key" "$work/check.log" || fail "the check did not name the key: $(cat "$work/check.log")"
sed 's#"applicationKey": ""#"applicationKey": "package-test"#' "$root/etc/skyhop/cloud.json" > "$work/cloud.json"
"$root/usr/bin/skyhop-cloud" --check-config "$work/cloud.json" > "$work/check.log" 2>&1 || fail "check-config: $(cat "$work/check.log")"

"$root/usr/bin/skyhop-cloud" --settings "$root/etc/skyhop/cloud.json" --app-key package-test \
  --port 0 --db "$work/cloud.sqlite" > "$work/cloud.log" 2>&1 &
pids+=($!)
wait_for "$work/cloud.log" "listening on" || fail "skyhop-cloud did not start"
port=$(sed -n 's#.*listening on http://[^:]*:\([0-9]*\).*#\1#p' "$work/cloud.log" | head -1)
exec 3<>"/dev/tcp/127.0.0.1/$port"
printf 'GET /1/ads HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n' >&3
answer=$(timeout 10 cat <&3 || true)
exec 3>&-
echo "$answer" | head -1 | grep -q 'HTTP/1.1 [24]' || fail "skyhop-cloud answered: $answer"

# The example HAProxy configuration is valid as shipped, and in front of an installed server
# (its server lines pointed at that one) it passes a request through.
example=$root/usr/share/doc/skyhop-cloud/examples/haproxy.cfg
grep -q '^    server s1 127.0.0.1:8766$' "$example" || fail "the HAProxy example names no server"
SKYHOP_CLOUD_LISTEN=127.0.0.1:8765 haproxy -c -q -f "$example" || fail "haproxy -c refuses the example"
"$root/usr/bin/skyhop-cloud" --settings "$root/etc/skyhop/cloud.json" --app-key package-test \
  --port 0 --db "$work/behind.sqlite" --proxy-protocol > "$work/behind.log" 2>&1 &
pids+=($!)
wait_for "$work/behind.log" "listening on" || fail "skyhop-cloud --proxy-protocol did not start"
behind=$(sed -n 's#.*listening on http://[^:]*:\([0-9]*\).*#\1#p' "$work/behind.log" | head -1)
grep -v '^    server s[23] ' "$example" | sed "s#^    server s1 127.0.0.1:8766\$#    server s1 127.0.0.1:$behind#" \
  > "$work/haproxy.cfg"
front=
for _ in 1 2 3 4 5; do  # a port nobody listens on; another try if it was taken meanwhile
  try=$((20000 + RANDOM % 40000))
  ss -Htln "sport = :$try" | grep -q . && continue
  SKYHOP_CLOUD_LISTEN=127.0.0.1:$try haproxy -db -f "$work/haproxy.cfg" > "$work/haproxy.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do
    kill -0 "${pids[-1]}" 2>/dev/null || break
    ss -Htln "sport = :$try" | grep -q . && { front=$try; break 2; }
    sleep 0.1
  done
done
[ -n "$front" ] || { cat "$work/haproxy.log"; fail "haproxy did not start with the example"; }
healthz() {
  exec 3<>"/dev/tcp/127.0.0.1/$front" || return 0
  printf 'GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n' >&3
  timeout 5 cat <&3 | head -1 || true
  exec 3>&-
}
answer=
for _ in $(seq 50); do  # until its health check has taken the server in
  answer=$(healthz)
  echo "$answer" | grep -q 'HTTP/1.1 200' && break
  sleep 0.1
done
echo "$answer" | grep -q 'HTTP/1.1 200' \
  || { cat "$work/haproxy.log"; fail "through the HAProxy example /healthz answered: $answer"; }

"$root/usr/bin/skyhop-rooms" --check-config "$root/etc/skyhop/rooms.json" | grep -qx ok \
  || fail "skyhop-rooms --check-config refuses the packaged rooms.json"
"$root/usr/bin/skyhop-rooms" --settings "$root/etc/skyhop/rooms.json" --host 127.0.0.1 --port 0 \
  > "$work/rooms.log" 2>&1 &
pids+=($!)
wait_for "$work/rooms.log" "listening on" || fail "skyhop-rooms did not start"
echo "packages: ${debs[*]##*/}"
echo PASS
