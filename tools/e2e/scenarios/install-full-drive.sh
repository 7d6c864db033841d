#!/usr/bin/env bash
# Tools > Install to Removeable Device onto a drive too small for the copy (a
# tmpfs that holds the program but not its library): a message tells the
# user, no error window shows, the program goes on with a record not saved
# yet, and the drive keeps nothing of the copy. The record is then saved and
# found in the stored file.
. "$(dirname "$0")/../lib.sh"
TITLE='Kept through a full drive'

e2e_setup
DRIVE=$OUT/drive
mkdir -p "$DRIVE"
step "mount a drive that holds the program but not its library"
if [ "$(id -u)" != 0 ]; then
    step "not root: no drive can be mounted, nothing to try"
    pass
fi
program_size=$(stat -c %s "$BIN/QuellonPasswordMngr")
mount -t tmpfs -o size=$((program_size + 2 * 1024 * 1024)),mode=0755 tmpfs "$DRIVE" 2>"$OUT/mount.log" ||
    fail "no tmpfs could be mounted (root is needed): $(cat "$OUT/mount.log")"
# The drive goes with the scenario, however it ends.
trap 'umount -l "$DRIVE" 2>/dev/null; e2e_cleanup' EXIT

start_program
login

step "add a record to the folder Internet, not saved"
click_row 3
keys Insert
dialog=$(wait_window '^Add Record$')
focus "$dialog"
keys ctrl+a
paste_text "$TITLE"
# Login, password, past the generator's button to the description, then Ok.
keys Tab Tab Tab Tab Tab Return
wait_for 10 window_absent '^Add Record$' || fail "the add record dialog is still open"

step "Tools > Install to Removeable Device, the drive chosen"
focus "$MAIN"
# Alt opens the menu bar; Tools is the third menu, the command its second item.
keys alt Right Right Down
wait_for 5 popup_open || fail "the Tools menu did not open"
keys Down Return
picker=$(wait_window '^Choose removable device$' 10) || fail "no folder picker after the menu command"
focus "$picker"
keys ctrl+a
type_text "$DRIVE"
shot picker-filled
keys Return
wait_window "$MESSAGE_TITLE" 60 >/dev/null || fail "no message after the copy to the full drive"
shot drive-full-told
window_absent '^Unexpected Error$' || fail "the error window showed"
program_running || fail "the program ended"
answer_message Return
window_absent '^Unexpected Error$' || fail "the error window showed after the message"

step "the drive keeps nothing of the copy"
left=$(find "$DRIVE" -mindepth 1 | head -5)
[ -z "$left" ] || fail "the failed copy left on the drive: $left"

step "the record is still there: save it (Ctrl+S) and exit"
focus "$MAIN"
keys ctrl+s
answer_message Return
shot saved
exit_program
dump_user "$SAMPLE_PASSWORD" | awk -F'\t' -v t="$TITLE" 'NR > 1 && $4 == t {found = 1} END {exit !found}' ||
    fail "the stored file has no record \"$TITLE\": the unsaved change was lost"
pass
