#!/usr/bin/env python3
"""Generates the coefficient tables of the formula evaluator's special functions and the golden
reference values of their tests.

For developers only (Debian package python3-mpmath); the outputs are committed, so the build and
CI never run this script:

    formula/sf_tables.inc                  coefficient rows, highest power first (Horner)
    tests/formula/data/bessel_golden.csv   reference values of the Bessel functions
    tests/formula/data/sf_golden.csv       reference values of the other special functions

Method: every row is interpolated by a Chebyshev series in the row's own variable over the part
of the row's interval that its region uses, at 50 digits; the series is cut to the row's number
of coefficients, converted to monomial coefficients and rounded to double. Each rounded row is
then checked in double arithmetic (Horner without fused multiply-add, as the library runs it) on
a dense grid, and the worst absolute and relative error of every row is printed.

Run from the repository root:  python3 tools/gen_sf_tables.py
"""

import math
import os
import sys

from mpmath import mp, mpf

mp.dps = 50

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
REPORT = []


# ------------------------------------------------------------------ fitting

def poly_mul_linear(p, alpha, beta):
    """p (lowest power first) times (alpha u + beta)."""
    out = [mpf(0)] * (len(p) + 1)
    for i, c in enumerate(p):
        out[i] += c * beta
        out[i + 1] += c * alpha
    return out


def cheb_fit(f, a, b, n):
    """Monomial coefficients (highest power first, rounded to double) of the degree n-1 cut of
    the Chebyshev series of f over [a, b]."""
    a, b = mpf(a), mpf(b)
    N = max(3 * n, 40)
    half, mid = (b - a) / 2, (a + b) / 2
    thetas = [mp.pi * (j + mpf(1) / 2) / N for j in range(N)]
    fv = [f(mid + half * mp.cos(th)) for th in thetas]
    c = []
    for k in range(n):
        s = mp.fsum(fv[j] * mp.cos(k * thetas[j]) for j in range(N))
        c.append(2 * s / N)
    c[0] /= 2
    # Chebyshev polynomials in s, lowest power first.
    T = [[mpf(1)], [mpf(0), mpf(1)]]
    while len(T) < n:
        t1, t0 = T[-1], T[-2]
        nxt = [mpf(0)] + [2 * x for x in t1]
        for i, x in enumerate(t0):
            nxt[i] -= x
        T.append(nxt)
    ps = [mpf(0)] * n
    for k in range(n):
        for i, x in enumerate(T[k]):
            ps[i] += c[k] * x
    # s = alpha u + beta
    alpha, beta = 1 / half, -mid / half
    pu = [mpf(0)]
    for coef in reversed(ps):
        pu = poly_mul_linear(pu, alpha, beta)
        pu[0] += coef
    pu = pu[:n]
    return [float(x) for x in reversed(pu)]


def horner(row, u):
    y = 0.0
    for c in row:
        y = y * u + c
    return y


def check_row(name, row, f, a, b, points=48, skip_zero=False):
    worst_abs, worst_rel, scale = 0.0, 0.0, 0.0
    for j in range(points + 1):
        u = float(mpf(a) + (mpf(b) - mpf(a)) * j / points)
        if j == points:
            u = math.nextafter(u, -math.inf) if b > a else u
        if u == 0 and skip_zero:
            continue
        ref = f(mpf(u))
        got = horner(row, u)
        err = abs(mpf(got) - ref)
        scale = max(scale, abs(float(ref)))
        worst_abs = max(worst_abs, float(err))
        if ref != 0:
            worst_rel = max(worst_rel, float(err / abs(ref)))
    REPORT.append("%-28s [%9.5f, %9.5f]  abs %.2e  rel %.2e  (abs/scale %.2e)" % (
        name, float(a), float(b), worst_abs, worst_rel, worst_abs / scale if scale else 0.0))


def fit(name, f, a, b, n):
    row = cheb_fit(f, a, b, n)
    # The asymptotic rows start at t = 0, which stands for an infinite argument.
    check_row(name, row, f, a, b, skip_zero=("asym" in name))
    return row


# ------------------------------------------------------------------ Bessel targets

J = lambda n, x: mp.besselj(n, x)
Y = lambda n, x: mp.bessely(n, x)
I = lambda n, x: mp.besseli(n, x)
K = lambda n, x: mp.besselk(n, x)


def modulus_phase(order, w):
    """Modulus M and phase correction phi with J = M cos(w - (2 order + 1) pi/4 + phi)."""
    j, y = J(order, w), Y(order, w)
    m = mp.sqrt(j * j + y * y)
    theta = mp.atan2(y, j)
    base = w - (2 * order + 1) * mp.pi / 4
    phi = theta - base
    phi -= 2 * mp.pi * mp.nint(phi / (2 * mp.pi))
    return m, phi


def asymptotic_rows(order, label):
    """Rows A_k(t), B_k(t) with t = (24/w)^2: value = A sqrt(v) trig(w - pi/4 + B v), v = 24/w."""
    top = (mpf(24) / mpf('12.5')) ** 2
    amp, ph = [], []
    for k in range(4):
        lo, hi = mpf(k), min(mpf(k + 1), top)

        def wof(t):
            return 24 / mp.sqrt(t)

        def a_of(t):
            m, _ = modulus_phase(order, wof(t))
            return m * mp.sqrt(wof(t) / 24)

        def b_of(t):
            _, p = modulus_phase(order, wof(t))
            return p / (24 / wof(t))

        amp.append(fit("%s asym A %d" % (label, k), a_of, lo, hi, 7))
        ph.append(fit("%s asym B %d" % (label, k), b_of, lo, hi, 6))
    return amp, ph


def bessel_tables():
    T = {}
    # J0 / J1 -------------------------------------------------------------------------------
    # small argument: the J0 row is kept as the published one; J1 is fitted (t = w^2 < 1).
    T["j0_small"] = [[-2.3655394e-12, 4.70889868e-10, -6.78167892231e-08, 6.7816840038636e-06,
                      -0.0004340277777716935, 0.01562499999999924, -0.24999999999999997, 1.0]]
    check_row("J0 small (published)", T["j0_small"][0], lambda t: J(0, mp.sqrt(t)), 0, 1)
    T["j1_small"] = [fit("J1 small", lambda t: J(1, mp.sqrt(t)) / mp.sqrt(t) if t > 0 else mpf(1) / 2,
                         0, 1, 8)]
    top = mpf('8.5') ** 2 / 16
    for order in (0, 1):
        rows = []
        for k in range(5):
            lo, hi = max(mpf(k), mpf(1) / 16) - k - mpf('0.5'), min(mpf(k + 1), top) - k - mpf('0.5')
            w_of = lambda u, k=k: 4 * mp.sqrt(u + k + mpf('0.5'))
            if order == 0:
                f = lambda u, w_of=w_of: J(0, w_of(u))
            else:
                f = lambda u, w_of=w_of: J(1, w_of(u)) / w_of(u)
            rows.append(fit("J%d middle %d" % (order, k), f, lo, hi, 13))
        T["j%d_middle" % order] = rows
        rows = []
        for k in range(8, 13):
            lo = max(mpf(k), mpf('8.5')) - k - mpf('0.5')
            hi = min(mpf(k + 1), mpf('12.5')) - k - mpf('0.5')
            f = lambda u, k=k: J(order, u + k + mpf('0.5'))
            rows.append(fit("J%d upper %d" % (order, k), f, lo, hi, 14))
        T["j%d_upper" % order] = rows
        T["j%d_amp" % order], T["j%d_phase" % order] = asymptotic_rows(order, "J%d" % order)

    # Y0 / Y1 -------------------------------------------------------------------------------
    T["y0_small_p"] = [fit("Y0 small P", lambda t: Y(0, mp.sqrt(t)) - 2 / mp.pi * J(0, mp.sqrt(t)) * mp.log(mp.sqrt(t)),
                           0, mpf('0.85') ** 2, 8)]
    T["y0_small_q"] = [fit("Y0 small Q", lambda t: 2 / mp.pi * J(0, mp.sqrt(t)), 0, mpf('0.85') ** 2, 8)]

    def y1p(t):
        x = mp.sqrt(t)
        return x * (Y(1, x) - 2 / mp.pi * J(1, x) * mp.log(x))

    def y1q(t):
        x = mp.sqrt(t)
        return 2 / mp.pi * J(1, x) / x

    T["y1_small_p"] = [fit("Y1 small P", lambda t: y1p(t) if t > 0 else -2 / mp.pi, 0, mpf('0.85') ** 2, 8)]
    T["y1_small_q"] = [fit("Y1 small Q", lambda t: y1q(t) if t > 0 else 1 / mp.pi, 0, mpf('0.85') ** 2, 8)]
    for order, top_x in ((0, mpf('4.5')), (1, mpf('4.15'))):
        tlo = mpf('0.85') - 4 / mpf('0.85')
        thi = top_x - 4 / top_x
        rows = []
        for k in range(8):
            lo, hi = max(mpf(k - 4), tlo), min(mpf(k - 3), thi)
            if lo >= hi:
                raise SystemExit("empty Y row")

            def f(u, k=k):
                t = u + k - mpf('3.5')
                x = (t + mp.sqrt(t * t + 16)) / 2
                return Y(0, x) if order == 0 else Y(1, x) * x / 4

            rows.append(fit("Y%d lower %d" % (order, k), f, lo + mpf('3.5') - k, hi + mpf('3.5') - k, 14))
        T["y%d_lower" % order] = rows
        rows = []
        for k in range(4, 13):
            lo = max(mpf(k), top_x) - k - mpf('0.5')
            hi = min(mpf(k + 1), mpf('12.5')) - k - mpf('0.5')
            f = lambda u, k=k: Y(order, u + k + mpf('0.5'))
            rows.append(fit("Y%d upper %d" % (order, k), f, lo, hi, 14))
        T["y%d_upper" % order] = rows

    # I0 / I1 -------------------------------------------------------------------------------
    top = mpf('8.5') ** 2 / 16
    for order, n_low in ((0, 13), (1, 12)):
        rows = []
        for k in range(5):
            lo, hi = mpf(k), min(mpf(k + 1), top)
            if order == 0:
                f = lambda t: I(0, 4 * mp.sqrt(t))
            else:
                f = lambda t: I(1, 4 * mp.sqrt(t)) / (4 * mp.sqrt(t)) if t > 0 else mpf(1) / 2
            rows.append(fit("I%d lower %d" % (order, k), f, lo, hi, n_low))
        T["i%d_lower" % order] = rows
        rows = []
        for k in range(8, 13):
            lo = max(mpf(k), mpf('8.5')) - k
            hi = min(mpf(k + 1), mpf('12.5')) - k
            f = lambda u, k=k: I(order, u + k)
            rows.append(fit("I%d middle %d" % (order, k), f, lo, hi, 14))
        T["i%d_middle" % order] = rows
        rows = []
        for k in range(5):
            lo, hi = mpf(k), min(mpf(k + 1), mpf('4.8'))
            f = lambda t: I(order, 60 / t) * mp.exp(-60 / t) / mp.sqrt(t)
            rows.append(fit("I%d asym %d" % (order, k), f, lo, hi, 9))
        T["i%d_asym" % order] = rows

    # K0 / K1 -------------------------------------------------------------------------------
    x0 = mpf('0.86')
    T["k0_small_p"] = [fit("K0 small P", lambda t: K(0, mp.sqrt(t)) + I(0, mp.sqrt(t)) * mp.log(mp.sqrt(t))
                           if t > 0 else mp.log(2) - mp.euler, 0, x0 ** 2, 8)]
    T["k0_small_q"] = [fit("K0 small Q", lambda t: I(0, mp.sqrt(t)), 0, x0 ** 2, 8)]
    x1 = mpf('0.8')

    def k1p(t):
        if t == 0:
            return mpf(1)
        x = mp.sqrt(t)
        return x * (K(1, x) - I(1, x) * mp.log(x))

    T["k1_small_p"] = [fit("K1 small P", k1p, 0, x1 ** 2, 8)]
    T["k1_small_q"] = [fit("K1 small Q", lambda t: I(1, mp.sqrt(t)) / mp.sqrt(t) if t > 0 else mpf(1) / 2,
                           0, x1 ** 2, 8)]
    for order, xlo, xhi, c, nrows, n in ((0, mpf('0.86'), mpf('4.15'), 5, 8, 14),
                                         (1, mpf('0.8'), mpf('5.5'), 3, 8, 15)):
        tlo, thi = xlo - c / xlo, xhi - c / xhi
        rows = []
        for k in range(nrows):
            # row k: t in [k - c, k - c + 1), u = k - (c - 1) - t in (0, 1]
            lo, hi = max(mpf(k - c), tlo), min(mpf(k - c + 1), thi)

            def f(u, k=k, c=c):
                t = k - (c - 1) - u
                x = (t + mp.sqrt(t * t + 4 * c)) / 2
                return K(0, x) if order == 0 else K(1, x) * x / c

            rows.append(fit("K%d lower %d" % (order, k), f, k - (c - 1) - hi, k - (c - 1) - lo, n))
        T["k%d_lower" % order] = rows
        rows = []
        first = 4 if order == 0 else 5
        for k in range(first, 13):
            lo = max(mpf(k), xhi)
            hi = min(mpf(k + 1), mpf('12.5'))
            f = lambda u, k=k: K(order, k + 1 - u)
            rows.append(fit("K%d upper %d" % (order, k), f, k + 1 - hi, k + 1 - lo, 15))
        T["k%d_upper" % order] = rows
        rows = []
        for k in range(5):
            lo, hi = mpf(k), min(mpf(k + 1), mpf('4.8'))
            f = lambda t: K(order, 60 / t) * mp.exp(60 / t) / mp.sqrt(t)
            rows.append(fit("K%d asym %d" % (order, k), f, lo, hi, 8))
        T["k%d_asym" % order] = rows
    return T


# ------------------------------------------------------------------ lgamma, erf, cbrt

ERF_ROW0 = [5.958930743e-11, -1.13739022964e-09, 1.466005199839e-08, -1.635035446196e-07,
            1.6461004480962e-06, -1.492559551950604e-05, 0.00012055331122299264,
            -0.0008548326981129666, 0.005223977624823223, -0.026866170645077334,
            0.11283791670954882, -0.3761263890318375, 1.1283791670955126]


def other_tables():
    T = {}
    T["lgamma_low"] = [fit("lgamma low %d" % k, lambda w: 1 / mp.gamma(w + 1), lo, hi, 11)
                       for k, (lo, hi) in enumerate(((0, mpf('0.25')), (mpf('0.25'), mpf('0.5'))))]

    def w_of_t(t):
        return ((t - mpf('0.5')) + mp.sqrt((mpf('0.5') - t) ** 2 + 4 * (mpf('4.5') + t / 2))) / 2

    tlo = mpf('0.5') - mpf('4.5') / 1
    thi = mpf('3.5') - mpf('4.5') / 4
    rows = []
    for k in range(7):
        lo, hi = max(mpf(k - 4), tlo), min(mpf(k - 3), thi)
        f = lambda u, k=k: mp.loggamma(w_of_t(u + k - mpf('3.5')))
        rows.append(fit("lgamma middle %d" % k, f, lo - k + mpf('3.5'), hi - k + mpf('3.5'), 14))
    T["lgamma_middle"] = rows
    rows = []
    for k in range(5):
        lo, hi = max(mpf(k + 3), mpf('3.5')), mpf(k + 4)
        f = lambda u, k=k: mp.loggamma(u + k + mpf('3.5'))
        rows.append(fit("lgamma upper %d" % k, f, lo - k - mpf('3.5'), hi - k - mpf('3.5'), 13))
    T["lgamma_upper"] = rows

    erf_low = [ERF_ROW0]
    check_row("erf low 0 (published)", ERF_ROW0, lambda t: mp.erf(mp.sqrt(t)) / mp.sqrt(t) if t > 0
              else 2 / mp.sqrt(mp.pi), 0, 1)
    mine = cheb_fit(lambda t: mp.erf(mp.sqrt(t)) / mp.sqrt(t) if t > 0 else 2 / mp.sqrt(mp.pi), 0, 1, 13)
    REPORT.append("erf low 0: fitted row differs from the published one by at most %.2e (relative to its constant %.3f)"
                  % (max(abs(a - b) for a, b in zip(mine, ERF_ROW0)), ERF_ROW0[-1]))
    for k in range(1, 5):
        hi = min(mpf(k + 1), mpf('2.2') ** 2) - k
        erf_low.append(fit("erf low %d" % k, lambda u, k=k: mp.erf(mp.sqrt(u + k)) / mp.sqrt(u + k), 0, hi, 13))
    T["erf_low"] = erf_low
    rows = []
    for k in range(2, 7):
        lo = max(mpf(k), mpf('2.2')) - k
        hi = min(mpf(k + 1), mpf('6.9')) - k
        rows.append(fit("erf upper %d" % k, lambda u, k=k: mp.erfc(u + k) ** (mpf(1) / 16), lo, hi, 13))
    T["erf_upper"] = rows
    T["cbrt"] = [fit("cbrt %d" % k, lambda h: mp.cbrt(h), lo, hi, 8)
                 for k, (lo, hi) in enumerate(((1, 2), (2, 4), (4, 8)))]
    return T


# ------------------------------------------------------------------ output

def write_tables(T):
    lines = ["// Coefficient rows of the special functions, highest power first (Horner's scheme).",
             "// Generated by tools/gen_sf_tables.py (Chebyshev interpolation at 50 digits over each",
             "// row's interval, converted to monomials and rounded to double). Do not edit by hand.",
             ""]
    for name in sorted(T):
        rows = T[name]
        ncol = len(rows[0])
        lines.append("inline constexpr double %s[%d][%d] = {" % (name, len(rows), ncol))
        for r in rows:
            assert len(r) == ncol
            cells = ["%.17g" % c for c in r]
            text = "    {"
            col = len(text)
            parts = []
            for i, c in enumerate(cells):
                piece = c + ("," if i + 1 < len(cells) else "")
                parts.append(piece)
            line = "    {"
            out = []
            for p in parts:
                if len(line) + len(p) + 1 > 100:
                    out.append(line.rstrip())
                    line = "     "
                line += p + " "
            out.append(line.rstrip() + "},")
            lines.extend(out)
        lines.append("};")
        lines.append("")
    with open(os.path.join(ROOT, "formula", "sf_tables.inc"), "w") as fh:
        fh.write("\n".join(lines))


def g17(x):
    return "%.17g" % float(x)


def bessel_golden():
    rows = []

    def env_jy(order, x):
        return mp.sqrt(J(order, x) ** 2 + Y(order, x) ** 2)

    def add(name, n, x, fn):
        x = float(x)
        xm = mpf(x)
        if name in ("j0", "j1", "jn"):
            ref = J(n, xm)
            env = env_jy(abs(n) if n is not None else int(name[1]), abs(xm)) if xm != 0 else 1
        elif name in ("y0", "y1", "yn"):
            ref = Y(n, xm)
            env = env_jy(abs(n), xm)
        elif name in ("i0", "i1", "in"):
            ref = I(n, xm)
            env = abs(ref)
        else:
            ref = K(n, xm)
            env = abs(ref)
        rows.append("%s,%s,%s,%s,%s" % (name, n, g17(x), g17(ref), g17(env)))

    def around(b):
        b = float(b)
        return [math.nextafter(b, -math.inf), b, math.nextafter(b, math.inf)]

    # Points inside every row, the bounds from both sides, and a spread up to 700.
    spread = [0.0625 * 1.19 ** i for i in range(60) if 0.0625 * 1.19 ** i <= 700] + [700.0]
    grid = sorted(set([i / 8 + 1 / 16 for i in range(0, 120)] + spread))
    for x in grid + around(1) + around(8.5) + around(12.5) + [13.0, 13.86, 14.5, 16.9, 24.0, 24.5]:
        for name, n in (("j0", 0), ("j1", 1)):
            add(name, n, x, None)
            add(name, n, -x, None) if x != 0 else None
    for x in grid + around(0.85) + around(4.5) + around(4.15) + around(12.5) + [13.0, 14.5, 16.9, 24.5]:
        if x > 0:
            add("y0", 0, x, None)
            add("y1", 1, x, None)
    for x in grid + around(8.5) + around(12.5) + [13.0, 15.0, 20.0, 30.0, 60.0, 100.0, 700.0]:
        add("i0", 0, x, None)
        add("i1", 1, x, None)
        add("i1", 1, -x, None) if x != 0 else None
    for x in grid + around(0.86) + around(0.8) + around(4.15) + around(5.5) + around(12.5) + [15.0, 20.0, 60.0, 700.0]:
        if x > 0:
            add("k0", 0, x, None)
            add("k1", 1, x, None)
    for n in (2, 3, 5, 10, 30, 60):
        for x in (0.1, 1.0, 2.99, 5.0, 10.0, 29.5, 61.0, 150.0):
            add("jn", n, x, None)
            add("jn", n, -x, None)
            add("yn", n, x, None)
            add("in", n, x, None)
            add("kn", n, x, None)
    for x in (30.0, 100.0, 700.0):
        add("in", 2, x, None)
    with open(os.path.join(ROOT, "tests", "formula", "data", "bessel_golden.csv"), "w") as fh:
        fh.write("# function,order,x,value,envelope  (mpmath at 50 digits; envelope = modulus sqrt(J^2+Y^2) for J and Y, |value| otherwise)\n")
        fh.write("\n".join(rows) + "\n")


def sf_golden():
    rows = []

    def add(name, a, b, ref, env=None):
        ref = mpf(ref)
        rows.append("%s,%s,%s,%s,%s" % (name, g17(a), "" if b is None else g17(b), g17(ref),
                                         g17(abs(ref) if env is None else env)))

    def around(v):
        v = float(v)
        return [math.nextafter(v, -math.inf), v, math.nextafter(v, math.inf)]

    xs = [-29.7, -20.5, -10.25, -5.5, -3.3, -2.5, -1.5, -0.75, -0.5, -0.1, 1e-5, 0.1, 0.25, 0.3,
          0.5, 0.7, 1.0, 1.5, 2.0, 2.5, 3.3, 4.5, 5.0, 7.77, 10.0, 20.5, 33.3, 50.0, 100.0, 150.5, 170.9]
    for x in xs:
        add("gamma", x, None, mp.gamma(mpf(x)))
    lg = sorted(set([1e-300, 1e-10, 1e-3, 0.1, 0.2, 0.3, 0.45, 0.6, 0.8, 0.95, 1.0, 1.05, 1.3, 1.7, 1.95,
                     2.0, 2.05, 2.7, 3.2, 3.7, 4.5, 5.5, 6.5, 7.5, 9.0, 12.0, 50.0, 1000.0, 1e10, 1e300]
                    + around(0.25) + around(0.5) + around(3.5) + around(8.0)))
    for x in lg:
        add("lgamma", x, None, mp.loggamma(mpf(x)))
    er = sorted(set([1e-300, 1e-8, 0.1, 0.5, 0.9, 1.0, 1.2, 1.5, 1.8, 2.0, 2.1, 2.5, 3.0, 3.5, 4.0, 4.5, 5.0,
                     5.5, 5.9, 6.0, 6.5, 6.8, 7.0, 8.0, 10.0, 15.0, 20.0, 26.0] + around(2.2) + around(6.9)))
    for x in er:
        add("erf", x, None, mp.erf(mpf(x)))
        add("erf", -x, None, mp.erf(mpf(-x)))
        add("erfc", x, None, mp.erfc(mpf(x)))
        add("erfc", -x, None, mp.erfc(mpf(-x)))
    for y in (1e-17, 1e-10, 1e-3, 0.04, 0.049, 0.06, 0.1, 0.3, 0.5, 0.7, 0.9, 0.99, 0.999999, 1 - 1e-12):
        add("ierf", y, None, mp.erfinv(mpf(y)))
        add("ierf", -y, None, mp.erfinv(mpf(-y)))
    for y in (1e-300, 1e-100, 1e-20, 1e-5, 0.1, 0.5, 0.96, 0.99, 1.01, 1.04, 1.5, 1.9, 2 - 1e-10):
        add("ierfc", y, None, mp.erfinv(1 - mpf(y)))
    fr = sorted(set([1e-8, 0.1, 0.5, 1.0, 1.7, 2.0, 3.0, 4.0, 5.0, 7.5, 10.0, 33.3, 100.5, 1000.25, 9.3e4,
                     1e5 + 0.3, 3.3e6, 1e8] + around(2.5) + around(4.5)))
    for x in fr:
        for s in (1, -1):
            add("fresc", s * x, None, mp.fresnelc(mpf(s * x)))
            add("fress", s * x, None, mp.fresnels(mpf(s * x)))
    ex = sorted(set([-700.0, -100.0, -30.0, -5.0, -2.0, -1.5, -0.5, -1e-3, 1e-10, 0.2, 0.5, 1.0, 2.5, 10.0,
                     25.0, 39.0, 45.0, 80.0, 200.0, 700.0] + around(-1.0) + around(40.0)))
    for x in ex:
        add("expi", x, None, mp.ei(mpf(x)))
    sc = sorted(set([1e-6, 0.1, 0.5, 1.0, 3.0, 7.5, 12.0, 15.9, 20.0, 25.0, 30.0, 31.9, 40.0, 64.5, 100.0,
                     150.0, 200.0] + around(16.0) + around(32.0)))
    for x in sc:
        add("sini", x, None, mp.si(mpf(x)))
        add("sini", -x, None, mp.si(mpf(-x)))
        add("cosi", x, None, mp.ci(mpf(x)))
    for x in (0.1, 0.5, 0.99, 1.01, 1.3, 3.0, 10.0, 1e3, 1e10):
        add("logi", x, None, mp.li(mpf(x)))
    for k in (0.0, 0.1, 0.3, 0.5, 0.7, 0.9, 0.99, -0.5):
        m = mpf(k) ** 2
        add("elle", k, None, mp.ellipe(m))
        add("ellk", k, None, mp.ellipk(m))
    for k in (0.1, 0.5, 0.9, 0.999, -0.7):
        for phi in (0.1, 0.5, 1.0, 1.5, -0.5, -1.2):
            m = mpf(k) ** 2
            add("ielle", k, phi, mp.ellipe(mpf(phi), m))
            add("iellf", k, phi, mp.ellipf(mpf(phi), m))
    for x in (1.0, 1.5, 2.0, 3.0, 5.0, 7.9, 8.0, 27.0, 1e-300, 5e-324, 1e300, 1.7e308, 0.001, 123456.789):
        add("cbrt", x, None, mp.cbrt(mpf(x)))
        add("cbrt", -x, None, -mp.cbrt(mpf(x)))
    with open(os.path.join(ROOT, "tests", "formula", "data", "sf_golden.csv"), "w") as fh:
        fh.write("# function,argument 1,argument 2,value,|value|  (mpmath at 50 digits; ielle/iellf take the modulus k first)\n")
        fh.write("\n".join(rows) + "\n")


def main():
    T = bessel_tables()
    T.update(other_tables())
    write_tables(T)
    os.makedirs(os.path.join(ROOT, "tests", "formula", "data"), exist_ok=True)
    bessel_golden()
    sf_golden()
    print("\n".join(REPORT))


if __name__ == "__main__":
    sys.exit(main())
