#!/usr/bin/env bash
# An installed Treadstorm as a new user meets it: the layout (binary, data, desktop entry,
# icons, AppStream metadata, man page, copyright), each file valid for its own validator, no
# source-tree path inside the binary, and the installed game playing a headless battle with
# the source and build trees out of reach; a copy of the binary without its data must say
# where it looked instead of finding some other tree's. The package's program is also checked
# for Debian's hardening (hardening-check), and its own test (debian/tests) is run against it.
#
#   check_install.sh install BUILD_DIR SOURCE_DIR       cmake --install into a temporary root
#   check_install.sh deb DEB_FILE BUILD_DIR SOURCE_DIR  dpkg -x into a temporary root
set -euo pipefail

mode=${1:?mode: install or deb}
if [ "$mode" = deb ]; then
  deb=$(realpath "${2:?the .deb file}"); build=$(realpath "${3:?the build folder}"); src=$(realpath "${4:?the source folder}")
else
  build=$(realpath "${2:?the build folder}"); src=$(realpath "${3:?the source folder}")
fi
app_id=com.treadstorm.game
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
case "$work/" in "$src/"* | "$build/"*) echo "the temporary folder $work is inside the trees it must hide" >&2; exit 1 ;; esac
root="$work/root"

if [ "$mode" = deb ]; then
  depends=$(dpkg-deb -f "$deb" Depends)
  for lib in libsdl2-2.0-0 libsqlite3-0 libbullet libepoxy0 libasound2 libgl1 libegl1 fonts-dejavu-core; do
    case "$depends" in *"$lib"*) ;; *) fail "the package does not depend on $lib: $depends" ;; esac
  done
  # OpenGL's own packages bring the driver of the machine's GPU; the link opener is a wish.
  [ -z "$(dpkg-deb -f "$deb" Recommends)" ] || fail "the package recommends $(dpkg-deb -f "$deb" Recommends)"
  [ "$(dpkg-deb -f "$deb" Suggests)" = xdg-utils ] || fail "the package suggests $(dpkg-deb -f "$deb" Suggests)"
  dpkg-deb -x "$deb" "$root"
  bindir=usr/games
  docs=(usr/share/doc/treadstorm/copyright usr/share/doc/treadstorm/changelog.gz)
else
  cmake --install "$build" --prefix "$root/usr" >/dev/null
  # The build's own choices: bin/ (games/ in the Debian package's build), and the copyright
  # and changelog unless the Debian package's tools install them.
  cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
  bindir=usr/$(cached CMAKE_INSTALL_BINDIR)
  docs=()
  [ "$(cached TS_INSTALL_DOCS)" = OFF ] || docs=(usr/share/doc/treadstorm/copyright usr/share/doc/treadstorm/changelog.gz)
  if [ "$bindir" = usr/bin ]; then
    [ ! -e "$root/usr/games" ] || fail "cmake --install put a games/ folder beside bin/"
  fi
fi
game="$root/$bindir/treadstorm"
share="$root/usr/share"

if [ "$mode" = deb ]; then
  # Control-flow protection is compiled into the game's own code (debian/rules), but the
  # program cannot carry its mark while Debian 12's start files and static libraries (Dear
  # ImGui's) are built without it; every other feature must be there.
  if hardening=$(hardening-check --nocfprotection "$game" 2>&1); then
    pass "hardening-check:$(tail -n +2 <<<"$hardening" | tr -s ' \n' ' ')"
  else
    fail "hardening-check: $hardening"
  fi
fi

# Layout.
for f in "$bindir/treadstorm" usr/share/treadstorm/scenes/Menu.json usr/share/treadstorm/scenes/Battlefield.json \
  usr/share/treadstorm/templates usr/share/applications/$app_id.desktop usr/share/metainfo/$app_id.metainfo.xml \
  usr/share/icons/hicolor/scalable/apps/$app_id.svg usr/share/man/man6/treadstorm.6.gz "${docs[@]}"; do
  [ -e "$root/$f" ] || fail "missing $f"
done
[ -x "$game" ] && pass "layout under $bindir and usr/share" || fail "$game is not executable"
for size in 16 24 32 48 64 128 256 512; do
  png="$share/icons/hicolor/${size}x${size}/apps/$app_id.png"
  got=$(identify -format '%wx%h' "$png" 2>/dev/null || echo missing)
  [ "$got" = "${size}x${size}" ] || fail "icon $png is $got, not ${size}x${size}"
done

# Validators.
desktop-file-validate "$share/applications/$app_id.desktop" && pass "desktop entry valid" || fail "desktop-file-validate"
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$share/applications/$app_id.desktop")
[ -x "$root/$bindir/$exec_name" ] || fail "the desktop entry starts \"$exec_name\", which is not in $bindir"
appstreamcli validate --no-net "$share/metainfo/$app_id.metainfo.xml" >/dev/null && pass "AppStream metadata valid" \
  || fail "appstreamcli validate: $(appstreamcli validate --no-net "$share/metainfo/$app_id.metainfo.xml" 2>&1)"
appstreamcli validate-tree --no-net "$root" >/dev/null && pass "AppStream tree valid (launchable, icon)" \
  || fail "appstreamcli validate-tree: $(appstreamcli validate-tree --no-net "$root" 2>&1)"

# The man page is the command line's own help: every long option of --help is in it.
man_text=$(zcat "$share/man/man6/treadstorm.6.gz" | sed 's/\\-/-/g')
man_warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$share/man/man6/treadstorm.6.gz" 2>&1 >/dev/null || true)
[ -z "$man_warnings" ] || fail "man reports: $man_warnings"
options=$("$game" --help | grep -oE -- '--[a-z][a-z-]+' | sort -u)
[ -n "$options" ] || fail "treadstorm --help lists no options"
for opt in $options; do
  grep -qF -- "$opt" <<<"$man_text" || fail "the man page lacks $opt"
done
grep -qF "$("$game" --version)" <<<"$man_text" || fail "the man page is not of $("$game" --version)"
pass "man page holds all $(wc -w <<<"$options") options of --help"

# No path of the trees it was built in: the binary finds its data only from where it is. Its
# debug information (kept by a plain cmake --install of a build with it) may name the source
# files for a debugger; everything else the program holds must not.
objcopy --strip-debug "$game" "$work/program-without-debug-info"
for tree in "$src" "$build"; do
  if grep -qaF "$tree" "$work/program-without-debug-info"; then fail "the installed binary holds the path $tree"; fi
done
pass "the installed binary holds no source or build path"

# Runs the installed game with a cleared environment, in a working folder of its own, and -
# where a mount namespace can be had - with the source and build trees hidden under empty
# folders, so nothing of them is in reach. Prints the game's output and exit status.
run_isolated() {
  local script='for d in "$HIDE_BUILD" "$HIDE_SRC"; do [ -d "$d" ] && mount -t tmpfs -o size=1m none "$d"; done
    [ ! -e "$HIDE_SRC/assets" ] || { echo "the source tree is still in reach"; exit 99; }
    cd "$RUN_DIR" && exec env -i PATH=/usr/bin:/bin HOME="$RUN_DIR" "$@"'
  mkdir -p "$work/run"
  local ns=()
  if unshare --mount --propagation private true 2>/dev/null; then ns=(unshare --mount --propagation private)
  elif unshare --user --map-root-user --mount --propagation private true 2>/dev/null; then
    ns=(unshare --user --map-root-user --mount --propagation private)
  fi
  if [ ${#ns[@]} -gt 0 ]; then
    HIDE_BUILD="$build" HIDE_SRC="$src" RUN_DIR="$work/run" "${ns[@]}" bash -c "$script" run "$@" 2>&1 || echo "exit $?"
  else
    echo "(no mount namespace here: the source and build trees stay visible, only the environment is cleared)" >&2
    (cd "$work/run" && env -i PATH=/usr/bin:/bin HOME="$work/run" "$@" 2>&1) || echo "exit $?"
  fi
}

out=$(run_isolated "$game" --headless --autoplay 1 --seed 1 --store "$work/run/s.db")
if grep -q '^autoplay: 1 battles' <<<"$out" && ! grep -q '^exit ' <<<"$out" && [ -s "$work/run/s.db" ]; then
  pass "the installed game plays a headless battle on its own: $(grep '^battle ' <<<"$out" | head -1)"
else
  fail "the installed game's headless battle: $out"
fi

# The package's own test, as autopkgtest runs it on an installed system, on the unpacked game.
if [ "$mode" = deb ]; then
  mkdir -p "$work/autopkgtest"
  if out=$(TREADSTORM="$game" AUTOPKGTEST_TMP="$work/autopkgtest" "$src/debian/tests/headless-battle" 2>&1); then
    pass "debian/tests/headless-battle: $(tail -n 1 <<<"$out")"
  else
    fail "debian/tests/headless-battle: $out"
  fi
fi

# A copy of the binary without its data, and a TREADSTORM_ASSETS that holds none: a clear
# message naming where it looked, exit 2, nothing run. The copy runs with the source and build
# trees in plain sight (only the environment cleared): a path to them compiled in, even one
# the compiler folded into instructions where no text search sees it, would be found and used.
mkdir -p "$work/lonely/bin" "$work/empty"
cp "$game" "$work/lonely/bin/treadstorm"
out=$(cd "$work/run" && env -i PATH=/usr/bin:/bin HOME="$work/run" "$work/lonely/bin/treadstorm" --headless --frames 1 \
  --store :memory: 2>&1 || echo "exit $?")
for want in "cannot find the game's data" "$work/lonely/share/treadstorm" "$work/lonely/bin/assets" "TREADSTORM_ASSETS" "exit 2"; do
  grep -qF -- "$want" <<<"$out" || fail "a copy without its data: no \"$want\" in: $out"
done
out=$(run_isolated env TREADSTORM_ASSETS="$work/empty" "$game" --headless --frames 1 --store :memory:)
for want in "TREADSTORM_ASSETS is $work/empty" "exit 2"; do
  grep -qF -- "$want" <<<"$out" || fail "an empty TREADSTORM_ASSETS: no \"$want\" in: $out"
done
out=$(run_isolated env TREADSTORM_ASSETS="$share/treadstorm" "$work/lonely/bin/treadstorm" --headless --frames 1 --store :memory:)
grep -q '^exit ' <<<"$out" && fail "a copy with TREADSTORM_ASSETS: $out"
pass "a binary without its data says where it looked; TREADSTORM_ASSETS is used as given"

if [ "$failures" -gt 0 ]; then
  echo "check_install: $failures failed" >&2
  exit 1
fi
echo "check_install ($mode): all checks passed"
