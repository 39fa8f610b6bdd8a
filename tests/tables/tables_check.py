#!/usr/bin/env python3
"""Checks every cell of the tables in DIR/Tables against DIR/Summary.csv.

Each LaTeX row ends with a comment naming the condition of each cell
("% conditions 1 6 11 -"); the cell must be the condition's measure and
its MCSE from Summary.csv, both written with the decimals of the MCSE's
first significant digit (4 for a coefficient, 3 for a share, when there
is no MCSE or it is 0), and "-" exactly where Summary.csv's field is
empty. The Markdown table must hold the same cells.

usage: tables_check.py DIR"""
import csv
import math
import os
import re
import sys

SHARES = {"coverage_all", "exact_lags"}
MAX_DECIMALS = 8


def decimals(mcse, share):
    if mcse is None or mcse == 0:
        return 3 if share else 4
    return min(MAX_DECIMALS, max(0, -math.floor(math.log10(mcse))))


def fixed(v, d):
    s = f"{v:.{d}f}"
    return s[1:] if s.startswith("-") and not re.search("[1-9]", s) else s


def want_cell(value, mcse, share):
    if value == "":
        return "-"
    m = float(mcse) if mcse != "" else None
    d = decimals(m, share)
    return fixed(float(value), d) + " (" + (fixed(m, d) if m is not None else "-") + ")"


def latex_rows(text):
    """The rows between \\midrule and \\bottomrule: (x, cells, conditions)."""
    body = text.split("\\midrule\n", 1)[1].split("\\bottomrule", 1)[0]
    rows = []
    for line in body.strip().split("\n"):
        cells, comment = line.split(" \\\\ % conditions ")
        fields = [c.strip().replace("$-$", "-") for c in cells.split(" & ")]
        rows.append((fields[0], fields[1:], comment.split()))
    return rows


def markdown_rows(text):
    lines = [l for l in text.split("\n") if l.startswith("| ")]
    return [[c.strip() for c in l.strip("|").split("|")] for l in lines[1:]]


def main():
    directory = sys.argv[1]
    with open(os.path.join(directory, "Summary.csv"), newline="") as f:
        summary = list(csv.DictReader(f))
    by = {}
    for row in summary:
        by.setdefault((row["condition"], row["lag"]), row)
        by.setdefault((row["condition"], "any"), row)
    tables = sorted(n[:-4] for n in os.listdir(os.path.join(directory, "Tables")) if n.endswith(".tex"))
    assert "exact_lags" in tables and "lag1_bias_all" in tables, tables
    cells = 0
    for name in tables:
        with open(os.path.join(directory, "Tables", name + ".tex")) as f:
            rows = latex_rows(f.read())
        with open(os.path.join(directory, "Tables", name + ".md")) as f:
            md = markdown_rows(f.read())
        assert len(md) == len(rows), f"{name}: {len(md)} Markdown rows, {len(rows)} LaTeX rows"
        m = re.fullmatch(r"lag(\d+)_(\w+)", name)
        lag, measure = (m.group(1), m.group(2)) if m else ("any", name)
        for (x, got, conds), md_row in zip(rows, md):
            assert md_row == [x] + got, f"{name}, row {x}: Markdown {md_row} != LaTeX {[x] + got}"
            assert len(got) == len(conds), f"{name}, row {x}: {len(got)} cells, {len(conds)} conditions"
            for cell, cond in zip(got, conds):
                where = f"{name}, row {x}, condition {cond}"
                if cond == "-":
                    assert cell == "", f"{where}: {cell!r} where there is no condition"
                    continue
                row = by.get((cond, lag))
                if row is None:
                    # A lag no run of the condition kept, beyond its order: not in Summary.csv.
                    assert cell == "-", f"{where}: {cell!r} for a lag Summary.csv does not list"
                else:
                    want = want_cell(row[measure], row[measure + "_mcse"], measure in SHARES)
                    assert cell == want, f"{where}: {cell!r}, Summary.csv gives {want!r}"
                    assert x == row["n"] or name == "", f"{where}: row {x} is not the condition's n {row['n']}"
                cells += 1
    print(f"{len(tables)} tables, {cells} cells checked against Summary.csv")


if __name__ == "__main__":
    main()
