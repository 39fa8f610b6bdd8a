#!/usr/bin/env python3
"""Checks every cell of the tables in DIR/Tables against DIR/Summary.csv.

Each LaTeX row ends with a comment naming the condition of each cell
("% conditions 1 6 11 -"); the cell must be the condition's measure and
its MCSE from Summary.csv, both written with the decimals of the MCSE's
first significant digit (4 for a coefficient, 3 for a share, when there
is no MCSE or it is 0), and "-" exactly where Summary.csv's field is
empty. The Markdown table must hold the same cells. Each cell's condition
must have the settings its row and column are headed by (the row's x value,
"magnitude = 0.5", a reference's "ar_order = 0, magnitude = 0.9"), the
LaTeX headings must name the same columns as the Markdown ones, and every
condition of Summary.csv must have a cell in every table. When methods are
compared the columns are the methods and the rows come in groups (a LaTeX
line "\\multicolumn{N}{l}{magnitude = 0.5}", a first Markdown column
"series"); a cell is then its condition's row of its column's method.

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
        if line.startswith("\\multicolumn") or line == "\\addlinespace":
            continue
        cells, comment = line.split(" \\\\ % conditions ")
        fields = [c.strip().replace("$-$", "-") for c in cells.split(" & ")]
        rows.append((fields[0], fields[1:], comment.split()))
    return rows


def latex_headings(text):
    """The column headings of the last heading row, a reference's stacked
    settings joined by ", " as the Markdown heading writes them."""
    head = text.split("\\toprule\n", 1)[1].split("\\midrule", 1)[0].strip().split("\n")[-1]
    cells = [c.strip() for c in head.rstrip("\\").split(" & ")]
    out = []
    for c in cells:
        c = re.sub(r"\\begin\{tabular\}\[b\]\{@\{\}r@\{\}\}(.*)\\end\{tabular\}", r"\1", c)
        out.append(c.replace("\\\\", ", ").replace("\\_", "_"))
    return out


def heading_settings(label):
    """The settings a column heading names: [] for "all conditions"."""
    if label == "all conditions":
        return []
    return [tuple(part.split(" = ", 1)) for part in label.split(", ")]


def same_setting(field, value):
    if value == "-":
        return field == ""
    try:
        return float(field) == float(value)
    except ValueError:
        return field == value


def markdown_head(text):
    lines = [l for l in text.split("\n") if l.startswith("| ")]
    return [c.strip() for c in lines[0].strip("|").split("|")]


def markdown_rows(text):
    lines = [l for l in text.split("\n") if l.startswith("| ")]
    return [[c.strip() for c in l.strip("|").split("|")] for l in lines[1:]]


def main():
    directory = sys.argv[1]
    with open(os.path.join(directory, "Summary.csv"), newline="") as f:
        summary = list(csv.DictReader(f))
    by = {}
    for row in summary:
        method = row.get("method", "")
        by.setdefault((row["condition"], method, row["lag"]), row)
        by.setdefault((row["condition"], method, "any"), row)
    tables = sorted(n[:-4] for n in os.listdir(os.path.join(directory, "Tables")) if n.endswith(".tex"))
    assert "exact_lags" in tables and "lag1_bias_all" in tables, tables
    cells = 0
    for name in tables:
        with open(os.path.join(directory, "Tables", name + ".tex")) as f:
            rows = latex_rows(f.read())
        with open(os.path.join(directory, "Tables", name + ".md")) as f:
            md = markdown_rows(f.read())
        with open(os.path.join(directory, "Tables", name + ".md")) as f:
            head = markdown_head(f.read())
        with open(os.path.join(directory, "Tables", name + ".tex")) as f:
            latex_head = latex_headings(f.read())
        assert len(md) == len(rows), f"{name}: {len(md)} Markdown rows, {len(rows)} LaTeX rows"
        grouped = head[0] == "series"
        if grouped:
            head = head[1:]
            md = [r[1:] + [r[0]] for r in md]
        # A main column's LaTeX heading is its value alone, under the setting's name.
        for got, want in zip(latex_head, head):
            assert got == want or want.endswith(" = " + got), f"{name}: LaTeX heading {got!r}, Markdown {want!r}"
        assert len(latex_head) == len(head), f"{name}: LaTeX headings {latex_head}, Markdown {head}"
        x_setting, columns = head[0], [heading_settings(h) for h in head[1:]]
        seen = []
        m = re.fullmatch(r"lag(\d+)_(\w+)", name)
        lag, measure = (m.group(1), m.group(2)) if m else ("any", name)
        for (x, got, conds), md_row in zip(rows, md):
            group = heading_settings(md_row.pop()) if grouped else []
            assert md_row == [x] + got, f"{name}, row {x}: Markdown {md_row} != LaTeX {[x] + got}"
            assert len(got) == len(conds), f"{name}, row {x}: {len(got)} cells, {len(conds)} conditions"
            for cell, cond, column in zip(got, conds, columns):
                where = f"{name}, row {x}, condition {cond}"
                if cond == "-":
                    assert cell == "", f"{where}: {cell!r} where there is no condition"
                    continue
                method = dict(column + group).get("method", "")
                seen.append((cond, method))
                settings = by[(cond, method, "any")]
                assert same_setting(settings[x_setting], x), f"{where}: its {x_setting} is {settings[x_setting]}"
                for setting, value in column + group:
                    assert same_setting(settings[setting], value), f"{where}: its {setting} is {settings[setting]}, the column's {value}"
                row = by.get((cond, method, lag))
                if row is None:
                    # A lag no run of the condition kept, beyond its order: not in Summary.csv.
                    assert cell == "-", f"{where}: {cell!r} for a lag Summary.csv does not list"
                else:
                    want = want_cell(row[measure], row[measure + "_mcse"], measure in SHARES)
                    assert cell == want, f"{where}: {cell!r}, Summary.csv gives {want!r}"
                cells += 1
        groups = sorted({(r["condition"], r.get("method", "")) for r in summary})
        assert sorted(seen) == groups, f"{name}: cells of conditions {sorted(seen)}, Summary.csv has {groups}"
    print(f"{len(tables)} tables, {cells} cells checked against Summary.csv")


if __name__ == "__main__":
    main()
