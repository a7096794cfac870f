#!/usr/bin/env python3
"""Generates core/CaseTables.cpp, the one-to-one case tables of String.

The tables are a fixed set of runs taken from the Unicode simple case mappings
(Debian's unicode-data package). Only characters of the Unicode 2.1 repertoire
are used, so the tables stay the same whatever version of the data is
installed, and a pair is kept only when both directions map onto each other,
the capital's name says CAPITAL, and its offset is the one of its run. The
Georgian run predates the current data (Khutsuri capitals over Mkhedruli) and
is listed by offset. A few one-way entries are added at the end.

Usage: tools/generate_case_tables.py [UnicodeData.txt DerivedAge.txt] > core/CaseTables.cpp
"""

import sys

UNICODE_DATA = "/usr/share/unicode/UnicodeData.txt"
DERIVED_AGE = "/usr/share/unicode/DerivedAge.txt"
REPERTOIRE = (2, 1)

# (first lower-case code point, last lower-case code point, allowed offsets upper - lower)
RUNS = [
    (0x0061, 0x007A, (-32,)),                       # Basic Latin
    (0x00E0, 0x00FE, (-32,)),                       # Latin-1 letters (U+00F7 has no mapping)
    (0x00FF, 0x00FF, (0x0178 - 0x00FF,)),           # y with diaeresis
    (0x0100, 0x024F, (-1,)),                        # Latin Extended-A and -B pairs
    (0x0250, 0x02AF, tuple(range(-219, -200))),     # IPA letters with Latin Extended-B capitals
    (0x01C6, 0x01C6, (-2,)),                        # two-letter forms DZ, LJ, NJ, DZ
    (0x01C9, 0x01C9, (-2,)),
    (0x01CC, 0x01CC, (-2,)),
    (0x01F3, 0x01F3, (-2,)),
    (0x03AC, 0x03CE, (-32, -37, -38, -63, -64)),    # Greek
    (0x03E2, 0x03EF, (-1,)),                        # Coptic in the Greek block
    (0x0430, 0x045F, (-32, -80)),                   # Cyrillic
    (0x0460, 0x04F9, (-1,)),
    (0x0561, 0x0586, (-48,)),                       # Armenian
    (0x1E00, 0x1EFF, (-1,)),                        # Latin Extended Additional
    (0x1F00, 0x1FFF, (8,)),                         # Greek Extended
    (0x24D0, 0x24E9, (-26,)),                       # circled letters
    (0xFF41, 0xFF5A, (-32,)),                       # fullwidth letters
]

GEORGIAN = (0x10D0, 0x10F5, -48)

# Upper-case only: dotless i.
UPPER_ONLY = [0x0131]
# Lower-case only: capital I with dot above and the title-case forms.
LOWER_ONLY = [0x0130, 0x01C5, 0x01C8, 0x01CB]

# Never mapped: they have no partner that maps back to them.
EXCLUDED = {0x00B5, 0x017F, 0x01F2, 0x03C2, 0x045D}

EXPECTED_UPPER = 666
EXPECTED_LOWER = 669


def read_data(path):
    names, upper, lower = {}, {}, {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.split(";")
            cp = int(fields[0], 16)
            if cp > 0xFFFF:
                continue
            names[cp] = fields[1]
            if fields[12]:
                upper[cp] = int(fields[12], 16)
            if fields[13]:
                lower[cp] = int(fields[13], 16)
    return names, upper, lower


def read_ages(path):
    ages = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#")[0].strip()
            if not line:
                continue
            span, version = (x.strip() for x in line.split(";"))
            first, _, last = span.partition("..")
            age = tuple(int(x) for x in version.split("."))
            for cp in range(int(first, 16), int(last or first, 16) + 1):
                ages[cp] = age
    return ages


def build(names, upper, lower, ages):
    def known(cp):
        return cp in ages and ages[cp] <= REPERTOIRE

    to_upper, to_lower = {}, {}
    for first, last, offsets in RUNS:
        for cp in range(first, last + 1):
            u = upper.get(cp)
            if u is None or cp in EXCLUDED or not known(cp) or not known(u):
                continue
            if u - cp in offsets and lower.get(u) == cp and "CAPITAL" in names[u]:
                to_upper[cp] = u
                to_lower[u] = cp

    first, last, offset = GEORGIAN
    for cp in range(first, last + 1):
        u = cp + offset
        assert names[u] == names[cp].replace("LETTER", "CAPITAL LETTER"), hex(cp)
        to_upper[cp] = u
        to_lower[u] = cp

    for cp in UPPER_ONLY:
        to_upper[cp] = upper[cp]
    for cp in LOWER_ONLY:
        to_lower[cp] = lower[cp]

    assert not EXCLUDED & (set(to_upper) | set(to_lower))
    assert len(to_upper) == EXPECTED_UPPER, len(to_upper)
    assert len(to_lower) == EXPECTED_LOWER, len(to_lower)
    return to_upper, to_lower


def emit_table(out, name, table):
    out.append("const CaseMapping %s[%d] = {" % (name, len(table)))
    items = sorted(table.items())
    for i in range(0, len(items), 4):
        row = ", ".join("{ 0x%04X, 0x%04X }" % pair for pair in items[i:i + 4])
        out.append("    " + row + ",")
    out.append("};")
    out.append("")


def main():
    data_path = sys.argv[1] if len(sys.argv) > 1 else UNICODE_DATA
    age_path = sys.argv[2] if len(sys.argv) > 2 else DERIVED_AGE
    to_upper, to_lower = build(*read_data(data_path), read_ages(age_path))

    out = [
        "// Generated by tools/generate_case_tables.py; do not edit.",
        "",
        '#include "core/CaseTables.h"',
        "",
        "namespace tarvex {",
        "",
    ]
    emit_table(out, "lowerToUpperTable", to_upper)
    emit_table(out, "upperToLowerTable", to_lower)
    out.append("} // namespace tarvex")
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
