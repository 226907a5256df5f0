#!/bin/sh
# What the demo can show until the player's window exists: the eight
# background gradients, contact sheets of a few transitions, and a demo saver
# packed from generated pictures, then listed and checked as the player will
# read it.
set -eu
build=${1:-build}
render="$build/tools/slidesaver-render"
pack="$build/tools/slidesaver-pack"
out=demo-out
rm -rf "$out"
mkdir -p "$out/sheets" "$out/pictures"

for k in 1 2 3 4 5 6 7 8; do
  "$render" gradient --style "$k" --size 640x480 --from '#1b3a6b' --to '#f2c14e' -o "$out/gradient-$k.png"
done
echo "wrote $out/gradient-1.png .. gradient-8.png (the eight background styles)"

for e in 5 10 33 57 70 71 85 98 101; do
  "$render" sheet --effect "$e" --seed 1000 -o "$out/sheets/effect-$e.png" 2>/dev/null
done
echo "wrote $out/sheets/effect-*.png (contact sheets of nine transitions)"

# Pictures for the demo saver: the renderer's built-in sample (the end of a
# plain copy) and three gradients, as BMP files.
"$render" transition --effect 0 --size 640x480 --steps 1 --frames "$out/pictures" --format bmp >/dev/null
mv "$out/pictures/final.bmp" "$out/pictures/sample.bmp"
rm -f "$out/pictures"/frame-*.bmp
for k in 3 7 8; do
  "$render" gradient --style "$k" --size 640x480 --from '#6b1b3a' --to '#4ef2c1' -o "$out/pictures/gradient-$k.bmp"
done
"$render" gradient --style 3 --size 152x112 --from '#000040' --to '#ffffff' -o "$out/pictures/preview.bmp"

# The player comes with the saver window; a stand-in carries the package.
printf '#!/bin/sh\necho "slidesaver: the player window is not built yet"\n' > "$out/player-standin"
"$pack" create -o "$out/demo.saver" --player "$out/player-standin" --title "Demo saver" \
  --about "Pictures drawn by slidesaver-render." --effects 1-108 --seconds 5 --order shuffle \
  --preview "$out/pictures/preview.bmp" --gradient 7 --color1 '#1b3a6b' --color2 '#f2c14e' \
  "$out/pictures/sample.bmp" "$out/pictures"/gradient-*.bmp
echo "wrote $out/demo.saver; what the player will read from it:"
"$pack" list "$out/demo.saver"
"$pack" verify "$out/demo.saver" && echo "verify: the package is sound"
