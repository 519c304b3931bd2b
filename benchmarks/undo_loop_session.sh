#!/bin/sh
# Writes the create-and-undo loop to standard output: a cube made in three
# clicks and undone, N times over (default 2000). What a long session of
# making and undoing costs the host, with the same objects live throughout:
#
#   benchmarks/undo_loop_session.sh 8000 > /tmp/loop.session
#   /usr/bin/time -v build-rel/mvhost run /tmp/loop.session --out /tmp/loop
n=${1:-2000}
echo "view perspective size 800 600 camera 0 600 -1200 target 0 0 0"
echo "tool MVcube"
i=0
while [ "$i" -lt "$n" ]; do
  echo "hover @0,0,0"
  echo "click @0,0,0"
  echo "click @200,0,200"
  echo "hover @200,150,200"
  echo "click @200,150,200"
  echo "undo"
  i=$((i + 1))
done
