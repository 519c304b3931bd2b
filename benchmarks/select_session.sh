#!/bin/sh
# Writes a session of N named cubes (`scene add cube name C0` ...) and then
# S `select` lines, each making another of them the active object, to
# standard output (defaults 4000 and 200). What a `select` line costs the
# runner beside N objects is the difference between the sessions with S
# and with no select lines, over S:
#
#   benchmarks/select_session.sh 4000 0 > /tmp/sel0.session
#   benchmarks/select_session.sh 4000 200 > /tmp/sel200.session
#   valgrind --tool=callgrind build-rel/mvhost run /tmp/sel200.session --out /tmp/sel
n=${1:-4000}
s=${2:-200}
echo "view perspective size 800 600 camera 0 600 -1200 target 0 0 0"
i=0
while [ "$i" -lt "$n" ]; do
  echo "scene add cube name C$i at $((i % 100 * 300)) 0 $((i / 100 * 300)) size 100 100 100"
  i=$((i + 1))
done
j=0
while [ "$j" -lt "$s" ]; do
  echo "select C$((j * 37 % n))"
  j=$((j + 1))
done
