#!/usr/bin/env bash
# Rebuilds the seed corpora of fuzz_tgx_file and fuzz_tgx_container with the
# Tgx writer: small maps of each kind (version 0 and 1.0, compressed or not,
# 10- or 12-byte descriptors, 4- or 8-byte points), the golden maps from
# tests/data/tgx, and containers whose members
# are the golden maps or the container itself. Minimised findings already in
# the corpora stay.
#
#   fuzz/make_tgx_seeds.sh BUILD_DIR      (a build tree with tools/tgxwrite)
set -euo pipefail
cd "$(dirname "$0")/.."
tgxwrite=${1:?usage: $0 BUILD_DIR}/tools/tgxwrite
fixtures=tests/data/tgx
files=fuzz/corpus/fuzz_tgx_file
containers=fuzz/corpus/fuzz_tgx_container
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$files" "$containers"

# map NAME OPTIONS: the map of the body below in the form OPTIONS gives.
body() {
  cat <<'EOF'
meta FILENAME: seed.tgx
meta ENCODING: ISO-8859-1
meta Default Language: FIN
record level=0
feature 0x00000402 231|Rantatie|40
pt 18566000 44885000 18567000 44885200 18568000 44885000
sw 151|120|
pt 18569000 44885400
feature 0x00001002 250|Kahvila|
pt 18566500 44885600
record level=1
feature 0x08080001 142+|Puisto|park
pt 18570000 44884000 18570000 44890000 18576000 44890000 18576000 44884000 18570000 44884000
part
feature 0x00000201 121|Keskuskatu|50
sw 121|Keskuskatu|52
pt 18569000 44886000 18575000 44886000
sw 11B|Raja|
pt 18575000 44889000
record key=0x17679f60 empty
EOF
}
map() {
  local name=$1
  shift
  { echo "tgx $*"; body; } > "$work/$name.txt"
  "$tgxwrite" "$work/$name.txt" "$files/$name.tgx"
}
map v1-plain version=1.0
map v1-zlib version=1.0 compressed=1
map v1-wide version=1.0 descriptors=12 points=8
map v1-zlib-wide-dtep version=1.0 compressed=1 descriptors=12 points=8 order=DTEP entries=reverse
map v0-plain version=0
map v0-zlib-wide version=0 compressed=1 descriptors=12
map v0-points8 version=0 points=8 order=EPTD

for f in small small-z old; do install -m 644 "$fixtures/$f.tgx" "$files/$f.tgx"; done
install -m 644 "$fixtures/pair.tgm" "$containers/pair.tgm"
for f in small old; do cp "$fixtures/$f.tgx" "$work/$f.tgx"; done

tgm() {
  local name=$1
  shift
  printf '%s\n' tgm "$@" > "$work/$name.txt"
  "$tgxwrite" "$work/$name.txt" "$work/$name.tgm"  # members are read beside the output
  cp "$work/$name.tgm" "$containers/$name.tgm"
}
tgm one-member "member small.tgx id=5 kind=1 layer=3"
tgm two-members "member old.tgx id=7" "member small.tgx id=8 kind=2"
tgm layers "member small.tgx id=1" "layer old.tgx id=2 kind=1 layer=9" "layer small.tgx id=3 kind=2 layer=4"

# A container that is its own member: in.tgm (the fuzz target's name for
# the input) with a header copy of old.tgx whose offsets are moved past the
# container's header and entry, then old.tgx's bytes, offset table moved.
cp "$fixtures/old.tgx" "$work/in.tgm"
tgm self-template "member in.tgm id=9"
python3 - "$containers/self-template.tgm" "$fixtures/old.tgx" "$containers/self.tgm" <<'EOF'
import struct, sys
box = bytearray(open(sys.argv[1], 'rb').read())
tgx = bytearray(open(sys.argv[2], 'rb').read())
shift = len(box)
def move(buf, at, fmt):
    (v,) = struct.unpack_from(fmt, buf, at)
    struct.pack_into(fmt, buf, at, v + shift)
copy = 96 + 647  # the entry's header copy
move(box, copy + 24, '<H')
move(box, copy + 28, '<I')
move(box, copy + 36, '<I')
table, count = struct.unpack_from('<II', tgx, 36)
for i in range(count + 1):
    move(tgx, table + 4 * i, '<I')
open(sys.argv[3], 'wb').write(box + tgx)
EOF
rm "$containers/self-template.tgm"
ls -l "$files" "$containers"
