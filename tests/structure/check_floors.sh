#!/usr/bin/env bash
# Fails when a source file includes a header of a higher floor. The floors, bottom to top; the
# subsystems of one floor may include each other, and a folder's ui/ stands on its floor.
set -euo pipefail
src=${1:-"$(dirname "$0")/../../src"}
declare -A floor=([core]=0 [io]=1 [register]=2 [reference]=3 [exchange]=4
                  [records]=5 [merge]=5 [stats]=5 [table]=5 [list]=6 [app]=7)
status=0
while IFS= read -r -d '' file; do
  rel=${file#"$src"/}
  from=${rel%%/*}
  [ -n "${floor[$from]+x}" ] || { echo "$rel: folder $from is on no floor"; status=1; continue; }
  while IFS= read -r inc; do
    to=${inc%%/*}
    [ "$to" = "$inc" ] && continue # a header beside the file
    [ -n "${floor[$to]+x}" ] || { echo "$rel: includes $inc, on no floor"; status=1; continue; }
    if [ "${floor[$to]}" -gt "${floor[$from]}" ]; then
      echo "$rel: includes $inc from a higher floor"
      status=1
    fi
    # Logic links QtCore only: nothing outside a ui/ folder (or app's cli and main) includes ui/.
    if [[ "$inc" == */ui/* && "$rel" != */ui/* && "$rel" != app/main/* ]]; then
      echo "$rel: logic includes the window header $inc"
      status=1
    fi
  done < <(sed -nE 's/^#include "([^"]+)".*/\1/p' "$file")
done < <(find "$src" \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)
exit $status
