#!/usr/bin/env bash
# A record whose title is wider than the tree's pane, added through the add
# record dialog: the arrow key on a record scrolls the tree sideways until the
# title's end is in view, whole, and a click on the row then keeps it there.
. "$(dirname "$0")/../lib.sh"
# The title ends in strokes a picture tells apart: twelve capital I's are
# twelve thin, tall marks, where a title cut short ends in an ellipsis's dots.
MARK=IIIIIIIIIIII
TITLE="Account at a shop whose name is far too long for the pane $MARK"
# Internet's children once it is open: Example forum (4), Home router (5),
# then the new record.
LONG_ROW=6

# The tree's viewport, as VIEW_LEFT and VIEW_RIGHT (window pixels): the
# selection's blue spans it on the top line of the selected row $1.
view_extent() {
    local img=$OUT/.extent.png extent
    import -window "$MAIN" "$img" 2>/dev/null || return 1
    extent=$(convert "$img" -crop "10000x1+0+$((TREE_TOP + ROW_H * $1 + 1))" +repage txt:- 2>/dev/null |
        awk -F'[ ,:()]+' '
            /^[0-9]/ { x = $1; r = $3; g = $4; b = $5
                       if (b > 150 && r < 90 && g > 100 && g < 170) { if (left == "") left = x; right = x } }
            END { if (left != "") print left, right }')
    [ -n "$extent" ] || return 1
    read -r VIEW_LEFT VIEW_RIGHT <<<"$extent"
    [ $((VIEW_RIGHT - VIEW_LEFT)) -ge 100 ]
}

# The picture of the long row inside the tree's viewport, as the text
# listing of its pixels.
long_row_pixels() {
    import -window "$MAIN" png:- 2>/dev/null |
        convert - -crop "$((VIEW_RIGHT - VIEW_LEFT + 1))x$((ROW_H - 2))+$VIEW_LEFT+$((TREE_TOP + ROW_H * LONG_ROW + 1))" \
            +repage txt:- 2>/dev/null
}

# What the long row shows at the pane's right side: "end" when its last
# marks are the twelve strokes of the title's end with blank space after
# them, "cut" when its marks run to the pane's edge, "other" otherwise (a
# title cut short with an ellipsis). A mark is a pixel far from the row's
# background (white, or the selection's blue), whatever the text's colour.
long_row_state() {
    long_row_pixels | awk -F'[ ,:()]+' -v strokes=${#MARK} '
        function dist(a, b) { return a > b ? a - b : b - a }
        /^[0-9]/ { x = $1; y = $2; c = $3 "," $4 "," $5; colour[x "," y] = c; count[c]++
                   if (x > w) w = x; if (y > h) h = y }
        END {
            for (c in count) if (count[c] > most) { most = count[c]; bg = c }
            split(bg, b, ",")
            for (k in colour) {
                split(colour[k], p, ","); split(k, at, ",")
                d = dist(p[1], b[1]); if (dist(p[2], b[2]) > d) d = dist(p[2], b[2]); if (dist(p[3], b[3]) > d) d = dist(p[3], b[3])
                if (d > 100) ink[at[1]]++
            }
            x = w
            while (x >= 0 && !ink[x]) x--
            if (x < 0) { print "other"; exit }
            if (w - x < 3) { print "cut"; exit }
            # From the right: each run of marked columns must be a thin, tall
            # stroke, as many as the mark has letters.
            for (runs = 0; runs < strokes; runs++) {
                wide = 0; tall = 0
                while (x >= 0 && ink[x]) { wide++; if (ink[x] > tall) tall = ink[x]; x-- }
                if (wide == 0 || wide > 3 || tall < (h + 1) / 3) { print "other"; exit }
                while (x >= 0 && !ink[x]) x--
            }
            print "end"
        }'
}

long_row_is() { [ "$(long_row_state)" = "$1" ]; }
long_row_changed() { [ "$(long_row_pixels | md5sum)" != "$1" ]; }

e2e_setup
start_program
login

step "add a record with a long title to the folder Internet"
click_row 3
keys Insert
fill_add_record "$TITLE" shopper Long-Title-7731 "A title wider than the tree"
keys Return
wait_for 10 window_absent '^Add Record$' || fail "the add record dialog is still open after Enter on its Ok"

step "open Internet and select the record Example forum"
open_internet
wait_for 10 row_drawn $LONG_ROW || fail "the new record's row $LONG_ROW is not drawn under the open folder Internet"
click_row 4
wait_for 10 view_extent 4 || fail "the selected row 4 shows no selection band to find the tree's pane by"

step "at first the title's end is out of view"
wait_for 10 row_drawn $LONG_ROW || fail "the long title's row is not drawn"
state=$(long_row_state)
[ "$state" != end ] || fail "the title's end shows before any scroll: the title is not wider than the pane"
shot title-cut

step "the arrow key scrolls the tree sideways until the title's end shows"
deadline=$((SECONDS + 30))
until long_row_is end; do
    [ $SECONDS -ge $deadline ] && fail "the title's end is not in view after 30 s of Right presses"
    before=$(long_row_pixels | md5sum)
    keys Right
    wait_for 5 long_row_changed "$before" ||
        fail "Right on a record did not scroll the tree sideways, and the title's end is not in view (the row shows: $(long_row_state))"
done
shot title-end

step "a click on the long row keeps its end in view"
click_row $LONG_ROW
wait_for 10 long_row_is end || fail "after a click on the long row its end is no longer in view (it shows: $(long_row_state))"
shot title-end-selected
exit_program
[ "$(stored_field 4 "$TITLE")" = "$TITLE" ] || fail "after the exit the user file holds no record titled as typed"
pass
