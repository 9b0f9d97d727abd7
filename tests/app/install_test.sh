#!/usr/bin/env bash
# Installs the build to a temporary prefix, moves the prefix, and runs the player and gm-server
# from there, in a folder away from the sources: each must find the config installed with it.
# Arguments: the cmake program and the build folder.
set -euo pipefail
cmake=$1
build=$2
tmp=$(mktemp -d)
server=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
  echo "install test: $*" >&2
  exit 1
}

"$cmake" --install "$build" --prefix "$tmp/prefix" >/dev/null
mv "$tmp/prefix" "$tmp/moved"
prefix=$tmp/moved
share=$prefix/share/ragdoll-blast
[ -f "$share/config/game.json" ] || fail "no config/game.json installed"
[ -f "$share/config/gm-server.json" ] || fail "no config/gm-server.json installed"
[ -f "$prefix/share/doc/ragdoll-blast/THIRD_PARTY_NOTICES.md" ] || fail "no third-party notices installed"
mkdir "$tmp/elsewhere"
cd "$tmp/elsewhere"

# gm-server: serves on a free port from the installed config.
"$prefix/bin/ragdoll-blast-gm-server" --port 0 --db "$tmp/gm.db" >server.out 2>server.err &
server=$!
for _ in $(seq 100); do
  grep -q "^listening on 127.0.0.1:" server.out && break
  sleep 0.05
done
grep -q "^listening on 127.0.0.1:" server.out || fail "gm-server did not listen: $(cat server.err)"
grep -q "info: config from $share/config/gm-server.json," server.err ||
  fail "gm-server did not read the installed config: $(cat server.err)"
port=$(sed -n 's/^listening on 127.0.0.1:\([0-9]*\)$/\1/p' server.out)

# The player: headless, a few frames, the installed settings, the installed server reached, no
# warning.
"$prefix/bin/ragdoll-blast" --headless --frames=3 --data="$tmp/data" --gm-url="http://127.0.0.1:$port" >game.out 2>game.err ||
  fail "game exited $?: $(cat game.err)"
grep -q "^ran 3 frames" game.out || fail "game did not run 3 frames: $(cat game.out)"
grep -q "info: settings from $share/config/game.json\$" game.err ||
  fail "game did not read the installed settings: $(cat game.err)"
grep -q "info: backend reached" game.err || fail "game did not reach gm-server: $(cat game.err)"
! grep -q "warning" game.err || fail "game warned: $(cat game.err)"

# gm-server stops cleanly on SIGTERM.
kill -TERM "$server"
wait "$server" || fail "gm-server exited $? after SIGTERM: $(cat server.err)"
server=""
"$prefix/bin/ragdoll-blast-gm-server" --dump --db "$tmp/gm.db" | grep -q '^{' || fail "gm-server --dump printed no tables"
