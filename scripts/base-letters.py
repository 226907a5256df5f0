#!/usr/bin/env python3
# Writes tools/common/base_letters.h: every Latin letter with marks whose canonical
# decomposition starts with a plain ASCII letter, paired with that letter.
# Run it again only to widen the ranges; the table is committed.
import unicodedata

RANGES = [(0x00C0, 0x024F), (0x1E00, 0x1EFF)]  # Latin-1 Supplement to Extended-B, Extended Additional

pairs = []
for lo, hi in RANGES:
    for cp in range(lo, hi + 1):
        ch = chr(cp)
        if not unicodedata.category(ch).startswith("L"):
            continue
        base = unicodedata.normalize("NFD", ch)[0]
        if base != ch and base.isascii() and base.isalpha():
            pairs.append((cp, base))

lines = [
    "// Latin letters with marks and the plain letter under them, from Unicode's",
    "// canonical decompositions (Python's unicodedata, " + unicodedata.unidata_version + "),",
    "// sorted by code point. Written by scripts/base-letters.py; do not edit.",
    "#pragma once",
    "",
    "#include <cstdint>",
    "",
    "namespace tools {",
    "",
    "struct BaseLetter {",
    "  std::uint16_t CodePoint;",
    "  char Base;",
    "};",
    "",
    "inline constexpr BaseLetter kBaseLetters[] = {",
]
row = []
for cp, base in pairs:
    row.append("{0x%04X, '%s'}" % (cp, base))
    if len(row) == 6:
        lines.append("    " + ", ".join(row) + ",")
        row = []
if row:
    lines.append("    " + ", ".join(row) + ",")
lines += ["};", "", "}  // namespace tools", ""]
with open("tools/common/base_letters.h", "w") as f:
    f.write("\n".join(lines))
print(len(pairs), "letters")
