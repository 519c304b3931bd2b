#!/bin/sh
# Writes a session that makes a construction plane (command 2108) from
# every polygon (MODE polygons, the default: 10,000 quads) or every point
# (MODE points: 10,201 points) of a 101 x 101 point grid of uneven height.
# What the plane costs, by instructions of its command alone:
#
#   benchmarks/construction_plane_session.sh points > /tmp/plane.session
#   valgrind --tool=callgrind --toggle-collect='MVTOOL::CreateConstructionPlane*' \
#     build-rel/mvhost run /tmp/plane.session --out /tmp/plane
mode=${1:-polygons}
side=101
points=""
polygons=""
selected=""
i=0
while [ "$i" -lt "$side" ]; do
  j=0
  while [ "$j" -lt "$side" ]; do
    points="$points $((i * 10 - 500)),$(((i * 7 + j * 3) % 5)),$((j * 10 - 500))"
    if [ "$mode" = points ]; then selected="$selected,$((i * side + j))"; fi
    if [ "$i" -lt $((side - 1)) ] && [ "$j" -lt $((side - 1)) ]; then
      a=$((i * side + j))
      polygons="$polygons $a,$((a + 1)),$((a + side + 1)),$((a + side))"
      if [ "$mode" != points ]; then selected="$selected,$((i * (side - 1) + j))"; fi
    fi
    j=$((j + 1))
  done
  i=$((i + 1))
done
echo "view perspective size 800 600 camera 0 700 -1200 target 0 0 0"
echo "scene add polygon name Grid at 0 0 0 points$points polygons$polygons select $mode ${selected#,}"
echo "select Grid"
echo "select mode $mode"
echo "tool MVcube"
echo "dialog 2109 Roof"
echo "dialog press 2110"
echo "command 2108"
