#!/usr/bin/env bash
# Opening a picture as a user does, as a whole process: the paint program started on FILE until its window, titled
# with the file's name, is mapped on the screen (the window is shown only with the adopted document, and the X
# server's expose for the first frame follows the map), beside `djpeg -outfile /dev/null FILE` started right after,
# in the same run. The title alone comes earlier: the window has it before it is mapped. Prints each round's times
# and the ratio of their sums. Runs inside scripts/test-session (it starts one when there is no display).
#
#   bench/paint-open-process.sh [--rounds N] BUILD_DIR FILE.jpg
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

name=$(basename "$file")
ms() { echo $(($(date +%s%N) / 1000000)); }
ours=0
theirs=0
for ((i = 1; i <= rounds; ++i)); do
  start=$(ms)
  "$build/app/QuorvellePaint/quorvelle-paint" "$file" >/dev/null 2>&1 &
  pid=$!
  until xdotool search --onlyvisible --name "^${name//./\\.}" >/dev/null 2>&1; do
    kill -0 "$pid" 2>/dev/null || { echo "the paint program ended before showing $name" >&2; exit 1; }
  done
  shown=$(($(ms) - start))
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  start=$(ms)
  djpeg -outfile /dev/null "$file"
  peer=$(($(ms) - start))
  echo "round $i: paint ${shown} ms, djpeg ${peer} ms"
  ours=$((ours + shown))
  theirs=$((theirs + peer))
done
python3 -c "print(f'x_djpeg={$ours / $theirs:.2f} (paint {$ours / $rounds:.0f} ms, djpeg {$theirs / $rounds:.0f} ms a round)')"
