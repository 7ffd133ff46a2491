# Sourced by the asset browser's benchmarks: makes the benchmark project once, in $project (the
# 100,000-file tree of bench/detect/gen_tree with $count files, the example's configuration and
# resources at its top, and bulk/textures with 10,000 pictures), with $bin/gen_tree.
if [[ ! -f $project.done || ! -f $project/qvx-ilk.snk ]]; then
  rm -rf "$project"
  "$bin/gen_tree" "$project" "$count"
  cp examples/editor/qvx-ilk.snk "$project/"
  cp -r examples/editor/res "$project/res"
  mkdir -p "$project/bulk/textures"
  for i in $(seq -w 0 9999); do cp examples/editor/assets/textures/brick.png "$project/bulk/textures/tex_$i.png"; done
  touch "$project.done"
fi
