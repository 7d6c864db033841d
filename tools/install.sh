#!/usr/bin/env bash
# Installs the program for daily use, outside build/: builds it, copies the
# program folder to ~/.local/lib/QuellonPM (or the folder given), installs the
# library into the default system folder (~/.local/lib) and registers it in
# the default registry, so the program starts without any of run.sh's
# variables: from the desktop's menu, from ~/.local/bin, and from the entry
# "Start at startup" writes. Run it again to install a newer build; the
# options and users in ~/.local/share/QuellonPM are never touched.
#
#   tools/install.sh [program folder]
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh
qpm_need_packages "${QPM_BUILD_PACKAGES[@]}"

qpm_build
[ -x build/bin/QuellonPasswordMngr ] || { echo "install: the program was not built" >&2; exit 1; }

# The defaults the installed program finds without variables.
unset QUELLON_SYSTEM_DIR QUELLON_REGISTRY_ROOT
dest=${1:-$HOME/.local/lib/QuellonPM}
case $dest in /*) ;; *) dest=$PWD/$dest ;; esac
dest=${dest%/}
system=$HOME/.local/lib
bin=$HOME/.local/bin
apps=${XDG_DATA_HOME:-$HOME/.local/share}/applications

# The new folder is made beside the old one and takes its place whole, so a
# running copy keeps its files. The debug log and a config.dat (a copy made
# portable on purpose) move over.
mkdir -p "$(dirname "$dest")"
rm -rf "$dest.new" "$dest.old"
mkdir "$dest.new"
for f in QuellonPasswordMngr Register Controls Languages start.dat SampleUser.vdb mainicon.ico readme.txt; do
    if [ -e "build/bin/$f" ]; then cp -R "build/bin/$f" "$dest.new/"; fi
done
if [ -d "$dest" ]; then
    for keep in DbgFile.dat config.dat; do
        if [ -e "$dest/$keep" ]; then cp -p "$dest/$keep" "$dest.new/"; fi
    done
    mv "$dest" "$dest.old"
fi
mv "$dest.new" "$dest"
rm -rf "$dest.old"

# Register never replaces a library already in the system folder: the old one
# goes first, so the one just built is installed and registered.
rm -f "$system/libVEDataBase.so"
"$dest/Register"

mkdir -p "$bin" "$apps"
ln -sfn "$dest/QuellonPasswordMngr" "$bin/QuellonPasswordMngr"

# The menu entry; its Exec value quoted as the desktop entry format says.
exec_value=$dest/QuellonPasswordMngr
exec_value=${exec_value//%/%%}
if [[ $exec_value == *[[:space:]\"\'\\\>\<~\|\&\;\$\*\?\#\(\)\`]* ]]; then
    quoted=
    for ((i = 0; i < ${#exec_value}; i++)); do
        c=${exec_value:i:1}
        case $c in \" | \` | \$ | \\) quoted+="\\$c" ;; *) quoted+=$c ;; esac
    done
    exec_value="\"$quoted\""
fi
# The string escapes of a desktop entry's value: every backslash doubled.
exec_value=${exec_value//\\/\\\\}
cat >"$apps/quellon-password-manager.desktop" <<EOF
[Desktop Entry]
Type=Application
Name=Quellon Password Manager
Exec=$exec_value
Icon=$dest/mainicon.ico
Categories=Utility;Security;
EOF

echo "Installed into $dest; the library is in $system and registered."
echo "Start it from the desktop's menu or with $bin/QuellonPasswordMngr."
printf 'To remove it: rm -r %q %q %q %q\n' "$dest" "$system/libVEDataBase.so" "$bin/QuellonPasswordMngr" \
    "$apps/quellon-password-manager.desktop"
