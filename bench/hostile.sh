#!/usr/bin/env bash
# Time (s) and peak resident memory (KB) of veritan-cli on hostile inputs, each run once under
# /usr/bin/time -f '%e %M' with a bounded address space.
#
#   bench/hostile.sh                 # uses build/bin/veritan-cli
#   VERITAN_CLI=/path/veritan-cli bench/hostile.sh
set -uo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
cli=${VERITAN_CLI:-$repo/build/bin/veritan-cli}
limit=${VERITAN_HOSTILE_AS:-3221225472}
[[ -x $cli ]] || { echo "no $cli: build first" >&2; exit 1; }
if [[ ! -x /usr/bin/time ]]; then
    echo "installing /usr/bin/time (package time)" >&2
    apt-get install -y time >/dev/null
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/veritan-hostile.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
cp -r "$repo/Files" files
heading=$(printf '<Список выданных документов>' | iconv -f utf-8 -t cp1251)
small() { printf '%s\r\nR1\x0f0\x0f5\x0fПетрова\x0fАнна\x0fСергеевна\x0f2000\x0f2005\x0f30.06.2005\x0fАБ\x0f12345\x0f-\x0fФизика\x0f-\x0fФизик\x0f1\r\n' "$heading" | iconv -f utf-8 -t cp1251 -c; }
repeat_line() { yes "$1" | head -n "$2" | sed 's/$/\r/'; }
echo "MARKER-content" > marker.txt

# Inputs.
small > small.diplom
{ printf '%s\r\n' "$heading"; head -c 41943040 /dev/zero | tr '\0' 'A'; printf '\r\n'; } > long.diplom
{ head -c 41943040 /dev/zero | tr '\0' '\017'; printf '\r\n'; } > longsep.diplom
repeat_line "$(printf '\017%.0s' {1..15})" 1000000 > seps.diplom
{ head -c 1048576 /dev/zero; printf '\r\n'; } > nul.diplom
repeat_line '' 1000000 > empty.tarvik
{ printf '~DIP~\r\n'; repeat_line '' 1000000; } > dipempty.tarvik
laughs='<!ENTITY x0 "lollollollollol">'
for k in 1 2 3 4 5 6 7 8 9; do laughs+="<!ENTITY x$k \"$(printf "&x$((k - 1));%.0s" {1..10})\">"; done
doc='<diploms><diplom RegNum="1"><Level>высшее/специалист</Level><DocType>Диплом специалиста</DocType><F>&e;</F><I>И</I><O>О</O><Start>2000</Start><Stop>2005</Stop><Create>30.06.2005</Create><Ser>АБ</Ser><Num>12345</Num><Pasp>-</Pasp><Spec>С</Spec><Spz>-</Spz><Kw>К</Kw><School>-</School></diplom></diploms>'
printf '<?xml version="1.0"?>\n<!DOCTYPE diploms [%s<!ENTITY e "&x9;">]>\n%s\n' "$laughs" "$doc" > laughs.xml
printf '<?xml version="1.0"?>\n<!DOCTYPE diploms [<!ENTITY e SYSTEM "file:///etc/passwd">]>\n%s\n' "$doc" > passwd.xml
printf '<?xml version="1.0"?>\n<!DOCTYPE diploms [<!ENTITY e SYSTEM "%s/marker.txt">]>\n%s\n' "$work" "$doc" > tempfile.xml
for kind in levels types; do
    mkdir -p "files_$kind"; cp files/* "files_$kind/"
    sed -i "1a<!DOCTYPE DiplomOptions [$laughs<!ENTITY e \"\&x9;\">]>" "files_$kind/VUZ$kind.xml"
    sed -i '0,/name="/s//name="\&e;/' "files_$kind/VUZ$kind.xml"
done
mkdir -p files_schools files_one
cp files/* files_schools/; cp files/* files_one/
{ printf 'heading\r\n'; seq 1 1000000 | awk '{ printf "%d %d 01.09.1991 School %d\r\n", $1, $1, $1 }'; } > files_schools/VUZSchools.xml
{ printf 'heading\r\n'; seq 1 1000000 | awk '{ d = $1 % 28 + 1; m = $1 % 12 + 1; y = 1991 + $1 % 100;
    printf "%d 1 %02d.%02d.%d School %d\r\n", $1, d, m, y, $1 }'; } > files_one/VUZSchools.xml

measure() { # label, files dir, command args...
    local label=$1 files=$2; shift 2
    /usr/bin/time -f '%e %M' -o time.txt prlimit --as="$limit" -- "$cli" --files "$files" "$@" \
        >out.txt 2>err.txt
    local status=$?
    printf '%-48s exit %d  %6s s  %8s KB  %s\n' "$label" "$status" $(tail -n 1 time.txt) \
        "$(cat out.txt err.txt | tr "\n" " " | head -c 90)"
}

measure "exchange file, billion laughs" files open laughs.xml
measure "exchange file, entity file:///etc/passwd" files open passwd.xml
measure "exchange file, entity of a temp file" files open tempfile.xml
measure "levels.xml, billion laughs" files_levels open small.diplom
measure "types.xml, billion laughs" files_types open small.diplom
measure "register line of 40 MB: open" files open long.diplom
cp long.diplom long2.diplom
measure "register line of 40 MB: save" files save long2.diplom
measure "register line of 40 MB separators: open" files open longsep.diplom
measure "register of 10^6 separator-only lines: open" files open seps.diplom
measure "register line of 1 MB NUL bytes: open" files open nul.diplom
measure "tarvik of 10^6 empty lines: import" files import empty.tarvik
measure "tarvik ~DIP~ + 10^6 empty lines: import" files import dipempty.tarvik
{ printf '~DIP~\r\n'; repeat_line '' 1000000; } > dipempty2.tarvik
measure "tarvik ~DIP~ + 10^6 empty lines: merge" files merge result dipempty2.tarvik small.diplom
measure "Schools.xml of 10^6 institutions: open" files_schools open small.diplom
measure "Schools.xml, 10^6 names of one institution" files_one open small.diplom
grep -q MARKER-content out.txt err.txt Error.txt 2>/dev/null && echo "marker text leaked" >&2
exit 0
