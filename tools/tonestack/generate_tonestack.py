#!/usr/bin/env python3
"""Writes product/TarvexTonestackCoefficients.cpp: the tone stack's transfer
function H(s) = N(s)/D(s) = V(W)/Vs as expanded polynomials in its component
values.

Nodal analysis with the source as its Norton equivalent (Vs/Rsrc into P,
1/Rsrc from P to ground) gives Y(s)·V = (Vs/Rsrc)·e_P, so

    V(W)/Vs = C_PW / (Rsrc·det Y),

C_PW being the (P, W) cofactor. Scaled by the product of all resistances,
D = ΠR·det Y and N = (ΠR/Rsrc)·C_PW are sums of products of component values.
Both are expanded with the all-minors matrix-tree theorem: det Y is the sum,
over the spanning trees of the network's graph (ground included), of the
product of the branch admittances; C_PW the same sum over the spanning
two-tree forests that hold P and W in one tree and ground in the other. A
resistor outside a tree contributes its resistance, a capacitor inside it sC.
The expansion is checked against the determinant of Y(s) at random points.

Run from anywhere:  python3 tools/tonestack/generate_tonestack.py
"""

import itertools
import os
import random
import sys
from fractions import Fraction

import sympy as sp
from sympy.polys.rings import ring

HERE = os.path.dirname(os.path.abspath(__file__))
OUTPUT = os.path.join(HERE, "..", "..", "product", "TarvexTonestackCoefficients.cpp")

# The components that change with the controls or with the driving stage.
VARIABLES = ["Rsrc", "Cshape", "Rbass", "RloUpper", "RloLower", "RhiUpper", "RhiLower",
             "Rtreble", "RvolUpper", "Rvp"]
ORDER = 6

Q = sp.QQ
polyRing, s, *componentSymbols = ring(["s"] + VARIABLES, Q)
component = dict(zip(VARIABLES, componentSymbols))


def value(text):
    return Q(Fraction(text))


# (from, to, kind, value); "0" is ground. The source resistance comes last.
NETWORK = [
    ("P", "X", "C", value("22e-9")),
    ("X", "0", "R", value("2.2e6")),
    ("X", "E", "C", component["Cshape"]),
    ("E", "H", "R", component["RhiUpper"]),
    ("X", "Y", "R", value("47e3")),
    ("Y", "M", "C", value("22e-9")),
    ("Y", "K", "C", value("22e-9")),
    ("H", "M", "R", component["RhiLower"]),
    ("M", "L", "R", component["Rbass"]),
    ("L", "K", "R", component["RloUpper"]),
    ("K", "0", "R", component["RloLower"]),
    ("J", "H", "R", value("470e3")),
    ("J", "0", "R", value("470e3")),
    ("J", "W", "R", component["RvolUpper"]),
    ("W", "0", "R", component["Rvp"]),
    ("W", "0", "C", value("1e-12")),
    ("J", "T", "C", value("1e-9")),
    ("T", "0", "R", component["Rtreble"]),
    ("P", "0", "R", component["Rsrc"]),
]
SOURCE = len(NETWORK) - 1
NODES = ["0", "P", "X", "E", "H", "Y", "M", "L", "K", "J", "T", "W"]
INDEX = {name: i for i, name in enumerate(NODES)}


def root(parent, node):
    while parent[node] != node:
        parent[node] = parent[parent[node]]
        node = parent[node]
    return node


def forests(size):
    """Edge subsets of the given size that contain no loop, with their union-find."""
    for subset in itertools.combinations(range(len(NETWORK)), size):
        parent = list(range(len(NODES)))
        for e in subset:
            a = root(parent, INDEX[NETWORK[e][0]])
            b = root(parent, INDEX[NETWORK[e][1]])
            if a == b:
                break
            parent[a] = b
        else:
            yield subset, parent


def scaledProduct(subset, skip=None):
    """ΠR over resistors outside the forest times Π sC over capacitors inside it."""
    inside = set(subset)
    term = polyRing.one
    for e, (_, _, kind, v) in enumerate(NETWORK):
        if e == skip:
            continue
        if kind == "R" and e not in inside:
            term *= v
        elif kind == "C" and e in inside:
            term *= s * v
    return term


def expand():
    D = polyRing.zero
    for subset, _ in forests(len(NODES) - 1):
        D += scaledProduct(subset)
    N = polyRing.zero
    for subset, parent in forests(len(NODES) - 2):
        p, w, g = (root(parent, INDEX[n]) for n in ("P", "W", "0"))
        if p == w and p != g:
            # The source resistor cannot lie in such a forest (it would join P and ground).
            N += scaledProduct(subset, skip=SOURCE)
    return D, N


def check(D, N, trials=3):
    """D and N against Rsrc·ΠR·det Y(s) and ΠR·C_PW at random rational points."""
    rng = random.Random(1)
    unknowns = [n for n in NODES if n != "0"]
    for _ in range(trials):
        point = {name: Q(rng.randint(1, 10 ** 6), rng.randint(1, 10 ** 3)) for name in ["s"] + VARIABLES}
        point["Cshape"] = Q(rng.randint(1, 1000), 10 ** 12)

        def at(v):
            return v.evaluate(list(zip(polyRing.gens, [point[g] for g in ["s"] + VARIABLES]))) if hasattr(v, "evaluate") else v

        Y = sp.zeros(len(unknowns), len(unknowns))
        resistances = Q(1)
        for a, b, kind, v in NETWORK:
            v = at(v)
            if kind == "R":
                resistances *= v
            y = 1 / v if kind == "R" else point["s"] * v
            for p, q in ((a, b), (b, a)):
                if p != "0":
                    i = unknowns.index(p)
                    Y[i, i] += sp.Rational(y.numerator, y.denominator)
                    if q != "0":
                        Y[i, unknowns.index(q)] -= sp.Rational(y.numerator, y.denominator)
        determinant = Y.det()
        iP, iW = unknowns.index("P"), unknowns.index("W")
        minor = Y.copy()
        minor.row_del(iP)
        minor.col_del(iW)
        cofactor = (-1) ** (iP + iW) * minor.det()
        ratio = sp.Rational(resistances.numerator, resistances.denominator)
        source = sp.Rational(point["Rsrc"].numerator, point["Rsrc"].denominator)
        expectD = ratio * determinant
        expectN = ratio / source * cofactor
        gotD, gotN = at(D), at(N)
        if sp.Rational(gotD.numerator, gotD.denominator) != expectD or sp.Rational(gotN.numerator, gotN.denominator) != expectN:
            sys.exit("expansion does not match the nodal determinant")


def literal(q):
    text = repr(float(Fraction(int(q.numerator), int(q.denominator))))
    return text


def coefficientOf(poly, power):
    """{monomial over VARIABLES: coefficient} of s^power."""
    terms = {}
    for monomial, c in poly.terms():
        if monomial[0] == power:
            terms[monomial[1:]] = c
    return terms


def sumText(terms, indent):
    if not terms:
        return "0.0"
    lines = []
    for monomial in sorted(terms, reverse=True):
        factors = []
        for name, exponent in zip(VARIABLES, monomial):
            factors += [name] * exponent
        if terms[monomial] != 1 or not factors:
            factors.insert(0, literal(terms[monomial]))
        lines.append(" * ".join(factors))
    return ("\n" + indent + "+ ").join(lines)


def coefficientText(name, terms):
    """name = (terms without Rsrc) + Rsrc * (terms with it)."""
    source = VARIABLES.index("Rsrc")
    plain = {m: c for m, c in terms.items() if m[source] == 0}
    driven = {tuple(e - (i == source) for i, e in enumerate(m)): c for m, c in terms.items() if m[source] == 1}
    if any(m[source] > 1 for m in terms):
        sys.exit("a coefficient is not of first degree in Rsrc")
    indent = " " * 8
    text = "    " + name + " = " + sumText(plain, indent)
    if driven:
        text += "\n" + indent + "+ Rsrc * (" + sumText(driven, indent + "    ") + ")"
    return text + ";\n"


def main():
    D, N = expand()
    check(D, N)

    out = []
    out.append("// Generated by tools/tonestack/generate_tonestack.py from the tone stack's netlist; do not edit.\n")
    out.append("#include \"product/TarvexTonestackCoefficients.h\"\n\n")
    out.append("namespace tarvex {\n\n")
    out.append("void computeTarvexTonestackCoefficients(const TarvexTonestackComponents& c, double* a, double* b)\n{\n")
    for name in VARIABLES:
        out.append("    const double " + name + " = c." + name + ";\n")
    out.append("\n")
    for k in range(ORDER + 1):
        out.append(coefficientText("a[%d]" % k, coefficientOf(D, k)))
    for k in range(ORDER + 1):
        out.append(coefficientText("b[%d]" % k, coefficientOf(N, k)))
    out.append("}\n\n} // namespace tarvex\n")

    with open(OUTPUT, "w", newline="\n") as f:
        f.write("".join(out))


if __name__ == "__main__":
    main()
