#!/usr/bin/env bash
# A bit of the user file flipped on the disk while its size and time stay as
# the program left them, as failing media do: the next login says so in a
# message, shows what loads, keeps the file as it was beside it and leaves
# the backups alone.
. "$(dirname "$0")/../lib.sh"
e2e_setup
preset_options
start_program
login
exit_program
[ -e "$USER_FILE.digest" ] || fail "the program left no digest note beside the user file"

step "flip one bit of a stored password, keeping the file's size and time"
# The last byte whose lowest bit, flipped, changes one character of the
# stored password of "Example forum" ("Forum-Demo-4821").
python3 - "$USER_FILE" "$DUMP" "$SAMPLE_PASSWORD" >"$OUT/flip.log" 2>&1 <<'PY' || fail "no flip found: $(cat "$OUT/flip.log")"
import os, subprocess, sys
path, dump, password = sys.argv[1:]
st = os.stat(path)
data = open(path, 'rb').read()
def password_of(blob):
    with open(path + '.probe', 'wb') as f:
        f.write(blob)
    out = subprocess.run([dump, path + '.probe', password], capture_output=True, text=True).stdout
    os.remove(path + '.probe')
    rows = [line.split('\t') for line in out.splitlines()[1:]]
    return [r[5] for r in rows if len(r) > 5 and r[3] == 'Example forum']
for at in range(len(data) - 1, 15, -1):
    flipped = bytearray(data)
    flipped[at] ^= 0x01
    got = password_of(bytes(flipped))
    if len(got) == 1 and got[0] != 'Forum-Demo-4821' and len(got[0]) == len('Forum-Demo-4821'):
        with open(path, 'r+b') as f:
            f.seek(at)
            f.write(bytes(flipped[at:at + 1]))
        os.utime(path, ns=(st.st_atime_ns, st.st_mtime_ns))
        print('flipped byte', at, 'bit 0: the password reads', got[0])
        sys.exit(0)
sys.exit('no single flip changed the password alone')
PY
damaged=$(sha256sum <"$USER_FILE")
mkdir -p "$DATA_DIR/DataBases/Backup"
echo "good copy" >"$DATA_DIR/DataBases/Backup/${SAMPLE_USER}_1.vdb.BACKUP"

start_program
step "log in to the damaged file: a message says so"
answer_password "$SAMPLE_PASSWORD"
wait_window_gone '^Enter password$'
box=$(wait_window "$MESSAGE_TITLE" 10)
shot damage-message
window_shot "$box" "$OUT/damage-message.png"
answer_message Return
MAIN=$(wait_window "^$MAIN_TITLE\$")
wait_tree_shown
shot damaged-file-shown

step "the file as it was is kept beside it, and the backups are untouched"
copies=("$DATA_DIR/DataBases/$SAMPLE_USER.vdb.intact-"*)
[ -e "${copies[0]}" ] || fail "no side copy of the damaged file was kept"
[ "${#copies[@]}" -eq 1 ] || fail "${#copies[@]} side copies, not 1"
[ "$(sha256sum <"${copies[0]}")" = "$damaged" ] || fail "the side copy is not the file as it was"
[ "$(cat "$DATA_DIR/DataBases/Backup/${SAMPLE_USER}_1.vdb.BACKUP")" = "good copy" ] || fail "a backup was changed"

exit_program
pass
