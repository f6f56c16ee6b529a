#!/usr/bin/env bash
# The window end to end under a real X server, as a user drives it: the updater starts on a
# copy of the sample catalogue with a simulated serial-flash camera that carries older firmware;
# the script finds the window and checks its title and fixed size, presses the focused update
# button with Return, confirms the question with Return, waits for the completion text, checks
# that the window still answers (it maps, and Ctrl+Q ends the program with status 0), and then
# checks that the camera's flash holds the catalogue image. Then, in a second run, the camera is
# pulled out while it is being written and put back: the alert says so and its button closes it,
# the window goes on, and the camera, back on the same port, is offered the repair, which writes
# it. The window carries its icon and the class its desktop entry names. Then, with two cameras,
# the window lists them, updates both at once after one question and shows each verified; and in
# the last run one of the two is pulled out and put back while it is written: its row stays,
# asks for it, and offers its repair once it is back, which writes it.
#
#   usage: window-e2e.sh CAMFW_UPDATER CAMFW SOURCE_DIR
#
# It runs itself under `xvfb-run -a`, on a display of its own. Every wait is for a state (a
# window, a text), bounded by a generous guard, so a loaded machine only makes it slower.
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 CAMFW_UPDATER CAMFW SOURCE_DIR" >&2
  exit 2
fi
updater=$1
camfw=$2
source_dir=$3

if [ -z "${CAMFW_E2E_DISPLAY:-}" ]; then
  # Never the desktop's display: a server of its own, whose number xvfb-run picks.
  # Its search starts at a random number: test runs side by side would race for the same one.
  CAMFW_E2E_DISPLAY=1 exec xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1280x800x24 -nolisten tcp" "$0" "$@"
fi

title="Camera Firmware Updater"
offer="is ready to be updated."
completed="Firmware 000120 has been installed. Please reconnect your camera."
failed="The firmware update failed"
guard=${CAMFW_E2E_GUARD:-240}  # seconds for any one state; ctest's own time-out is above the sum

work=$(mktemp -d "${TMPDIR:-/tmp}/camfw-window-e2e.XXXXXX")
pid=""
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "window-e2e: $*" >&2
  echo "--- status texts and output of camfw-updater:" >&2
  cat "$work/out.log" >&2 2>/dev/null || true
  echo "--- its errors:" >&2
  cat "$work/err.log" >&2 2>/dev/null || true
  exit 1
}

# wait_for WHAT COMMAND...: polls COMMAND until it succeeds; fails when the program has ended
# or the guard has passed. A failure text shown meanwhile ends the wait at once.
wait_for() {
  local what=$1
  shift
  local deadline=$((SECONDS + guard))
  until "$@"; do
    if shown "$failed" 2>/dev/null; then fail "the update failed while waiting for $what"; fi
    if [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null; then fail "camfw-updater ended while waiting for $what"; fi
    if [ "$SECONDS" -ge "$deadline" ]; then fail "no $what after ${guard} s"; fi
    sleep 0.1
  done
}

# A status text shown so far holds TEXT.
shown() { grep '^status: ' "$work/out.log" | grep -qF -- "$1"; }
# The program's visible windows other than the main window, the first of them in $dialog.
find_dialog() {
  dialog=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -vx "$window" | head -n 1 || true)
  [ -n "$dialog" ]
}
find_window() {
  window=$(xdotool search --onlyvisible --pid "$pid" --name "^${title}\$" 2>/dev/null | head -n 1 || true)
  [ -n "$window" ]
}
# Gives the X input focus to a window and presses a key there, as a user at the keyboard would.
press() {
  timeout 30 xdotool windowfocus --sync "$1" || fail "window $1 did not take the focus"
  xdotool key --clearmodifiers "$2"
}

# quit_program WHAT: Ctrl+Q, with nothing being written, ends the program normally (which also
# writes the cameras' flash back to their files).
quit_program() {
  press "$window" ctrl+q
  # Here the program's end is what is waited for, not a failure.
  local deadline=$((SECONDS + guard)) status=0
  while kill -0 "$pid" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || fail "camfw-updater did not end within ${guard} s of Ctrl+Q after $1"
    sleep 0.1
  done
  wait "$pid" || status=$?
  pid=""
  [ "$status" -eq 0 ] || fail "camfw-updater ended with status $status after $1"
}

# verify_camera FLASH WHAT: the camera whose flash is kept in FLASH carries exactly the
# catalogue's image.
verify_camera() {
  "$camfw" verify "${common[@]}" --simulate "hxm4,flash=$1,request-us=200" >"$work/verify.log" 2>&1 ||
    fail "camera $1 does not match its image after $2: $(cat "$work/verify.log")"
}

# quit_and_verify WHAT: the program ends, and the one camera carries the catalogue's image.
quit_and_verify() {
  quit_program "$1"
  verify_camera "$work/flash.bin" "$1"
}

# A catalogue of its own and a camera whose flash is kept in the run's folder; the state
# folder (records of unfinished updates) is the run's too.
mkdir -p "$work/catalogue" "$work/state" "$work/runtime"
chmod 700 "$work/runtime"
cp "$source_dir"/resources/*.resource "$work/catalogue/"
cp "$source_dir/resources/sample-passphrase" "$work/passphrase"
camera="hxm4,image=$source_dir/resources/demo/QT40615_v0100.bin,flash=$work/flash.bin,request-us=200"
common=(--resources "$work/catalogue" --passphrase-file "$work/passphrase")
export XDG_STATE_HOME="$work/state" XDG_RUNTIME_DIR="$work/runtime" LANGUAGE=en LC_ALL=C.UTF-8

CAMFW_PRINT_STATUS=1 QT_QPA_PLATFORM=xcb "$updater" "${common[@]}" --simulate "$camera" \
  >"$work/out.log" 2>"$work/err.log" &
pid=$!

wait_for "window titled \"$title\"" find_window
[ "$(xdotool getwindowname "$window")" = "$title" ] || fail "the window is titled \"$(xdotool getwindowname "$window")\""
wait_for "offer text" shown "$offer"

# Not resizable: the size hints give the same minimum and maximum size. The icon is set, and the
# class is the one the desktop entry names, so that shells match window, launcher and icon.
if command -v xprop >/dev/null; then
  hints=$(xprop -id "$window" WM_NORMAL_HINTS)
  min=$(sed -n 's/.*minimum size: //p' <<<"$hints")
  max=$(sed -n 's/.*maximum size: //p' <<<"$hints")
  [ -n "$min" ] && [ "$min" = "$max" ] || fail "the window is resizable: $hints"
  # Through a file: grep -q ending the pipe early would fail it under pipefail.
  xprop -id "$window" _NET_WM_ICON >"$work/icon.txt" || true
  grep -q 'Icon (' "$work/icon.txt" || fail "the window has no icon"
  wm_class=$(xprop -id "$window" WM_CLASS | sed -n 's/.*, "\(.*\)"$/\1/p')
  grep -qx "StartupWMClass=$wm_class" "$source_dir/packaging/camfw-updater.desktop.in" ||
    fail "the desktop entry does not name the window's class \"$wm_class\""
fi

# Return presses the update button, which has the focus; the question appears in a window of
# its own, and Return there presses its default button, "Update".
press "$window" Return
wait_for "confirmation" find_dialog
[ "$(xdotool getwindowname "$dialog")" = "$title" ] || fail "the confirmation is titled \"$(xdotool getwindowname "$dialog")\""
press "$dialog" Return

wait_for "completion text" shown "$completed"

# Still answering: the window is mapped.
[ "$(xdotool getwindowname "$window")" = "$title" ] || fail "the window is gone after the update"
if command -v xwininfo >/dev/null; then
  xwininfo -id "$window" | grep -q 'Map State: IsViewable' || fail "the window is no longer mapped"
fi
quit_and_verify "the update"

# The second run: the camera is pulled out while its flash is being erased (after 3000 requests)
# and put back on the same port a second later.
removed="The camera was removed while it was being written."
repair="The last firmware update of this camera did not finish."
rm -f "$work/flash.bin" "$work/out.log"
pulled="hxm4,image=$source_dir/resources/demo/QT40615_v0100.bin,port=1-1,unplug-after=3000,replug-after=1000,flash=$work/flash.bin,request-us=200"
CAMFW_PRINT_STATUS=1 QT_QPA_PLATFORM=xcb "$updater" "${common[@]}" --simulate "$pulled" \
  >"$work/out.log" 2>"$work/err.log" &
pid=$!
window=""
wait_for "window titled \"$title\"" find_window
wait_for "offer text" shown "$offer"
press "$window" Return
wait_for "confirmation" find_dialog
press "$dialog" Return
# The removal alert is a window of its own; the failure text behind it is expected this time.
failed="no failure text is awaited in this run"
wait_for "the removal alert's text" grep -qF -- "alert: $removed" "$work/out.log"
wait_for "removal alert" find_dialog
press "$dialog" Return
no_dialog() { ! find_dialog; }
wait_for "the alert to close" no_dialog
kill -0 "$pid" 2>/dev/null || fail "camfw-updater ended when the removal alert was closed"
wait_for "repair offer" shown "$repair"
press "$window" Return
wait_for "confirmation of the repair" find_dialog
press "$dialog" Return
wait_for "completion text after the repair" shown "$completed"
quit_and_verify "the repair"

# Two cameras: the window lists both, one question counts them, and each row ends verified; each
# camera then carries the catalogue image.
row_shown() { grep '^row: ' "$work/out.log" | grep -qF -- "$1"; }
quit_and_verify_both() {
  quit_program "$1"
  verify_camera "$work/a.bin" "$1"
  verify_camera "$work/b.bin" "$1"
}
image=$source_dir/resources/demo/QT40615_v0100.bin
offered_a="serial CAM-A | Firmware 000100, catalogue 000120 | Update offered"
offered_b="serial CAM-B | Firmware 000100, catalogue 000120 | Update offered"
verified_a="serial CAM-A | Firmware 000120, catalogue 000120 | Verified: firmware 000120 installed"
verified_b="serial CAM-B | Firmware 000120, catalogue 000120 | Verified: firmware 000120 installed"
failed="| The update failed"
shown() { grep -E '^(status|row): ' "$work/out.log" | grep -qF -- "$1"; }
rm -f "$work/out.log" "$work"/state/camfw/*.record 2>/dev/null || true
CAMFW_PRINT_STATUS=1 QT_QPA_PLATFORM=xcb "$updater" "${common[@]}" \
  --simulate "hxm4,image=$image,port=1-1,serial=CAM-A,flash=$work/a.bin,request-us=200" \
  --simulate "hxm4,image=$image,port=1-2,serial=CAM-B,flash=$work/b.bin,request-us=200" \
  >"$work/out.log" 2>"$work/err.log" &
pid=$!
window=""
wait_for "window titled \"$title\"" find_window
wait_for "the row of CAM-A" row_shown "$offered_a"
wait_for "the row of CAM-B" row_shown "$offered_b"
wait_for "the list's text" shown "2 cameras can be updated."
press "$window" Return
wait_for "confirmation" find_dialog
grep -qF "alert: Update the firmware of 2 cameras now?" "$work/out.log" || fail "the question does not count the cameras"
press "$dialog" Return
wait_for "CAM-A verified" row_shown "$verified_a"
wait_for "CAM-B verified" row_shown "$verified_b"
quit_and_verify_both "the update of two cameras"

# Two cameras, CAM-A pulled out while it is being erased and put back: its row stays and asks for
# it, CAM-B goes on to its end, and CAM-A back on its port is offered the repair in its row.
rm -f "$work/a.bin" "$work/b.bin" "$work/out.log"
CAMFW_PRINT_STATUS=1 QT_QPA_PLATFORM=xcb "$updater" "${common[@]}" \
  --simulate "hxm4,image=$image,port=1-1,serial=CAM-A,unplug-after=3000,replug-after=1000,flash=$work/a.bin,request-us=200" \
  --simulate "hxm4,image=$image,port=1-2,serial=CAM-B,flash=$work/b.bin,request-us=200" \
  >"$work/out.log" 2>"$work/err.log" &
pid=$!
window=""
wait_for "window titled \"$title\"" find_window
wait_for "the list's text" shown "2 cameras can be updated."
press "$window" Return
wait_for "confirmation" find_dialog
press "$dialog" Return
wait_for "the removal alert's text" grep -qF -- "alert: $removed" "$work/out.log"
wait_for "the row kept for CAM-A" row_shown "serial CAM-A | Catalogue 000120 | Removed while it was being written: plug in the camera with serial CAM-A again"
wait_for "removal alert" find_dialog
press "$dialog" Return
wait_for "the alert to close" no_dialog
wait_for "CAM-B verified" row_shown "$verified_b"
wait_for "the repair offered in CAM-A's row" row_shown "serial CAM-A | Catalogue 000120 | Its last update did not finish: writing it again is offered"
wait_for "the list's text" shown "One camera can be updated."
press "$window" Return
wait_for "confirmation of the repair" find_dialog
press "$dialog" Return
wait_for "CAM-A verified after its repair" row_shown "$verified_a"
quit_and_verify_both "the repair in the list"
echo "window-e2e: updated, confirmed, completed and verified; pulled out, survived, repaired and verified;" \
  "two cameras listed, updated and verified; one pulled out of the list, kept, repaired and verified"
