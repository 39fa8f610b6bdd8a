#!/usr/bin/env python3
"""Recomputes every measure of Summary.csv from Runs.csv and Lags.csv, read
with Python's csv module, and compares them: a generated study of several
conditions (study_sample --study) and a real job of several run blocks (the
program itself). Each measure and its Monte Carlo standard error follow
Morris, White & Crowther, Statistics in Medicine 2019, Table 6, computed
here directly from the runs' values (math.fsum), not from running sums.
The MCSEs of the empirical SE and of the relative error of the model SE
use the variance of s² from the fourth central moment (no normal law).

usage: summary_check.py STUDY_SAMPLE QUINTREL"""
import csv
import math
import os
import struct
import subprocess
import sys
import tempfile

SETTINGS = ["n", "innovations", "ar_order", "ma_order", "trend", "fit_lag", "magnitude", "frequency",
            "std_dev", "detrend", "differencing", "intercept", "slope", "quadratic", "threshold"]
LAG_MEASURES = ["retained", "bias", "emp_se", "model_se", "rel_error_model_se", "coverage",
                "bias_all", "emp_se_all", "rmse_all", "coverage_all"]
CONDITION_MEASURES = ["exact_lags", "white_reject_05", "white_reject_10"]
# Relative tolerance: the program's running (Welford) sums and these direct
# sums differ by a few roundings per run.
REL = 1e-9
ABS = 1e-15


def f32(text):
    """A single-precision value as the program holds it."""
    return struct.unpack("<f", struct.pack("<f", float(text)))[0]


def read(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def mean(xs):
    return math.fsum(xs) / len(xs)


def ss(xs):
    m = mean(xs)
    return math.fsum((x - m) ** 2 for x in xs)


def share(part, whole):
    if whole == 0:
        return None, None
    r = part / whole
    return r, math.sqrt(r * (1 - r) / whole)


def var_s2(xs):
    """The variance of the sample variance s² from the sample's fourth
    central moment: (m4 - s^4 (k - 3)/(k - 1))/k, not below 0."""
    k = len(xs)
    m = mean(xs)
    s2 = ss(xs) / (k - 1)
    m4 = math.fsum((x - m) ** 4 for x in xs) / k
    return max(0.0, (m4 - s2 * s2 * (k - 3) / (k - 1)) / k)


def emp_se(xs):
    s = math.sqrt(ss(xs) / (len(xs) - 1))
    return s, (math.sqrt(var_s2(xs)) / (2 * s) if s > 0 else 0.0)


def lag_measures(est, se, a, f, truth, threshold):
    """est, se: the k runs that kept the lag; f: runs with a fit; a: true a;
    threshold: the p-value threshold of the fit."""
    k = len(est)
    m = {name: (None, None) for name in LAG_MEASURES}
    m["retained"] = share(k, f)
    if k >= 1:
        s = math.sqrt(ss(est) / (k - 1)) if k >= 2 else None
        se2 = [x * x for x in se]
        model = math.sqrt(mean(se2))
        v = ss(se2) / (k - 1) if k >= 2 else None
        if truth:
            m["bias"] = (mean(est) - a, s / math.sqrt(k) if k >= 2 else None)
            covered = sum(abs(x - a) <= 1.96 * e for x, e in zip(est, se))
            m["coverage"] = share(covered, k)
            # 0 by construction: a lag of true a = 0 is kept only when its
            # t test rejects; not shown.
            if a == 0 and threshold <= f32("0.05") and covered == 0:
                m["coverage"] = (None, None)
        m["model_se"] = (model, math.sqrt(v / (4 * k * model * model)) if k >= 2 and model > 0 else None)
        if k >= 2:
            m["emp_se"] = emp_se(est)
            if s > 0:
                mcse = None
                if model > 0:
                    mcse = 100 * (model / s) * math.sqrt(v / (4 * k * model ** 4) + var_s2(est) / (4 * s ** 4))
                m["rel_error_model_se"] = (100 * (model / s - 1), mcse)
    if truth and f >= 1:
        full = est + [0.0] * (f - k)
        e2 = [(x - a) ** 2 for x in full]
        covered = sum(abs(x - a) <= 1.96 * e for x, e in zip(est, se)) + (f - k if a == 0 else 0)
        m["coverage_all"] = share(covered, f)
        mse = mean(e2)
        rmse = math.sqrt(mse)
        if f >= 2:
            s = math.sqrt(ss(full) / (f - 1))
            m["bias_all"] = (mean(full) - a, s / math.sqrt(f))
            m["emp_se_all"] = emp_se(full)
            mcse = math.sqrt(math.fsum((x - mse) ** 2 for x in e2) / (f * (f - 1))) / (2 * rmse) if rmse > 0 else None
            m["rmse_all"] = (rmse, mcse)
        else:
            m["bias_all"] = (mean(full) - a, None)
            m["rmse_all"] = (rmse, None)
    return m


def close(got, want, where):
    if want is None:
        assert got == "", f"{where}: {got!r} should be empty"
        return
    assert got != "", f"{where}: empty, should be {want!r}"
    g = float(got)
    assert abs(g - want) <= REL * max(abs(g), abs(want)) + ABS, f"{where}: {g!r} != {want!r}"


def check(directory):
    runs = read(os.path.join(directory, "Runs.csv"))
    lags = read(os.path.join(directory, "Lags.csv"))
    table = read(os.path.join(directory, "Summary.csv"))
    # With method= a run has a row per method: the method is part of the
    # group and of a run's key.
    keys = SETTINGS + (["method"] if runs and "method" in runs[0] else [])
    run_key = lambda r: (r["run"], r.get("method"))
    by_run = {}
    for row in lags:
        by_run.setdefault(run_key(row), []).append(row)
    groups = {}  # settings (and method) → runs, in order of the first run
    for r in runs:
        groups.setdefault(tuple(r[c] for c in keys), []).append(r)
    rows = {}
    for t in table:
        rows.setdefault(tuple(t[c] for c in keys), []).append(t)
    assert list(rows) == list(groups), "Summary.csv's conditions are not those of Runs.csv"
    checked = 0
    for key, members in groups.items():
        want_rows = rows[key]
        p = int(members[0]["ar_order"])
        truth = members[0]["ma_order"] == "0"
        with_fit = [r for r in members if r["outcome"] in ("fitted", "no lag kept")]
        fitted = [r for r in members if r["outcome"] == "fitted"]
        f = len(with_fit)
        kept = {}  # lag → Lags.csv rows of the condition's runs
        for r in fitted:
            for row in by_run.get(run_key(r), []):
                kept.setdefault(int(row["lag"]), []).append(row)
        shown = sorted(set(kept) | (set(range(1, p + 1)) if truth else set()))
        where = f"condition {want_rows[0]['condition']}"
        assert [t["lag"] for t in want_rows] == ([str(j) for j in shown] or [""]), where
        exact = "" if p == 0 else " ".join(str(j) for j in range(1, p + 1))
        cond = {
            "exact_lags": share(sum(r["lags"] == exact for r in with_fit), f) if truth else (None, None),
            "white_reject_05": share(sum(f32(r["white_p"]) < 0.05 for r in fitted), len(fitted)),
            "white_reject_10": share(sum(f32(r["white_p"]) < 0.10 for r in fitted), len(fitted)),
        }
        p_mean = mean([f32(r["white_p"]) for r in fitted]) if fitted else None
        for t in want_rows:
            w = f"{where}, lag {t['lag'] or '(none)'}"
            assert int(t["runs"]) == len(members), w
            assert int(t["fitted"]) == len(fitted), w
            for name, (value, mcse) in cond.items():
                close(t[name], value, f"{w}, {name}")
                close(t[name + "_mcse"], mcse, f"{w}, {name}_mcse")
            close(t["white_mean_p"], p_mean, f"{w}, white_mean_p")
            if t["lag"] == "":
                for name in LAG_MEASURES:
                    assert t[name] == t[name + "_mcse"] == "", f"{w}, {name}"
                checked += 1
                continue
            lag = int(t["lag"])
            ks = kept.get(lag, [])
            # The true a from Lags.csv; a true lag no run kept has only
            # Summary.csv's (0 beyond the order).
            if not truth:
                assert t["true_a"] == "", w
                a = 0.0
            elif ks:
                a = f32(ks[0]["true_a"])
                assert f32(t["true_a"]) == a, w
            else:
                a = f32(t["true_a"]) if lag <= p else 0.0
            est = [float(row["a_hat"]) for row in ks]
            se = [f32(row["se"]) for row in ks]
            for name, (value, mcse) in lag_measures(est, se, a, f, truth, f32(t["threshold"])).items():
                close(t[name], value, f"{w}, {name}")
                close(t[name + "_mcse"], mcse, f"{w}, {name}_mcse")
            checked += 1
    return checked


# A real job: an AR(2) study, an MA(1) one, one without a fit and white noise.
CONTROL = """runs={runs} *
threshold=0.05 *
seed=20070216 *
csv summary *
#
{}"""
BLOCK = """size={n} *
model=gaussian *
{model} *
type=none *
{fit}
magnitude=0.9 *
frequency=0.1 *
std dev=1.0 *
repeat={repeat} *
#
"""


def real_job(quintrel, directory, blocks=None, runs=160):
    blocks = blocks or [("AR lag=2", "fit=AR(6) *", 60, 200), ("MA lag=1", "fit=AR(4) *", 40, 150),
                        ("AR lag=1", "", 20, 120), ("AR lag=0", "fit=AR(5) *", 40, 100)]
    text = CONTROL.replace("{}", "{blocks}").format(blocks="".join(BLOCK.format(model=m, fit=f or "*", repeat=r, n=n) for m, f, r, n in blocks),
                          runs=runs)
    with open(os.path.join(directory, "quintrel.cnl"), "w") as f:
        f.write(text)
    subprocess.run([quintrel], cwd=directory, check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main():
    sample, quintrel = sys.argv[1], os.path.abspath(sys.argv[2])
    with tempfile.TemporaryDirectory() as d:
        subprocess.run([sample, "--study", d], check=True)
        n = check(d)
        print(f"generated study: {n} rows of Summary.csv recomputed")
    with tempfile.TemporaryDirectory() as d:
        real_job(quintrel, d)
        n = check(d)
        print(f"real job: {n} rows of Summary.csv recomputed")
    # Every measure per condition, method and lag of a job with method=,
    # one of whose blocks (n = 20, fit lag 10) fails ols and burg-full in
    # every run: a failed fit counts in no measure.
    methods = " *\nmethod=yw-t,ols-full,burg-aic,mle-bic,yw-hqc"
    with tempfile.TemporaryDirectory() as d:
        real_job(quintrel, d, [("AR lag=2" + methods, "fit=AR(5) *", 120, 60),
                               ("MA lag=1" + methods, "fit=AR(3) *", 100, 40),
                               ("AR lag=2" + methods, "fit=AR(10) *", 20, 20)], runs=240)
        n = check(d)
        assert any(r["outcome"] == "failed" for r in read(os.path.join(d, "Runs.csv"))), "no failed fit"
        print(f"job with method=: {n} rows of Summary.csv recomputed")


if __name__ == "__main__":
    main()
