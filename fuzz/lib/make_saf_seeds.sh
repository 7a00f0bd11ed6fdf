#!/bin/sh
# Regenerates the seed archives of fuzz_saf_archive with the packer:
#   fuzz/lib/make_saf_seeds.sh [path/to/safpack]
set -eu
cd "$(dirname "$0")/../.."
pack=${1:-build/tools/safpack/safpack}
out=fuzz/corpus/fuzz_saf_archive
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/in/Data/sub" "$work/inner" "$out"
printf 'hello' > "$work/in/a.txt"
printf '<r a="1">text text text text</r>' > "$work/in/Data/config.xml"
printf 'abcabcabcabcabcabc' > "$work/in/Data/sub/s.txt"
printf 'x' > "$work/inner/x"

"$pack" --generation 5 "$work/in" "$out/gen5_stored.saf"
"$pack" --generation 5 --pack zlib --scramble "$work/in" "$out/gen5_zlib_scrambled.saf"
"$pack" --generation 6 --pack zlib --nest Data/in.saf="$work/inner" "$work/in" "$out/gen6_zlib_nested.saf"
"$pack" --generation 6 --pack lzss --scramble "$work/in" "$out/gen6_lzss_scrambled.saf"
