#!/usr/bin/env bash
# Runs the install rules of a build into a staging root, as the package is made, and checks what
# they put there:
#   staging_root.sh CMAKE BUILD_DIR SOURCE_DIR DESKTOP_FILE_VALIDATE
# The prefix is an unusual one and the root a DESTDIR, so that a path of the build, of the
# default prefix or of the staging root written into a file shows.
set -euo pipefail
cmake=$1 build=$2 source=$3 validate=$4

tmp=$(mktemp -d "${TMPDIR:-/tmp}/orvane-staging.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
stage="$tmp/stage"
prefix="$tmp/prefix/usr"
top="$stage$prefix"
failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

DESTDIR="$stage" "$cmake" --install "$build" --prefix "$prefix" >"$tmp/install.log" ||
    { cat "$tmp/install.log" >&2; exit 1; }

# 1. Every file and link, and nothing else, under the prefix alone.
programs=(Dunmere Lintrel Pemrith Tavrek64 Kelmark Kelmark64 Hollit Skelvin orvane-backend)
libraries=(libContacts.so libVessik.so libBrantis.so libOrvanePlatform.so libOrvaneImage.so
    libOrvaneMagick.so libOrvaneScan.so libOrvaneOcr.so libOrvaneNet.so libOrvaneOdbc.so)
{
    for p in "${programs[@]}" "${libraries[@]}"; do echo "lib/orvane/$p"; done
    for folder in res sound strings; do
        (cd "$source/resources" && find "$folder" -type f) | sed 's|^|lib/orvane/|'
    done
    printf '%s\n' lib/orvane/Templates/Fax.fdb lib/orvane/Templates/Contacts.dat \
        lib/orvane/Templates/TransReport.tif lib/orvane/ORV_PRINTER.ppd \
        lib/orvane/orvane-sendfax.desktop lib/orvane/registry.ini lib/orvane/tools/tiff2pdf \
        lib/cups/backend/orvane bin/orvane bin/orvane-viewer \
        share/applications/orvane.desktop share/applications/orvane-viewer.desktop \
        share/applications/orvane-sendfax.desktop
    for size in 16 32 48 64 128 256; do
        echo "share/icons/hicolor/${size}x${size}/apps/orvane.png"
    done
} | sort >"$tmp/expected"
(cd "$stage" && find . -mindepth 1 ! -type d | sed "s|^\.$prefix/||" | sort) >"$tmp/found"
diff -u "$tmp/expected" "$tmp/found" >"$tmp/list.diff" ||
    fail "the installed files differ from the expected ones (- missing, + unexpected):
$(tail -n +3 "$tmp/list.diff" | grep '^[-+]')"

# 2. Modes: programs 0755, CUPS's backend root's only (CUPS runs it as root only then),
#    everything else readable by all and changed by root alone.
mode() { stat -c %a "$top/$1"; }
for p in "${programs[@]}"; do
    [ "$(mode "lib/orvane/$p")" = 755 ] || fail "lib/orvane/$p has mode $(mode "lib/orvane/$p")"
done
[ "$(mode lib/cups/backend/orvane)" = 700 ] ||
    fail "the backend has mode $(mode lib/cups/backend/orvane), not 700"
while IFS= read -r -d '' file; do
    case "${file#"$top"/}" in
    lib/orvane/lib*.so | lib/orvane/res/* | lib/orvane/sound/* | lib/orvane/strings/* | \
        lib/orvane/Templates/* | lib/orvane/*.ppd | lib/orvane/*.ini | lib/orvane/*.desktop | \
        share/*)
        [ "$(stat -c %a "$file")" = 644 ] || fail "${file#"$top"/} has mode $(stat -c %a "$file")"
        ;;
    esac
done < <(find "$top" -type f -print0)
while IFS= read -r -d '' folder; do
    [ "$(stat -c %a "$folder")" = 755 ] || fail "folder ${folder#"$stage"} has mode $(stat -c %a "$folder")"
done < <(find "$top" -type d -print0)

# 3. The programs find their libraries through $ORIGIN alone; no text file names the build or
#    the staging root.
for file in "${programs[@]/#/lib/orvane/}" "${libraries[@]/#/lib/orvane/}" lib/cups/backend/orvane; do
    paths=$(readelf -d "$top/$file" | sed -n 's/.*(\(RPATH\|RUNPATH\)).*\[\(.*\)\]/\2/p')
    # shellcheck disable=SC2016 # the text $ORIGIN itself
    [ -z "$paths" ] || [ "$paths" = '$ORIGIN' ] || fail "$file searches $paths"
done
if grep -lF -e "$build" -e "$stage" "$top"/lib/orvane/*.{ini,desktop,ppd} \
    "$top"/share/applications/* >"$tmp/named"; then
    fail "files name the build or the staging root: $(cat "$tmp/named")"
fi

# 4. The launchers reach the programs, and a program runs from the installed folder.
[ "$(readlink -f "$top/bin/orvane")" = "$(readlink -f "$top/lib/orvane/Dunmere")" ] ||
    fail "bin/orvane does not lead to Dunmere"
[ "$(readlink -f "$top/bin/orvane-viewer")" = "$(readlink -f "$top/lib/orvane/Lintrel")" ] ||
    fail "bin/orvane-viewer does not lead to Lintrel"
"$top/bin/orvane" --help >"$tmp/help" 2>&1 || fail "orvane --help: $(cat "$tmp/help")"
tiff2pdf=$(readlink "$top/lib/orvane/tools/tiff2pdf")
[[ $tiff2pdf == /* && -x $tiff2pdf ]] || fail "tools/tiff2pdf leads to '$tiff2pdf'"

# 5. The desktop entries are valid, and the action runs the installed Tavrek64.
for entry in "$top"/share/applications/*.desktop; do
    "$validate" "$entry" >"$tmp/validate" 2>&1 || fail "$(cat "$tmp/validate")"
done
for entry in share/applications/orvane-sendfax.desktop lib/orvane/orvane-sendfax.desktop; do
    [ "$(grep -c "^Exec=$prefix/lib/orvane/Tavrek64 %F$" "$top/$entry")" = 2 ] ||
        fail "$entry does not run $prefix/lib/orvane/Tavrek64"
done
grep -qx 'MimeType=image/tiff;' "$top/share/applications/orvane-viewer.desktop" ||
    fail "the viewer's entry does not open TIFF files"

# 6. The machine values name the install folder of the prefix.
registry=$(cat "$top/lib/orvane/registry.ini")
expected_registry="[SOFTWARE\\Quorin\\Orvane]
APP_PATH=\"$prefix/lib/orvane/\"
SupportList=\"|pdf|doc|docx|rtf|txt|htm|html|xls|xlsx|csv|ppt|pptx|pps|bmp|jpg|jpeg|gif|png|tif|tiff|tga|pcx|\""
[ "$registry" = "$expected_registry" ] || fail "registry.ini holds:
$registry"

if [ $failures -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "staging root checked: $(wc -l <"$tmp/found") files"
