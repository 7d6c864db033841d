#!/usr/bin/env bash
# A day's use without a mouse: the arrow keys move to a record (the value
# box follows), Tab and Shift+F10 copy its password from the value box's
# popup, F10 opens the View menu to hide the status bar, Insert on a folder
# adds a record, Ctrl+S saves it and Ctrl+E exits. The password copied and
# the record added are checked against the stored file.
. "$(dirname "$0")/../lib.sh"
TITLE='Added by keyboard'
LOGIN='kb.user'
PASSWORD='Kb-Pass-2207'

# The place of the open popup menu on the screen, X and Y.
popup_place() {
    local id
    for id in $(xdotool search --all --onlyvisible --pid "$PROGRAM_PID" --name '' 2>/dev/null); do
        if xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: yes'; then
            xwininfo -id "$id" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x, y}'
            return 0
        fi
    done
    return 1
}

popup_closed() { ! popup_open; }

# Row $1 of the tree is the selected one: the line just below the top of its
# band, for 40 pixels left of TREE_X, is the selection's blue. (One pixel in
# the middle of the row may fall on a long title's letters.)
row_selected() {
    local img=$OUT/.selected.png
    import -window "$MAIN" "$img" 2>/dev/null || return 1
    convert "$img" -crop "40x1+$((TREE_X - 40))+$((TREE_TOP + ROW_H * $1 + 1))" +repage txt:- 2>/dev/null |
        awk -F'[ ,:()]+' '/^[0-9]/ { n++; if ($5 > 150 && $3 < 90 && $4 > 100 && $4 < 170) blue++ }
            END { exit !(n == 40 && blue == n) }'
}

# Moves the tree's selection one row with a key and waits until row $2 is
# the selected one.
move_to() {
    keys "$1"
    wait_for 10 row_selected "$2" || fail "$1 did not move the tree's selection to row $2"
}

e2e_setup
start_program
login
focus "$MAIN"
read -r _ _ main_x main_y <<<"$(client_geometry "$MAIN")"

step "move to the record Example forum with the arrow keys"
# Closed, the tree's rows are the root, Money and shopping, Mail, Internet and
# Read me; Right opens Internet, whose first record is then row 4.
move_to Down 1
move_to Down 2
move_to Down 3
keys Right
wait_for 10 row_drawn 5 || fail "the folder Internet did not open on the Right key"
move_to Down 4
shot record-selected

step "copy its password: Tab to the value box, Shift+F10, Copy Password"
set_clipboard "$CLIPBOARD_MARK"
wait_for 5 clipboard_holds "$CLIPBOARD_MARK" || fail "xclip could not put a mark on the clipboard"
keys Tab
keys shift+F10
wait_for 5 popup_open || fail "Shift+F10 opened no popup menu"
read -r popup_x popup_y <<<"$(popup_place)"
shot value-popup
# The value box lies right of the tree (the tree is 201 pixels wide): the
# popup is the value box's, not the tree's.
[ $((popup_x - main_x)) -gt 210 ] ||
    fail "Shift+F10 after Tab opened a popup at x $((popup_x - main_x)) of the window: the tree's, not the value box's"
keys Down Return
wait_for 5 clipboard_changed || fail "Copy Password from the value box's popup put nothing on the clipboard"
password=$(clipboard)
stored=$(stored_field 6 "Example forum")
[ -n "$stored" ] || fail "the stored file has no record \"Example forum\""
[ "$password" = "$stored" ] ||
    fail "Copy Password put \"$password\" on the clipboard; the selected record's stored password is \"$stored\""
wait_for 5 popup_closed || fail "the popup menu stayed open after its command"

step "hide the status bar: F10, Right to View, Down, Status Bar"
keys F10
keys Right
keys Down
wait_for 5 popup_open || fail "F10, Right, Down opened no menu"
read -r view_x view_y <<<"$(popup_place)"
# View hangs below the menu bar, right of File.
[ $((view_y - main_y)) -lt 60 ] && [ $((view_x - main_x)) -gt 20 ] ||
    fail "the menu that opened is at $((view_x - main_x)),$((view_y - main_y)) of the window, not View's place"
shot view-menu
keys Down Return
wait_for 5 popup_closed || fail "the View menu stayed open after Status Bar"
shot status-bar-hidden

step "add a record to Internet: Up to the folder, Insert"
keys shift+Tab
move_to Up 3
keys Insert
dialog=$(wait_window '^Add Record$')
focus "$dialog"
keys ctrl+a
type_text "$TITLE"
keys Tab
type_text "$LOGIN"
keys Tab
type_text "$PASSWORD"
# Past the generator's button to the description, then on to Ok.
keys Tab Tab
type_text "typed, not clicked"
keys Tab
shot dialog-filled
keys Return
wait_for 10 window_absent '^Add Record$' || fail "the add record dialog is still open after Enter on its Ok"

step "save with Ctrl+S"
focus "$MAIN"
keys ctrl+s
answer_message Return
row=$(dump_user "$SAMPLE_PASSWORD" | awk -F'\t' -v t="$TITLE" 'NR > 1 && $4 == t')
[ -n "$row" ] || fail "after Ctrl+S the stored file has no record \"$TITLE\""
IFS=$'\t' read -r _ parent type _ login password _ <<<"$row"
[ "$parent|$type|$login|$password" = "1|2|$LOGIN|$PASSWORD" ] ||
    fail "the saved record has Parent, Type, Login, Password \"$parent|$type|$login|$password\", not \"1|2|$LOGIN|$PASSWORD\""
shot saved

exit_program
step "the status bar's option is off after the exit"
[ "$(option 2)" = False ] || fail "option 2 (status bar shown) is \"$(option 2)\" after View > Status Bar, not False"
pass
