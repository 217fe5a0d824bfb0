#!/usr/bin/env bash
# Opening a picture as a user does, as a whole process: the paint program started on FILE until its window, titled
# with the file's name, is viewable on the screen (the window is shown only with the adopted document, and the X
# server's expose for the first frame follows the map), beside `djpeg -outfile /dev/null FILE` started right after,
# in the same run. The title alone comes earlier: the window has it before it is mapped. Both are timed by
# `qv-launchtime` from the build, which starts the program and waits on the X server's map and property notices
# (or the peer's end), so the wait takes no processor time from what it times. Prints each round's times and the
# ratio of their sums. Runs inside scripts/test-session (it starts one when there is no display); that session has
# no screen reader, so the program's accessibility bridge stays off, as for most users.
#
#   bench/paint-open-process.sh [--rounds N] BUILD_DIR FILE.jpg
#
# PAINT_PROGRAM=PATH times another build of the program against the same waiter (an older one, to compare).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
rounds=3
if [[ ${1:-} == --rounds ]]; then
  rounds=$2
  shift 2
fi
build=$(cd "$1" && pwd)
file=$(realpath "$2")
if [[ -z ${DISPLAY:-} ]]; then
  exec "$here/scripts/test-session" "$0" --rounds "$rounds" "$build" "$file"
fi

program=${PAINT_PROGRAM:-$build/app/QuorvellePaint/quorvelle-paint}
timer=$build/tools/qv-launchtime/qv-launchtime
name=$(basename "$file")
ours=0
theirs=0
for ((i = 1; i <= rounds; ++i)); do
  shown=$("$timer" --title "$name" -- "$program" "$file") || {
    echo "the paint program did not show $name" >&2
    exit 1
  }
  peer=$("$timer" --exit -- djpeg -outfile /dev/null "$file")
  echo "round $i: paint ${shown} ms, djpeg ${peer} ms"
  ours=$(python3 -c "print($ours + $shown)")
  theirs=$(python3 -c "print($theirs + $peer)")
done
python3 -c "print(f'x_djpeg={$ours / $theirs:.2f} (paint {$ours / $rounds:.0f} ms, djpeg {$theirs / $rounds:.0f} ms a round)')"
