#!/usr/bin/env bash
# Builds the Debian package from a build folder (cpack), checks its control fields, its file list
# and lintian's verdict (no errors), validates the desktop entry and the metainfo it holds, then
# unpacks it into a scratch root and runs the programs from there, as installed: gm-server
# serves from its shipped config, the player plays one level against it headless and takes a
# screenshot with the shipped font. Installing with apt needs root and a machine of its own, so
# the dependencies are checked by name here.
# Arguments: the cpack program, the build folder, the version the package must carry.
set -euo pipefail
cpack=$1
build=$2
version=$3
tmp=$(mktemp -d)
server=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
  echo "package test: $*" >&2
  exit 1
}

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 ||
  fail "cpack failed: $(tail -20 "$tmp/cpack.log")"
arch=$(dpkg --print-architecture)
deb=$tmp/out/ragdoll-blast_${version}_${arch}.deb
[ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$tmp/out")"

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = ragdoll-blast ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = games ] || fail "Section: $(field Section)"
field Maintainer | grep -Eq '^[^<]+ <[^@>]+@[^>]+>$' || fail "Maintainer: $(field Maintainer)"
depends=$(field Depends)
depended=$(echo "$depends" | tr ',|' '\n\n' | awk '{ print $1 }')
# From the programs' libraries (dpkg-shlibdeps), and OpenGL, which SDL and libepoxy load at run time.
for package in libc6 libstdc++6 libsdl2-2.0-0 libsdl2-mixer-2.0-0 libbullet3.24 libcurl4 libsqlite3-0 \
  libsodium23 libfreetype6 libepoxy0 libcpp-httplib0.11 libgl1; do
  echo "$depended" | grep -qxF "$package" || fail "Depends lacks $package: $depends"
done
[ "$(field Description | wc -l)" -gt 3 ] || fail "no long description: $(field Description)"

# Files: owned by root, at the places a Debian system looks.
listing=$(dpkg-deb -c "$deb")
echo "$listing" | awk '$2 != "root/root" { print; bad = 1 } END { exit bad }' >&2 || fail "files not owned by root"
id=com.kestro.ragdollblast
for file in usr/bin/ragdoll-blast usr/bin/ragdoll-blast-gm-server \
  usr/share/applications/$id.desktop usr/share/metainfo/$id.metainfo.xml \
  usr/share/man/man6/ragdoll-blast.6.gz usr/share/man/man1/ragdoll-blast-gm-server.1.gz \
  usr/share/doc/ragdoll-blast/copyright usr/share/doc/ragdoll-blast/changelog.gz \
  usr/share/doc/ragdoll-blast/THIRD_PARTY_NOTICES.md usr/share/doc/ragdoll-blast/LICENSE \
  usr/share/ragdoll-blast/config/game.json usr/share/ragdoll-blast/config/gm-server.json \
  usr/share/ragdoll-blast/assets/fonts/DejaVuSans.ttf usr/share/ragdoll-blast/assets/fonts/LICENSE \
  usr/share/ragdoll-blast/assets/Levels/LevelList.json; do
  echo "$listing" | grep -q " \./$file\$" || fail "the package has no /$file"
done
for size in 16 22 24 32 48 64 128 256 512; do
  echo "$listing" | grep -q " \./usr/share/icons/hicolor/${size}x${size}/apps/$id.png\$" || fail "no ${size} px icon"
done

# Lintian: errors fail; the warnings and notes are printed for the log.
lintian --fail-on error --display-info "$deb" >"$tmp/lintian.log" 2>&1 || fail "lintian: $(cat "$tmp/lintian.log")"
cat "$tmp/lintian.log"

root=$tmp/root
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/$id.desktop" || fail "desktop-file-validate failed"
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/$id.metainfo.xml" >"$tmp/appstream.log" 2>&1 ||
  fail "appstreamcli: $(cat "$tmp/appstream.log")"

# The programs, run from the unpacked tree in a folder away from it.
share=$root/usr/share/ragdoll-blast
mkdir "$tmp/work"
cd "$tmp/work"
"$root/usr/bin/ragdoll-blast-gm-server" --port 0 --db "$tmp/gm.db" >server.out 2>server.err &
server=$!
for _ in $(seq 200); do
  grep -q "^listening on 127.0.0.1:" server.out && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.05
done
port=$(sed -n 's/^listening on 127.0.0.1:\([0-9]*\)$/\1/p' server.out)
[ -n "$port" ] || fail "gm-server did not listen: $(cat server.err)"
grep -q "info: config from $share/config/gm-server.json," server.err || fail "gm-server's config: $(cat server.err)"

"$root/usr/bin/ragdoll-blast" --headless --autoplay=1 --seed=1 --gm-url="http://127.0.0.1:$port" \
  --data="$tmp/data" >game.out 2>game.err || fail "ragdoll-blast exited $?: $(tail -20 game.err)"
grep -q "^level 1 (.*): .* characters out" game.out || fail "no level played: $(cat game.out)"
grep -q "info: settings from $share/config/game.json\$" game.err || fail "the game's settings: $(head game.err)"
! grep -E "\] error:" game.err || fail "the game logged errors"
"$root/usr/bin/ragdoll-blast-gm-server" --dump --db "$tmp/gm.db" |
  python3 -c 'import json, sys; sys.exit(0 if json.load(sys.stdin)["players"] else 1)' ||
  fail "gm-server registered no player from the game"

# Text from the shipped font, not the system's: a headless screenshot logs no font error.
"$root/usr/bin/ragdoll-blast" --headless --frames=4 --screenshot="$tmp/shot.png" --data="$tmp/data2" \
  --gm-url="http://127.0.0.1:$port" >shot.out 2>shot.err || fail "screenshot run exited $?: $(tail shot.err)"
[ -s "$tmp/shot.png" ] || fail "no screenshot written"
! grep -E "\] error:|FontAtlas|window icon" shot.err || fail "the screenshot run missed a shipped file"
echo "package test: $(basename "$deb") ($(stat -c %s "$deb") bytes) built, checked, unpacked and played"
