#!/usr/bin/python3
"""Every estimator and order rule of the method list, checked per series
against statsmodels (an independent implementation).

Usage: methods_check.py METHODS_SAMPLE

The series come from the tool's own synthesis (methods_sample prints them
with every method's fit). Conventions, and how each is matched here:
- yw: the tool solves the equations of the plain autocovariance sums about
  the mean; yule_walker(method="mle") divides every sum by n, which cancels.
- ols: AutoReg with hold_back = k (observations t = k+1 … n for every
  order and lag subset). AutoReg's standard errors divide the residual sum
  of squares by m = n − k; the tool's by m − np − 1: the t rule is checked
  with the tool's divisor.
- criteria of yw, ols, burg: −2·llf + penalty with llf the conditional
  Gaussian log-likelihood on t = k+1 … n at σ² = SSE/m and kpar = p + 1.
  AutoReg (and so ar_select_order) counts σ² too, kpar = p + 2: a constant
  offset of aic, bic and hqic, which moves no minimum, so their orders are
  compared with ar_select_order's own; aicc's penalty is not a constant
  offset, and it is formed from AutoReg's fits with eval_measures.aicc at
  the tool's kpar. For yw and burg each order's coefficients come from
  statsmodels (yule_walker, burg) and the criterion is formed here.
- mle: ARIMA(p, 0, 0) with a constant (its mean), exact likelihood; its
  aic/aicc/bic/hqic count p + 2 parameters, as the tool does.
Exit status 0 when everything agrees, 1 otherwise, 77 when statsmodels is
missing.
"""
import json
import math
import statistics
import subprocess
import sys
import warnings

try:
    import numpy as np
    from statsmodels.regression.linear_model import yule_walker, burg
    from statsmodels.tsa.ar_model import AutoReg, ar_select_order
    from statsmodels.tsa.arima.model import ARIMA
    from statsmodels.tools import eval_measures
except ImportError as exc:
    print(f"skipped: statsmodels is not installed ({exc})")
    sys.exit(77)

warnings.simplefilter("ignore")

CLOSED = 1e-6   # closed-form estimators: rounding of the sums only
ML = 1e-4       # maximum likelihood: two optimisers' stopping points
LLF_REL = 1e-6  # the tool's maximum may not fall short of statsmodels' by more
CRITERIA = ("aic", "aicc", "bic", "hqc")

failures = []
# Decisions of the t rule that fall within rounding of the threshold (the
# tool tests in single precision): counted and printed, never passed over
# unseen, and more than MAX_BOUNDARY of them fail the check.
boundary = []
MAX_BOUNDARY = 0.02


def fail(case, method, what):
    failures.append(f"n={case['n']} p={case['p']} rmag={case['rmag']} innov={case['innov']} "
                    f"k={case['k']} {method}: {what}")


def close(a, b, tol):
    a, b = np.asarray(a, float), np.asarray(b, float)
    return a.shape == b.shape and bool(np.all(np.abs(a - b) <= tol))


def crit(rule, llf, m, kpar):
    if rule == "aic":
        return -2 * llf + 2 * kpar
    if rule == "bic":
        return -2 * llf + math.log(m) * kpar
    if rule == "hqc":
        return -2 * llf + 2 * math.log(math.log(m)) * kpar
    return eval_measures.aicc(llf, m, kpar) if m - kpar - 1 > 0 else math.inf


def cond_llf(sse, m):
    return -m / 2 * (math.log(2 * math.pi * sse / m) + 1)


def resid_sse(x, k, phi, level):
    """SSE over t = k+1 … n of x(t) − level − Σ φ_j x(t−j)."""
    n = len(x)
    e = x[k:] - level
    for j, f in enumerate(phi, start=1):
        e = e - f * x[k - j:n - j]
    return float(e @ e)


def first_min(values):
    best = 0
    for i, v in enumerate(values):
        if v < values[best]:
            best = i
    return best


def check_nested(case, x, name, coef_of_order, level_of_order):
    """A criterion rule of yw or burg: orders 0 … k on t = k+1 … n."""
    k, n = case["k"], len(x)
    got = case[name]
    rule = name.split("-")[1]
    ics = []
    for p in range(k + 1):
        phi = coef_of_order(p)
        ics.append(crit(rule, cond_llf(resid_sse(x, k, phi, level_of_order(phi)), n - k), n - k, p + 1))
    p = first_min(ics)
    if got["order"] != p:
        fail(case, name, f"order {got['order']} != {p}")
    elif not close(got["phi"], coef_of_order(p), CLOSED):
        fail(case, name, f"coefficients {got['phi']} != {list(coef_of_order(p))}")


def check_yw(case, x):
    k, mean = case["k"], x.mean()
    yw = lambda p: yule_walker(x, order=p, method="mle", demean=True)[0] if p else np.zeros(0)
    if not close(case["yw-full"]["phi"], yw(k), CLOSED):
        fail(case, "yw-full", f"{case['yw-full']['phi']} != {list(yw(k))}")
    for rule in CRITERIA:
        check_nested(case, x, "yw-" + rule, yw, lambda phi: mean * (1 - sum(phi)))
    check_yw_t(case, x)


def check_yw_t(case, x):
    """The iterative elimination on the equations of the autocovariance sums,
    with the tool's test in single precision near the boundary allowed."""
    n, k, alpha = len(x), case["k"], case["alpha"]
    d = x - x.mean()
    c = np.array([d[:n - j] @ d[j:] for j in range(k + 1)])
    lags = list(range(1, k + 1))
    for _ in range(k):
        A = np.array([[c[abs(i - j)] for j in lags] for i in lags])
        phi = np.linalg.solve(A, c[lags])
        top = lags[-1]
        e = d[top:].copy()
        for f, lag in zip(phi, lags):
            e -= f * d[top - lag:n - lag]
        m = n - len(lags)
        sse = e @ e - m * (e.sum() / m) ** 2
        s = math.sqrt(sse / (m - 1))
        se = s * np.sqrt(np.diag(np.linalg.inv(A)))
        t = phi / se
        crit_t = statistics.NormalDist().inv_cdf(1 - alpha / 2)
        near = np.abs(np.abs(t) - crit_t) < 1e-3
        kept = [lag for lag, tv in zip(lags, t) if abs(tv) > crit_t]
        if near.any():
            boundary.append(f"n={case['n']} k={case['k']} yw-t")
            return  # a decision at the boundary: single precision decides
        if len(kept) == len(lags) or not kept:
            break
        lags = kept
    got = case["yw-t"]
    if not kept:
        if got["lags"]:
            fail(case, "yw-t", f"lags {got['lags']} != none")
        return
    if got["lags"] != lags or not close(got["phi"], phi, CLOSED):
        fail(case, "yw-t", f"lags {got['lags']} {got['phi']} != {lags} {list(phi)}")


def autoreg(x, k, lags):
    return AutoReg(x, lags=lags if lags else 0, trend="c", hold_back=k, old_names=False).fit()


def check_ols(case, x):
    k, n = case["k"], len(x)
    full = autoreg(x, k, k)
    got = case["ols-full"]
    if not close(got["phi"], full.params[1:], CLOSED) or abs(got["icept"] - full.params[0]) > CLOSED:
        fail(case, "ols-full", f"{got['phi']} != {list(full.params[1:])}")
    m = n - k
    scale = math.sqrt(m / (m - k - 1))
    if not close(got["se"], full.bse[1:] * scale, CLOSED * 10):
        fail(case, "ols-full", f"se {got['se']} != {list(full.bse[1:] * scale)}")
    for rule in ("aic", "bic", "hqc"):
        sel = ar_select_order(x, maxlag=k, ic={"hqc": "hqic"}.get(rule, rule), trend="c", old_names=False)
        p = len(sel.ar_lags) if sel.ar_lags else 0
        if case["ols-" + rule]["order"] != p:
            fail(case, "ols-" + rule, f"order {case['ols-' + rule]['order']} != {p}")
        else:
            check_ols_order(case, x, "ols-" + rule, p)
    ics = []
    for p in range(k + 1):
        r = autoreg(x, k, p).resid
        ssr = float(r @ r)
        ics.append(crit("aicc", cond_llf(ssr, m), m, p + 1))
    if case["ols-aicc"]["order"] != first_min(ics):
        fail(case, "ols-aicc", f"order {case['ols-aicc']['order']} != {first_min(ics)}")
    else:
        check_ols_order(case, x, "ols-aicc", first_min(ics))
    check_ols_t(case, x)


def check_ols_order(case, x, name, p):
    """The coefficients and intercept of the order a criterion chose, fitted
    on the same t = k+1 … n as every order."""
    got, res = case[name], autoreg(x, case["k"], p)
    if not close(got["phi"], res.params[1:], CLOSED) or abs(got["icept"] - res.params[0]) > CLOSED:
        fail(case, name, f"{got['phi']} {got['icept']} != {list(res.params)}")


def check_ols_t(case, x):
    k, n, alpha = case["k"], len(x), case["alpha"]
    m = n - k
    lags = list(range(1, k + 1))
    res = None
    while lags:
        res = autoreg(x, k, lags)
        t = res.params[1:] / (res.bse[1:] * math.sqrt(m / (m - len(lags) - 1)))
        p_two = [math.erfc(abs(v) / math.sqrt(2)) for v in t]
        if any(abs(p - alpha) < 1e-9 for p in p_two):
            boundary.append(f"n={case['n']} k={case['k']} ols-t")
            return
        kept = [lag for lag, p in zip(lags, p_two) if 1 - p > 1 - alpha]
        if len(kept) == len(lags):
            break
        lags = kept
    got = case["ols-t"]
    if got["lags"] != lags:
        fail(case, "ols-t", f"lags {got['lags']} != {lags}")
    elif lags and not close(got["phi"], res.params[1:], CLOSED):
        fail(case, "ols-t", f"{got['phi']} != {list(res.params[1:])}")


def check_burg(case, x):
    k, mean = case["k"], x.mean()
    bg = lambda p: burg(x, order=p, demean=True)[0] if p else np.zeros(0)
    if not close(case["burg-full"]["phi"], bg(k), CLOSED):
        fail(case, "burg-full", f"{case['burg-full']['phi']} != {list(bg(k))}")
    for rule in CRITERIA:
        check_nested(case, x, "burg-" + rule, bg, lambda phi: mean * (1 - sum(phi)))


def arima(x, p):
    mod = ARIMA(x, order=(p, 0, 0), trend="c")
    return mod, mod.fit(method_kwargs={"maxiter": 2000, "pgtol": 1e-10, "factr": 10.0})


# Fits where statsmodels' optimiser, from its own start, stopped at a
# likelihood below the tool's (by more than RESTART_REL, relative): counted,
# printed, and statsmodels refitted from the tool's optimum. Near a flat
# maximum (n = 1000, a misspecified order) two stopping points within the
# likelihood's tolerance may still differ in φ by more than ML.
RESTART_REL = 1e-10
restarted = []


def best_of(case, name, mod, res, got):
    """statsmodels' maximum: its own fit, or where the tool's likelihood is
    higher, its fit started from the tool's
    optimum when that one is higher (the coefficients are then compared with
    the better of statsmodels' two maxima)."""
    if got["loglik"] <= res.llf + RESTART_REL * abs(res.llf):
        return res
    start = np.concatenate([[got["mean"]], got["phi"], [got["sigma2"]]])
    again = mod.fit(start_params=start, method_kwargs={"maxiter": 2000, "pgtol": 1e-10, "factr": 10.0})
    restarted.append(f"n={case['n']} p={case['p']} k={case['k']} {name}: llf {res.llf:.9g} from its start, "
                     f"{again.llf:.9g} from the tool's, the tool's {got['loglik']:.9g}")
    return again if again.llf > res.llf else res


def check_mle(case, x):
    k, n = case["k"], len(x)
    fits = [arima(x, p) for p in range(k + 1)]
    got = case["mle-full"]
    mod, res = fits[k]
    # The tool's optimum under statsmodels' own likelihood.
    ours = mod.loglike(np.concatenate([[got["mean"]], got["phi"], [got["sigma2"]]]))
    if abs(ours - got["loglik"]) > LLF_REL * abs(ours):
        fail(case, "mle-full", f"loglik {got['loglik']} != statsmodels' at the same point {ours}")
    if got["loglik"] < res.llf - LLF_REL * abs(res.llf):
        fail(case, "mle-full", f"loglik {got['loglik']} < statsmodels {res.llf}")
    res = best_of(case, "mle-full", mod, res, got)
    if not close(got["phi"], res.params[1:1 + k], ML):
        fail(case, "mle-full", f"{got['phi']} != {list(res.params[1:1 + k])} "
                               f"(loglik {got['loglik']} vs {res.llf})")
    for rule in CRITERIA:
        name = "mle-" + rule
        attr = {"hqc": "hqic"}.get(rule, rule)
        ics = [getattr(r, attr) for _, r in fits]
        # Every order's maximum: the tool's criterion may not exceed
        # statsmodels' by more than the likelihood's tolerance.
        for p, (ic, (_, r)) in enumerate(zip(case[name]["ic"], fits)):
            if ic > getattr(r, attr) + 2 * LLF_REL * abs(r.llf):
                fail(case, name, f"order {p}: criterion {ic} > statsmodels {getattr(r, attr)}")
        if case[name]["order"] != first_min(ics):
            fail(case, name, f"order {case[name]['order']} != {first_min(ics)} ({ics} vs {case[name]['ic']})")
        else:
            p = first_min(ics)
            res = best_of(case, name, fits[p][0], fits[p][1], case[name])
            if not close(case[name]["phi"], res.params[1:1 + p], ML):
                fail(case, name, f"{case[name]['phi']} != {list(res.params[1:1 + p])} "
                                 f"(loglik {case[name]['loglik']} vs {res.llf})")


def main():
    out = subprocess.run([sys.argv[1]], check=True, capture_output=True, text=True).stdout
    cases = [json.loads(line) for line in out.splitlines()]
    for case in cases:
        x = np.array(case["x"], dtype=np.float32).astype(np.float64)
        for name, value in case.items():
            if isinstance(value, dict) and value["status"] != 0:
                fail(case, name, f"status {value['status']}")
        check_yw(case, x)
        check_ols(case, x)
        check_burg(case, x)
        check_mle(case, x)
    laws = sorted({c["innov"] for c in cases})
    print(f"{len(cases)} series (n {min(c['n'] for c in cases)} to {max(c['n'] for c in cases)}, "
          f"orders {sorted({c['p'] for c in cases})}, magnitudes up to {max(c['rmag'] for c in cases):.2f}, "
          f"laws {''.join(laws)}), {len(failures)} disagreements, "
          f"{len(boundary)} t-rule decisions at the threshold not compared")
    for b in boundary:
        print("at the threshold:", b)
    print(f"{len(restarted)} maximum likelihood fits where statsmodels stopped below the tool's maximum")
    for r in restarted[:10]:
        print("refitted from the tool's optimum:", r)
    for f in failures[:40]:
        print(f)
    too_many = len(boundary) > MAX_BOUNDARY * len(cases)
    if too_many:
        print(f"more than {MAX_BOUNDARY:.0%} of the series decided at the threshold")
    sys.exit(1 if failures or too_many or len(cases) < 200 or len(laws) < 5 else 0)


if __name__ == "__main__":
    main()
