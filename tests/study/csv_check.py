#!/usr/bin/env python3
"""Reads the sample Runs.csv and Lags.csv with Python's csv module and checks
every cell against Expected.csv: numbers must read back to exactly the same
float or double, empty cells must stay empty, texts must match."""
import csv
import os
import struct
import subprocess
import sys
import tempfile


def as_float32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def check(cell, want, where):
    if want == "":
        assert cell == "", f"{where}: {cell!r} should be empty"
        return
    kind, value = want.split(":", 1)
    if kind == "t":
        assert cell == value, f"{where}: {cell!r} != {value!r}"
    elif kind == "i":
        assert int(cell) == int(value), f"{where}: {cell!r} != {value}"
    elif kind == "d":
        assert float(cell) == float.fromhex(value), f"{where}: {cell!r} != {value}"
        assert cell == cell.strip(), f"{where}: {cell!r} is padded"
    elif kind == "f":
        # The text is the shortest one for the float: read as a double and
        # rounded to single precision it must give the float back.
        assert as_float32(float(cell)) == float.fromhex(value), f"{where}: {cell!r} != {value}"
    else:
        raise AssertionError(f"{where}: unknown kind {kind}")


def main():
    sample = sys.argv[1]
    with tempfile.TemporaryDirectory() as d:
        subprocess.run([sample, d], check=True)
        with open(os.path.join(d, "Runs.csv"), newline="") as f:
            runs = list(csv.reader(f))
        with open(os.path.join(d, "Lags.csv"), newline="") as f:
            lags = list(csv.reader(f))
        with open(os.path.join(d, "Expected.csv"), newline="") as f:
            want = list(csv.reader(f))
    assert runs[0][:3] == ["run", "seed", "n"], runs[0]
    assert lags[0] == ["run", "lag", "true_a", "a_hat", "se", "t"], lags[0]
    data = runs[1:] + lags[1:]
    assert len(data) == len(want), (len(data), len(want))
    for r, (row, exp) in enumerate(zip(data, want)):
        header = runs[0] if r < len(runs) - 1 else lags[0]
        assert len(row) == len(header) == len(exp), (r, len(row), len(header), len(exp))
        for name, cell, w in zip(header, row, exp):
            check(cell, w, f"row {r + 1}, {name}")
    print(f"{len(data)} rows checked")


if __name__ == "__main__":
    main()
