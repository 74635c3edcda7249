#!/usr/bin/env bash
# Takes desktop/screenshots/main-window.png, the screenshot of the AppStream description: the
# main window with the sample register open, on Xvfb (packages xvfb, xauth, xdotool and
# imagemagick). Runs a copy of the built program in a temporary folder, so that the start's
# questions (About, the institution) leave the build folder as it was.
#
#   desktop/screenshots/take.sh [BUILD_DIR]     default: build
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(cd "${1:-build}" && pwd)
out=$(pwd)/desktop/screenshots/main-window.png
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$build/bin/veritan" "$build/bin/Files" "$work/"
cp demo/demo.diplom "$work/"

cat >"$work/shoot.sh" <<'SHOOT'
#!/usr/bin/env bash
set -euo pipefail
cd "$1"
wait_window() {
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.2
  done
  echo "no window \"$1\"" >&2
  return 1
}
click_at() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove $((X + $2)) $((Y + $3)) click 1
}
./veritan "$1/demo.diplom" >veritan.log 2>&1 &
app=$!
trap 'kill $app 2>/dev/null || true' EXIT
xdotool windowfocus --sync "$(wait_window "О программе")" key Return
click_at "$(wait_window "Атрибуты учебного заведения")" 655 163
# The sample register holds one pair of repeated documents: their report opens beside the list.
report=$(wait_window "Error.txt")
eval "$(xdotool getwindowgeometry --shell "$report")"
xdotool mousemove $((X + WIDTH - 40)) $((Y + HEIGHT - 20)) click 1
main=$(wait_window 'Веритан - "demo"')
xdotool windowsize --sync "$main" 1280 720 windowmove --sync "$main" 0 0
sleep 1
import -window "$main" "$2"
SHOOT
chmod +x "$work/shoot.sh"
xvfb-run -a -s '-screen 0 1400x900x24' "$work/shoot.sh" "$work" "$out"
echo "$out"
