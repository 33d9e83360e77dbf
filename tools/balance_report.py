"""The report of tools/balance: PNG plots, one HTML page and the summary table, from balance.sqlite."""
import html
from collections import defaultdict

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


def _rows(db, sql, args=()):
    return db.execute(sql, args).fetchall()


def summary_table(db, tables, seeds):
    """The README's balance table: one column entry per seed, in seed order. Most tries: the most
    attempts any one level took in that run (the level that held the player up longest)."""
    lines = ["| Table | Cleared | Failed | Cleared share | Mean cleared level (s) | Slowest clear (s) "
             "| Most tries on one level |", "|---|---|---|---|---|---|---|"]
    for t in tables:
        cleared, failed, share, mean, slowest, tries = [], [], [], [], [], []
        for s in seeds:
            c, f, m, w = _rows(db, "SELECT sum(result = 'cleared'), sum(result = 'failed'), "
                                   "avg(CASE WHEN result = 'cleared' THEN time END), "
                                   "max(CASE WHEN result = 'cleared' THEN time END) "
                                   "FROM attempts WHERE level_table = ? AND seed = ?", (t, s))[0]
            most = _rows(db, "SELECT max(n) FROM (SELECT count(*) AS n FROM attempts "
                             "WHERE level_table = ? AND seed = ? GROUP BY level_index)", (t, s))[0][0]
            c, f = c or 0, f or 0
            cleared.append(str(c))
            failed.append(str(f))
            share.append(str(round(100 * c / (c + f))) if c + f else "-")
            mean.append(f"{m:.1f}" if m is not None else "-")
            slowest.append(f"{w:.1f}" if w is not None else "-")
            tries.append(str(most or 0))
        lines.append(f"| {t} | {' / '.join(cleared)} | {' / '.join(failed)} | {' / '.join(share)} % | "
                     f"{' / '.join(mean)} | {' / '.join(slowest)} | {' / '.join(tries)} |")
    return "\n".join(lines)


def _per_level(db, table):
    """level index -> (attempts, clears, mean clear time or None, name)"""
    out = {}
    for index, name, n, c, m in _rows(db, "SELECT level_index, min(level_name), count(*), sum(result = 'cleared'), "
                                          "avg(CASE WHEN result = 'cleared' THEN time END) FROM attempts "
                                          "WHERE level_table = ? GROUP BY level_index ORDER BY level_index", (table,)):
        out[index] = (n, c, m, name)
    return out


def _finish(fig, ax, path, title, xlabel, ylabel):
    """Labels, grid and legend of one plot, written to path as PNG."""
    ax.set_title(title)
    ax.set_xlabel(xlabel)
    ax.set_ylabel(ylabel)
    ax.grid(alpha=0.3)
    ax.legend()
    fig.tight_layout()
    fig.savefig(path, dpi=90)
    plt.close(fig)


def _plot_per_level(db, tables, path, title, ylabel, value):
    fig, ax = plt.subplots(figsize=(9, 4))
    for t in tables:
        levels = _per_level(db, t)
        xs = [i for i in levels if value(levels[i]) is not None]
        ax.plot(xs, [value(levels[i]) for i in xs], marker="o", markersize=3, label=f"table {t}")
    _finish(fig, ax, path, title, "level index (0-based)", ylabel)


def _plot_runs(db, tables, seeds, path, title, xlabel, ylabel, x_sql, y_sql):
    fig, ax = plt.subplots(figsize=(9, 4))
    colours = plt.rcParams["axes.prop_cycle"].by_key()["color"]
    for k, t in enumerate(tables):
        for n, s in enumerate(seeds):
            rows = _rows(db, f"SELECT {x_sql}, {y_sql} FROM attempts WHERE level_table = ? AND seed = ? "
                             "ORDER BY attempt", (t, s))
            if rows:
                ax.plot([r[0] for r in rows], [r[1] for r in rows], color=colours[k % len(colours)],
                        alpha=0.8, drawstyle="steps-post", label=f"table {t}" if n == 0 else None)
    _finish(fig, ax, path, title, xlabel, ylabel)


def _worst_levels(db, tables, count=10):
    worst = []
    for t in tables:
        for index, (n, c, m, name) in _per_level(db, t).items():
            worst.append((c / n, -(m or 0), t, index, name, n, c, m))
    worst.sort()
    return worst[:count]


def write_report(db, out, tables, seeds, levels):
    plots = [
        ("clear-rate.png", "Clear rate per level index", lambda p: _plot_per_level(
            db, tables, p, "Clear rate per level index (all seeds)", "cleared / attempts", lambda v: v[1] / v[0])),
        ("clear-time.png", "Mean clear time per level index", lambda p: _plot_per_level(
            db, tables, p, "Mean time of cleared attempts per level index", "seconds", lambda v: v[2])),
        ("money.png", "Money over levels", lambda p: _plot_runs(
            db, tables, seeds, p, "Money after each level attempt (one line per seed)", "level attempt",
            "money", "attempt + 1", "money")),
        ("purchases.png", "Purchases over time", lambda p: _plot_runs(
            db, tables, seeds, p, "Showroom purchases so far (one line per seed)", "level play time so far (s)",
            "purchases", "play_time", "sum(purchases) OVER (ORDER BY attempt)")),
    ]
    for name, _, draw in plots:
        draw(out / name)
    worst = _worst_levels(db, tables)
    table_md = summary_table(db, tables, seeds)
    rows = "".join(
        f"<tr><td>{t}</td><td>{i}</td><td>{html.escape(n or '')}</td><td>{c} / {a}</td><td>{100 * c / a:.0f} %</td>"
        f"<td>{'-' if m is None else f'{m:.1f}'}</td></tr>" for _, _, t, i, n, a, c, m in worst)
    md_rows = "".join(
        "<tr>" + "".join(f"<td>{html.escape(cell.strip())}</td>" for cell in line.strip("|").split("|")) + "</tr>"
        for line in table_md.splitlines()[2:])
    page = f"""<!doctype html>
<html><head><meta charset="utf-8"><title>Balance: tables {', '.join(tables)}</title>
<style>body{{font-family:sans-serif;max-width:960px;margin:2em auto}}table{{border-collapse:collapse}}
td,th{{border:1px solid #ccc;padding:3px 8px;text-align:right}}</style></head><body>
<h1>Balance: tables {', '.join(tables)}, seeds {', '.join(map(str, seeds))}, {levels} level endings each</h1>
<h2>Summary</h2>
<table><tr><th>Table</th><th>Cleared</th><th>Failed</th><th>Cleared share</th><th>Mean cleared level (s)</th>
<th>Slowest clear (s)</th><th>Most tries on one level</th></tr>
{md_rows}</table>
<p>Per seed, in seed order. As Markdown (the README's table):</p><pre>{html.escape(table_md)}</pre>
<h2>Worst levels</h2>
<table><tr><th>Table</th><th>Index</th><th>Level</th><th>Cleared</th><th>Rate</th><th>Mean clear (s)</th></tr>
{rows}</table>
{''.join(f'<h2>{title}</h2><img src="{name}" alt="{title}">' for name, title, _ in plots)}
</body></html>
"""
    report = out / "report.html"
    report.write_text(page)
    return report
