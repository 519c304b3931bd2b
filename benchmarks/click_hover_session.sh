#!/bin/sh
# Writes a session of N events that make nothing to standard output: right
# clicks (each a hover and a press) or hovers alone, with the cube tool
# over an empty scene. The two cost the host the same number of events, so
# what a click's message leaves behind shows as the difference in memory:
#
#   benchmarks/click_hover_session.sh click 40000 > /tmp/clicks.session
#   benchmarks/click_hover_session.sh hover 80000 > /tmp/hovers.session
#   /usr/bin/time -v build-rel/mvhost run /tmp/clicks.session --out /tmp/clicks
what=${1:-click}
n=${2:-2000}
echo "view perspective size 800 600 camera 0 600 -1200 target 0 0 0"
echo "tool MVcube"
i=0
while [ "$i" -lt "$n" ]; do
  x=$((i % 7 * 10))
  if [ "$what" = click ]; then
    echo "click @$x,0,0 right"
  else
    echo "hover @$x,0,0"
  fi
  i=$((i + 1))
done
