#!/bin/sh
# Writes a session of N `scene add` lines to standard output (default
# 1000): a cube, a plane and a polygon box in turn, each on its own place
# of a grid. What a line that makes one object costs the runner as the
# document grows (each line is followed by its `created ...` line):
#
#   benchmarks/scene_add_session.sh 4000 > /tmp/add.session
#   valgrind --tool=callgrind build-rel/mvhost run /tmp/add.session --out /tmp/add
n=${1:-1000}
echo "view perspective size 800 600 camera 0 600 -1200 target 0 0 0"
i=0
while [ "$i" -lt "$n" ]; do
  x=$((i % 100 * 300))
  z=$((i / 100 * 300))
  case $((i % 3)) in
    0) echo "scene add cube at $x 0 $z size 100 100 100" ;;
    1) echo "scene add plane at $x 0 $z size 200 0 200" ;;
    *) echo "scene add polygon at $x 50 $z size 100 100 100" ;;
  esac
  i=$((i + 1))
done
