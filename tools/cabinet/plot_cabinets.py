#!/usr/bin/env python3
"""Draws the built-in cabinets' magnitude responses into doc/cabinets/:

  cabinets.png            every cabinet's rendered response, overlaid
  model-vs-rendered.png   each cabinet's model against its rendered impulse
                          response, one panel per cabinet

from the CSV tarvex-cabinet-curves writes (cabinet,hz,model_db,rendered_db).
Needs matplotlib (Debian: python3-matplotlib); nothing else uses it.

Run from anywhere, with the tool of a build that has the tests:
    python3 tools/cabinet/plot_cabinets.py build/dev/tools/tarvex-cabinet-curves
or with its CSV saved before:
    python3 tools/cabinet/plot_cabinets.py --csv curves.csv
"""

import argparse
import csv
import io
import os
import subprocess
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402 (after choosing the backend)

HERE = os.path.dirname(os.path.abspath(__file__))
OUTPUT = os.path.normpath(os.path.join(HERE, "..", "..", "doc", "cabinets"))
TICKS = [20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000]
# The same pictures from the same curves: no version or date in the files.
PNG_METADATA = {"Software": None}


def read_curves(text):
    """{cabinet: (hz, model_db, rendered_db)}, in the tool's order."""
    curves = {}
    for row in csv.DictReader(io.StringIO(text)):
        hz, model, rendered = curves.setdefault(row["cabinet"], ([], [], []))
        hz.append(float(row["hz"]))
        model.append(float(row["model_db"]))
        rendered.append(float(row["rendered_db"]))
    if not curves:
        sys.exit("plot_cabinets.py: no curves in the input")
    return curves


def frequency_axis(axes):
    axes.set_xscale("log")
    axes.set_xlim(20, 20000)
    axes.set_xticks(TICKS)
    axes.set_xticklabels([f"{t // 1000}k" if t >= 1000 else str(t) for t in TICKS])
    axes.set_ylim(-60, 10)
    axes.grid(True, which="both", color="0.88", linewidth=0.6)
    axes.set_xlabel("Hz")
    axes.set_ylabel("dB")


def plot_overlay(curves, path):
    figure, axes = plt.subplots(figsize=(9, 5))
    for name, (hz, _, rendered) in curves.items():
        axes.plot(hz, rendered, label=name, linewidth=1.6)
    frequency_axis(axes)
    axes.set_title("Built-in cabinets: rendered impulse responses at 48 kHz")
    axes.legend(loc="lower center")
    figure.tight_layout()
    figure.savefig(path, dpi=100, metadata=PNG_METADATA)
    plt.close(figure)


def plot_model_against_rendered(curves, path):
    columns = 2
    rows = (len(curves) + columns - 1) // columns
    figure, grid = plt.subplots(rows, columns, figsize=(10, 3.6 * rows), squeeze=False)
    for axes, (name, (hz, model, rendered)) in zip(grid.flat, curves.items()):
        axes.plot(hz, model, color="0.2", linewidth=2.4, label="model")
        axes.plot(hz, rendered, color="tab:orange", linewidth=1.0, linestyle="--", label="rendered")
        in_band = [abs(m - r) for f, m, r in zip(hz, model, rendered) if 40 <= f <= 12000]
        frequency_axis(axes)
        axes.set_title(f"{name} (largest difference 40 Hz-12 kHz: {max(in_band):.2f} dB)", fontsize=10)
        axes.legend(loc="lower center", fontsize=8)
    for axes in list(grid.flat)[len(curves):]:
        axes.set_visible(False)
    figure.tight_layout()
    figure.savefig(path, dpi=100, metadata=PNG_METADATA)
    plt.close(figure)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    source = parser.add_mutually_exclusive_group(required=True)
    source.add_argument("tool", nargs="?", help="the tarvex-cabinet-curves program to run")
    source.add_argument("--csv", help="a CSV the tool wrote")
    arguments = parser.parse_args()
    if arguments.csv:
        with open(arguments.csv, encoding="utf-8") as file:
            text = file.read()
    else:
        text = subprocess.run([arguments.tool], check=True, capture_output=True, text=True).stdout
    curves = read_curves(text)
    os.makedirs(OUTPUT, exist_ok=True)
    plot_overlay(curves, os.path.join(OUTPUT, "cabinets.png"))
    plot_model_against_rendered(curves, os.path.join(OUTPUT, "model-vs-rendered.png"))
    print(f"wrote {OUTPUT}/cabinets.png and model-vs-rendered.png")


if __name__ == "__main__":
    main()
