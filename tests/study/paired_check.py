#!/usr/bin/env python3
"""The method comparisons of Summary.csv recomputed from Runs.csv and
Lags.csv: for a job with method= (three conditions, five methods, one
condition where some methods fail), every under- and over-fitted share,
every paired measure against the first method (bias difference, RMSE
difference, variance ratio, same lags, each with its Monte Carlo standard
error), by the formulas of docs/estimators.md, and the distribution of the
lag count (the chosen order) of Summary.out and of Summary.csv's
lag_counts. The per-method measures
(bias, RMSE, coverage, the share that kept exactly the true lags, …) are
recomputed by summary_check.py.

Usage: paired_check.py QUINTREL
"""
import csv
import math
import os
import struct
import subprocess
import sys
import tempfile

CONTROL = """runs=280             * runs
threshold=0.05       * p-value threshold
seed=424242          * seed
csv summary          * study files
# end of the program block
size=60,300          * sizes
model=gaussian       * innovations
AR lag=2             * model
type=none            * trend
fit=AR(5)            * fit lag
magnitude=0.9        * magnitude
frequency=0.1        * frequency
std dev=1.0          * sd
method=yw-t,ols-t,yw-bic,burg-aic,mle-bic * methods
repeat=120           * runs per condition
# end of the run block
size=20              * too few observations for a lag regression of fit lag 10
model=gaussian       * innovations
AR lag=2             * model
type=none            * trend
fit=AR(10)           * fit lag
magnitude=0.9        * magnitude
frequency=0.1        * frequency
std dev=1.0          * sd
method=yw-t,ols-t,yw-bic,burg-aic,mle-bic * methods
repeat=40            * runs per condition
# end of the run block
"""


def f32(text):
    """A float column's value: the single-precision number the text names."""
    return struct.unpack("f", struct.pack("f", float(text)))[0]


def read(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def mean(xs):
    return sum(xs) / len(xs)


def cov(xs, ys):
    mx, my = mean(xs), mean(ys)
    return sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / (len(xs) - 1)


def share(k, n):
    if n == 0:
        return None, None
    p = k / n
    return p, math.sqrt(p * (1 - p) / n)


def expected(runs, lags, cond, method, lag, truth, p, ref):
    """(under, over, pairs, measures) for one Summary.csv row."""
    fits = {}
    for r in runs:
        if r["condition"] == cond and r["outcome"] in ("fitted", "no lag kept"):
            fits.setdefault(int(r["run"]), {})[r["method"]] = {}
    for l in lags:
        key = int(l["run"])
        if key in fits and l["method"] in fits[key]:
            fits[key][l["method"]][int(l["lag"])] = float(l["a_hat"])
    own = [m[method] for m in fits.values() if method in m]
    under = share(sum(1 for e in own if any(j not in e for j in range(1, p + 1))), len(own))
    over = share(sum(1 for e in own if any(j > p for j in e)), len(own))
    if method == ref:
        return under, over, None
    pairs = [(m[method], m[ref]) for m in fits.values() if method in m and ref in m]
    am = [e.get(lag, 0.0) for e, _ in pairs]
    ar = [e.get(lag, 0.0) for _, e in pairs]
    n = len(pairs)
    if n == 0:  # the method or the reference failed in every run: "-"
        return under, over, {"pairs": 0, **{k: (None, None) for k in
                                            ("bias_diff", "rmse_diff", "var_ratio", "same_lags")}}
    d = [x - y for x, y in zip(am, ar)]
    u = [(x - truth) ** 2 for x in am]
    v = [(y - truth) ** 2 for y in ar]
    mu, mv = mean(u), mean(v)
    out = {"pairs": n, "bias_diff": (mean(d), math.sqrt(cov(d, d) / n))}
    out["rmse_diff"] = (math.sqrt(mu) - math.sqrt(mv),
                        math.sqrt(max(0.0, (cov(u, u) / (4 * mu) + cov(v, v) / (4 * mv)
                                            - 2 * cov(u, v) / (4 * math.sqrt(mu * mv)))) / n)
                        if mu > 0 and mv > 0 else None)
    vm, vr = cov(am, am), cov(ar, ar)
    if vm > 0:
        ratio = vr / vm
        rho = cov(am, ar) / math.sqrt(vm * vr) if vr > 0 else None
        out["var_ratio"] = (ratio, 2 * ratio * math.sqrt(max(0.0, 1 - rho * rho) / (n - 1)) if rho is not None else None)
    else:
        out["var_ratio"] = (None, None)
    same = sum(1 for x, y in pairs if sorted(x) == sorted(y))
    out["same_lags"] = share(same, n)
    return under, over, out


def lag_counts(summary_out):
    """{(condition, method): {lag count: runs}} from the "Lag count" lines of
    Summary.out ("-" where no run has a fit)."""
    counts, cond, method = {}, None, None
    for line in summary_out.splitlines():
        words = line.split()
        if line.startswith(" Condition "):
            cond = words[1].rstrip(":")
        elif line.startswith(" Method "):
            method = words[1]
        elif line.startswith(" Lag count"):
            pairs = words[2:]
            counts[(cond, method)] = ({} if pairs == ["-"] else
                                      {int(pairs[i].rstrip(":")): int(pairs[i + 1]) for i in range(0, len(pairs), 2)})
    return counts


def check_lag_counts(runs, summary, summary_out, problems):
    """The distribution of the number of lags kept (the chosen order of a
    criterion, the lag count of the t rule) per condition and method, over
    the runs with a fit, in Summary.out and in Summary.csv's lag_counts;
    returns the number of (condition, method) checked."""
    want = {}
    for r in runs:
        key = (r["condition"], r["method"])
        want.setdefault(key, {})
        if r["outcome"] in ("fitted", "no lag kept"):
            k = int(r["count"])
            want[key][k] = want[key].get(k, 0) + 1
    got = lag_counts(summary_out)
    for key, dist in want.items():
        if got.get(key) != dist:
            problems.append(f"condition {key[0]} {key[1]}: lag counts {got.get(key)} != {dist}")
    for row in summary:
        key = (row["condition"], row["method"])
        text = " ".join(f"{k}:{v}" for k, v in sorted(want.get(key, {}).items()))
        if row["lag_counts"] != text:
            problems.append(f"condition {key[0]} {key[1]} lag {row['lag']}: lag_counts {row['lag_counts']!r} != {text!r}")
    return len(want)


def close(got, want, where, problems):
    if want is None:
        if got != "":
            problems.append(f"{where}: {got} where none is defined")
        return
    if got == "" or abs(float(got) - want) > 1e-9 * max(1.0, abs(want)):
        problems.append(f"{where}: {got} != {want}")


def main():
    quintrel = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as d:
        with open(os.path.join(d, "quintrel.cnl"), "w") as f:
            f.write(CONTROL)
        subprocess.run([quintrel], cwd=d, check=True, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        runs, lags = read(os.path.join(d, "Runs.csv")), read(os.path.join(d, "Lags.csv"))
        summary = read(os.path.join(d, "Summary.csv"))
        with open(os.path.join(d, "Summary.out")) as f:
            summary_out = f.read()
    problems, checked = [], 0
    distributions = check_lag_counts(runs, summary, summary_out, problems)
    if not any(r["outcome"] == "failed" for r in runs):
        problems.append("no method failed in the block of fit lag 10 at n = 20")
    for row in summary:
        where = f"condition {row['condition']} {row['method']} lag {row['lag']}"
        under, over, paired = expected(runs, lags, row["condition"], row["method"], int(row["lag"]),
                                       f32(row["true_a"]), int(row["ar_order"]), "yw-t")
        for name, (value, mcse) in (("under_fit", under), ("over_fit", over)):
            close(row[name], value, where + " " + name, problems)
            close(row[name + "_mcse"], mcse, where + " " + name + "_mcse", problems)
        if paired is None:
            for name in ("pairs", "bias_diff", "rmse_diff", "var_ratio", "same_lags"):
                close(row[name], None, where + " " + name, problems)
            continue
        close(row["pairs"], paired["pairs"], where + " pairs", problems)
        for name in ("bias_diff", "rmse_diff", "var_ratio", "same_lags"):
            value, mcse = paired[name]
            close(row[name], value, where + " " + name, problems)
            close(row[name + "_mcse"], mcse, where + " " + name + "_mcse", problems)
        checked += 1
    print(f"{len(summary)} rows, {checked} paired rows and {distributions} lag count distributions checked, "
          f"{len(problems)} disagreements")
    for p in problems[:30]:
        print(p)
    sys.exit(1 if problems or checked == 0 else 0)


if __name__ == "__main__":
    main()
