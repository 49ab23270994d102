#!/usr/bin/env python3
"""Writes the kanji variant fold table of the address notation: each code page 932 kanji that is
an old or variant form of a common one (澤 -> 沢, 邊 -> 辺, 髙 -> 高), as a C++ array of
{variant, common} code pairs sorted by variant.

Sources, both Debian data packages:
  - KANJIDIC2 (kanjidic-xml): the variant cross-references of each kanji (jis208/jis212/jis213
    and ucs), made for Japanese; its grades tell the common-use (jōyō, grades 1-8) kanji.
  - Unihan (unicode-data): kZVariant, and the semantic variants of the IBM extension kanji of
    code page 932 (which KANJIDIC2 does not cross-reference, 﨑 and 髙 among them).

A variant folds to a common-use kanji only when exactly one common-use kanji is its variant
(a glyph variant, Unihan's ":Z" mark, decides a tie); two common-use kanji never fold into each
other, since they are different characters in Japanese (予 and 余). Variants with no common-use
kanji among their variants fold to one of them. Kanji numerals are left alone: the numeral fold
reads them.

usage: gen_variant_table.py UNIHAN_VARIANTS.txt.bz2 KANJIDIC2.xml.gz OUTPUT.inc
"""

import bz2
import collections
import gzip
import sys
import xml.etree.ElementTree as ET


def code(ch):
    try:
        b = ch.encode("cp932")
    except UnicodeEncodeError:
        return None
    return b if len(b) == 2 else None


def all_codes():
    """Every two-byte code of code page 932 by the character it stands for: the IBM extension
    kanji have two codes each (rows ED-EE and FA-FC), and a text may hold either."""
    codes = collections.defaultdict(list)
    for lead in list(range(0x81, 0xA0)) + list(range(0xE0, 0xFD)):
        for trail in list(range(0x40, 0x7F)) + list(range(0x80, 0xFD)):
            try:
                ch = bytes([lead, trail]).decode("cp932")
            except UnicodeDecodeError:
                continue
            codes[ch].append(lead << 8 | trail)
    return codes


def ibm_extension(ch):
    b = code(ch)
    return b is not None and (0xED <= b[0] <= 0xEE or 0xFA <= b[0] <= 0xFC)


def main(unihan_path, kanjidic_path, out_path):
    neighbours = collections.defaultdict(set)
    glyph = collections.defaultdict(set)

    def add(a, b, same_glyph=False):
        if a == b or code(a) is None or code(b) is None:
            return
        neighbours[a].add(b)
        neighbours[b].add(a)
        if same_glyph:
            glyph[a].add(b)
            glyph[b].add(a)

    with bz2.open(unihan_path, "rt", encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            cp, field, value = line.rstrip("\n").split("\t")
            if field not in ("kZVariant", "kSemanticVariant", "kSpecializedSemanticVariant"):
                continue
            a = chr(int(cp[2:], 16))
            for item in value.split():
                target, _, sources = item.partition("<")
                b = chr(int(target[2:], 16))
                if field == "kZVariant" or ibm_extension(a) or ibm_extension(b):
                    add(a, b, field == "kZVariant" or ":Z" in sources or ":TZ" in sources)

    grade = {}
    by_code = {}
    variants = {}
    root = ET.parse(gzip.open(kanjidic_path)).getroot()
    for character in root.iter("character"):
        literal = character.find("literal").text
        for cp in character.find("codepoint"):
            by_code[(cp.get("cp_type"), cp.text)] = literal
        g = character.find("misc/grade")
        grade[literal] = int(g.text) if g is not None else 0
        variants[literal] = [(v.get("var_type"), v.text) for v in character.findall("misc/variant")]
    for literal, refs in variants.items():
        for kind, value in refs:
            if kind in ("jis208", "jis212", "jis213"):
                other = by_code.get((kind, value))
            elif kind == "ucs":
                other = chr(int(value, 16))
            else:
                other = None
            if other:
                add(literal, other)

    def common(ch):
        return 1 <= grade.get(ch, 0) <= 8

    numerals = set("〇一二三四五六七八九十百千万")
    fold = {}
    for ch in neighbours:
        if common(ch):
            continue
        candidates = {n for n in neighbours[ch] if common(n)}
        if len(candidates) > 1:
            candidates &= glyph[ch]
        if len(candidates) == 1:
            fold[ch] = candidates.pop()
    for ch in list(neighbours):
        if common(ch) or ch in fold:
            continue
        group, stack = set(), [ch]
        while stack:
            c = stack.pop()
            if c in group:
                continue
            group.add(c)
            stack.extend(n for n in neighbours[c] if not common(n) and n not in fold)
        if len(group) > 1 and not any(common(n) for c in group for n in neighbours[c]):
            representative = min(group, key=code)
            for c in group:
                if c != representative:
                    fold[c] = representative
    codes = all_codes()
    pairs = sorted(
        (v, int.from_bytes(code(b), "big"), a, b)
        for a, b in fold.items()
        if a not in numerals and b not in numerals
        for v in codes[a]
    )
    # A kanji folded to stands for itself under every one of its codes.
    targets = set(fold.values())
    pairs = sorted(
        pairs
        + [(v, int.from_bytes(code(b), "big"), b, b) for b in targets for v in codes[b]
           if v != int.from_bytes(code(b), "big") and b not in numerals]
    )
    with open(out_path, "w", encoding="utf-8") as out:
        out.write("// Generated by tools/gen_variant_table.py from KANJIDIC2 and Unihan; do not edit.\n")
        out.write("constexpr std::uint16_t VariantFolds[][2] = {\n")
        for v, c, a, b in pairs:
            out.write(f"    {{0x{v:04X}, 0x{c:04X}}},  // {a} -> {b}\n")
        out.write("};\n")


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
