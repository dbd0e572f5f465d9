#!/usr/bin/env python3
"""Ours beside the peers in one table: every goal the speed work set, each
row with our figure, the peer's, their ratio and the goal, from one run of
the benchmark programs (the libraries built as the program ships, interleaved
pairs where a peer runs).

  bench/peers_table.py [--build DIR] [--no-build] [--quick] [-j N] [--rounds N]

Like is compared with like: where ours works in memory and sox is a program,
the row takes sox's effect alone (each round `sox -D in out EFFECT` less
`sox -D in out` run beside it) and says so; where both read and write files,
the row says both. The rows that swing from run to run (imports, page cache,
FFT) run --rounds rounds (default 3) and show the median ratio with the
smallest and largest of the rounds.

Builds the benchmark programs it runs into DIR (default build/bench, as
scripts/bench.sh makes it) unless --no-build, then runs them one after the
other with every file in a temporary folder removed at the end. --quick
leaves out the 3-hour imports. Pin it as the whole run should be pinned,
e.g. `taskset -c 2-7 bench/peers_table.py`. The raw JSON of each program goes
to DIR/peers_table/ for a closer look.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TARGETS = ["bench_import", "import_child", "bench_record", "bench_projfiles", "vipload_child", "bench_cd_write",
           "bench_store_scale", "bench_fft_kernel", "bench_fft_filter", "bench_vip", "bench_vip_views", "bench_vip_wave", "bench_mpeg", "bench_avi",
           "bench_eq_dynamics", "bench_noise_reduction", "bench_declip", "bench_resample"]


def run_bench(build, program, pattern, env, out_dir, extra=()):
    """The benchmarks of one program matching pattern: name -> its JSON row."""
    path = os.path.join(build, "bench", program)
    if not os.access(path, os.X_OK):
        print(f"  {program}: not built", file=sys.stderr)
        return {}
    out = os.path.join(out_dir, f"{program}-{len(os.listdir(out_dir))}.json")
    start = time.time()
    res = subprocess.run([path, f"--benchmark_filter={pattern}", "--benchmark_format=json",
                          f"--benchmark_out={out}", "--benchmark_out_format=json", *extra],
                         env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    print(f"  {program} {pattern}: {time.time() - start:.0f} s", file=sys.stderr)
    if res.returncode != 0 or not os.path.exists(out):
        print(res.stderr[-2000:], file=sys.stderr)
        return {}
    with open(out) as f:
        rows = json.load(f).get("benchmarks", [])
    # With --benchmark_repetitions a name comes once a round: the first is
    # kept as the row, every round under "rounds" (see spread()).
    found = {}
    for r in rows:
        if r["name"] in found:
            found[r["name"]]["rounds"].append(r)
        else:
            found[r["name"]] = dict(r, rounds=[r])
    return found


def rounds_of(r, key=None):
    """A row's figure (ms, or a counter) in each of its rounds."""
    return [ms(x, key) for x in r.get("rounds", [r])]


def median(values):
    v = sorted(values)
    return (v[(len(v) - 1) // 2] + v[len(v) // 2]) / 2


def spread(values):
    """The smallest and largest of a row's rounds, as the table shows them."""
    return f"{min(values):.2f}-{max(values):.2f} over {len(values)} rounds" if len(values) > 1 else ""


def paired(ours, peer, key_ours=None, key_peer=None):
    """Ours and the peer's medians over the rounds, the median of the rounds'
    ratios, and the ratios' spread; rounds are paired in their order."""
    a, b = rounds_of(ours, key_ours), rounds_of(peer, key_peer)
    ratios = [x / y for x, y in zip(a, b)]
    return median(a), median(b), median(ratios), spread(ratios)


def find(rows, prefix, aggregate=None):
    """The first row whose name starts with prefix (the aggregate of that
    name when one is asked for), None when it failed or is missing."""
    for name, r in rows.items():
        if not r.get("run_name", name).startswith(prefix) or r.get("error_occurred"):
            continue
        if aggregate is None or r.get("aggregate_name") == aggregate:
            return r
    return None


def ms(r, key=None):
    """A row's figure in ms: a counter, else its real time in its unit."""
    if r is None:
        return None
    if key:
        return r.get(key)
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[r.get("time_unit", "ns")]
    return r["real_time"] * scale


def effects(build, env, out_dir, row, notes):
    """The offline effects beside sox and the resampling libraries: like for
    like where a peer does the same work, with quality columns where the
    outputs differ."""
    dyn = run_bench(build, "bench_eq_dynamics", "BM_(ProcessDynamics|SoxCompand)", env, out_dir)
    ours, sox = find(dyn, "BM_ProcessDynamics"), find(dyn, "BM_SoxCompand")
    if ours and sox:
        alone = ms(sox, "effect_ms")
        row("compressor 10 min vs sox compand, same curve (effect alone)", ms(ours), alone, ms(ours) / alone, "-",
            None, spread=f"sox effect {alone:.0f} +- {ms(sox, 'effect_spread_ms') / 2:.0f} ms over its rounds")
        notes.append("compressor: sox compand is given our static gain curve (make-up included) and our attack "
                     "and release; the detectors differ (block peaks against a per-sample envelope).")

    nr = run_bench(build, "bench_noise_reduction", "BM_(SpectralNoiseReduction|Subtraction|SoxNoisered)TenMinutes",
                   env, out_dir)
    sox = find(nr, "BM_SoxNoiseredTenMinutesStereo")

    def kept(r):
        return f"SNR {r.get('snr_gain_db', float('nan')):+.1f} dB, tone {r.get('tone_change_db', float('nan')):+.1f} dB"
    for engine, name in (("SpectralNoiseReduction", "noise reduction"), ("Subtraction", "spectral subtraction")):
        ours = find(nr, f"BM_{engine}TenMinutesStereoHd")
        if ours and sox:
            row(f"{name} 10 min vs sox noisered (both cold, file to file)", ms(ours), ms(sox), ms(ours) / ms(sox), "-", None,
                quality=f"{kept(ours)} | {kept(sox)}")
    if sox:
        notes.append("noise reduction: the outputs differ in what they keep: SNR gain of the tones and their "
                     "level change, ours | sox's, over ten seconds in the middle.")

    dec = run_bench(build, "bench_declip", "BM_(DeclipHd|SoxVol0999)", env, out_dir)
    ours, sox = find(dec, "BM_DeclipHd"), find(dec, "BM_SoxVol0999")
    if ours and sox:
        row("declip 10 min vs sox vol (one pass)", ms(ours), ms(sox), ms(ours) / ms(sox), "-", None,
            quality=f"{ours.get('repairs', 0):.0f} repairs | none")
        notes.append("declip: no peer declips; sox makes one volume pass over the same file where ours adjusts "
                     "the level first (three passes), so the ratio is not like for like.")

    rs = run_bench(build, "bench_resample", "BM_(ResampleSinc|Soxr|LibsamplerateBest|SoxRateVeryHigh)", env, out_dir)

    def thdn(r):
        return f"THD+N {r.get('thdn_1k_db', float('nan')):.0f}/{r.get('thdn_10k_db', float('nan')):.0f} dB"
    peers = (("libsamplerate best", find(rs, "BM_LibsamplerateBest")), ("sox rate -v", find(rs, "BM_SoxRateVeryHigh")))
    for taps in (24, 64):
        ours = find(rs, f"BM_ResampleSinc/{taps}")
        for name, peer in peers:
            if ours and peer:
                # sox as a program: its rate alone, its reading and writing
                # taken off (libsamplerate works in memory, as ours does).
                theirs = ms(peer, "effect_ms") if "effect_ms" in peer else ms(peer)
                alone = " (effect alone)" if "effect_ms" in peer else ""
                row(f"resample sinc {taps} taps, 1 min, vs {name}{alone}", ms(ours), theirs, ms(ours) / theirs, "-",
                    None, quality=f"{thdn(ours)} | {thdn(peer)}",
                    spread=f"sox effect +- {ms(peer, 'effect_spread_ms') / 2:.0f} ms" if alone else "")
    if find(rs, "BM_ResampleSinc/"):
        notes.append("resampling: THD+N of a -6 dBFS 16-bit tone at 1 kHz / 10 kHz taken to 48 kHz; our sinc "
                     "filters are weaker by design (about -55 dB of stop band against sox's -90) and kept so; "
                     "libsamplerate works in memory as ours does, sox rate -v as a program on a wave file, of which "
                     "the row takes the rate alone: each round runs `sox -D in out` and `sox -D in out rate -v "
                     "48000`, the row the median of their differences.")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "bench"))
    ap.add_argument("--no-build", action="store_true")
    ap.add_argument("--quick", action="store_true", help="leave out the 3-hour imports")
    ap.add_argument("-j", default="3")
    ap.add_argument("--rounds", type=int, default=3,
                    help="rounds of the noisy rows (imports, page cache, FFT), shown with their spread")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    if not args.no_build:
        subprocess.run([os.path.join(ROOT, "scripts", "deps.sh")], check=True)
        subprocess.run(["cmake", "-S", ROOT, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                        "-DTESS_TESTS=OFF", "-DTESS_GUI=ON"], check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", build, "-j", args.j, "--target"] + TARGETS, check=True,
                        stdout=subprocess.DEVNULL)
    out_dir = os.path.join(build, "peers_table")
    shutil.rmtree(out_dir, ignore_errors=True)
    os.makedirs(out_dir)
    work = tempfile.mkdtemp(prefix="peers-", dir=build)
    env = dict(os.environ, TESS_BENCH_DIR=work, TMPDIR=work, QT_QPA_PLATFORM="offscreen")
    began = time.time()
    table = []  # (what, ours, peer, ratio, goal, met, unit, quality)
    imports = []  # (what, bench row): the imports' times split up below the table
    notes = []  # said below the table: where a row's work is not the peer's

    def row(what, ours, peer, ratio, goal, met, unit="ms", quality="", spread=""):
        table.append((what, ours, peer, ratio, goal, met, unit, quality, spread))

    try:
        sizes = "(600|3600)" if args.quick else "(600|3600|10800)"
        imp = run_bench(build, "bench_import",
                        f"BM_Import(HdColdVsCp|HdMonoColdVsCp|HdMonoColdVsCpAndRead|HdColdVsDdTwoFiles|RamColdVsSox)/{sizes}/", env, out_dir,
                        (f"--benchmark_repetitions={args.rounds}",))
        # Each HD import beside its peer: the benchmark, what the table and
        # the process times call it, and the most it may take over the peer.
        hd_imports = (("BM_ImportHdColdVsCp", "HD import {} vs cp", "HD import {}", 1.5),
                      ("BM_ImportHdColdVsDdTwoFiles", "HD import {} vs its bound (dd x2)", "HD import {} (bound)", 1.2),
                      ("BM_ImportHdMonoColdVsCp", "HD import mono {} vs cp", "HD import mono {}", 1.5),
                      ("BM_ImportHdMonoColdVsCpAndRead", "HD import mono {} vs its bound (cp + read)",
                       "HD import mono {} (bound)", 1.2))
        for label, seconds in (("10 min", 600), ("1 h", 3600), ("3 h", 10800)):
            for bench, what, process, most in hd_imports:
                r = find(imp, f"{bench}/{seconds}/")
                if r:
                    a, b, ratio, sp = paired(r, r, "ours_ms", "peer_ms")
                    row(what.format(label), a, b, ratio, f"<= {most}x", ratio <= most, spread=sp)
                    imports.append((process.format(label), r))
        if find(imp, "BM_ImportHdColdVsDdTwoFiles/"):
            notes.append("HD import of stereo splits it into two channel files, which no kernel copy does: its "
                         "bound is dd of the same data into two files (1 MiB blocks, the two dd one after the "
                         "other), the system's part of the work without the split or the overview; ours reads, "
                         "splits and computes the overview on one thread while a second writes the files. A mono "
                         "wave's data is written from the chunks read for the overview by a second thread while "
                         "the first reads on; its bound is cp beside one dd of the file into "
                         "/dev/null, the copy and the overview's read without the overview (cp alone draws no wave). "
                         "Both sides start cold; ours pays a larger program's start-up.")
        hour, three = find(imp, "BM_ImportHdColdVsCp/3600/"), find(imp, "BM_ImportHdColdVsCp/10800/")
        if hour and three:
            growth = three["ours_ms"] / (3 * hour["ours_ms"])
            row("HD import: 3 h per hour against 1 h", three["ours_ms"] / 3, hour["ours_ms"], growth,
                "linear (<= 1.1x)", growth <= 1.1)
        for label, seconds in (("10 min", 600), ("1 h", 3600), ("3 h", 10800)):
            r = find(imp, f"BM_ImportRamColdVsSox/{seconds}/")
            if r:
                b, a, faster, sp = paired(r, r, "peer_ms", "ours_ms")
                row(f"RAM import {label} vs sox -n", a, b, faster, "sox/ours >= 1.3", faster >= 1.3, spread=sp)
                imports.append((f"RAM import {label}", r))

        rounds = (f"--benchmark_repetitions={args.rounds}",)
        store = run_bench(build, "bench_store_scale", "BM_HdTrackWriteThenRead(Growing)?/(2048|8192)/", env,
                          out_dir, rounds)
        for pages in (2048, 8192):
            growing = find(store, f"BM_HdTrackWriteThenReadGrowing/{pages}/")
            grown = find(store, f"BM_HdTrackWriteThenRead/{pages}/")
            if growing and grown:
                a, b, ratio, sp = paired(growing, grown)
                row(f"page cache {pages} pages growing vs grown", a, b, ratio, "<= 1.1x", ratio <= 1.1, spread=sp)

        # The cache's cost per pass flat with its size: one run, every size
        # against the smallest, the rounds paired in their order.
        flat = run_bench(build, "bench_store_scale", "BM_HdTrack(WriteThenRead|TrafficFloor)/", env, out_dir, rounds)
        small = find(flat, "BM_HdTrackWriteThenRead/15/")
        for pages in (2048, 8192):
            r = find(flat, f"BM_HdTrackWriteThenRead/{pages}/")
            if small and r:
                a, b, ratio, sp = paired(r, small)
                row(f"page cache steady state, {pages} vs 15 pages", a, b, ratio, "<= 1.05x", ratio <= 1.05,
                    spread=sp)
        # Its floor: the same file traffic through rings of as many buffers,
        # no cache at all (a pass in file order meets every page cold).
        ring_small, ring = find(flat, "BM_HdTrackTrafficFloor/15/"), find(flat, "BM_HdTrackTrafficFloor/2048/")
        if ring_small and ring:
            a, b, ratio, sp = paired(ring, ring_small)
            row("page cache floor: same file traffic, 2048 vs 15 buffers", a, b, ratio, "-", None, spread=sp)
            notes.append("page cache steady state: a pass in file order through a cache that keeps the pages used "
                         "last meets each page's memory after all the others, cold; the floor row is that traffic "
                         "alone through a ring of as many buffers, the least the cache's ratio can be.")

        # The FFT kernel on the measured plans of a later run beside FFTW's
        # own measured plans (FFTW_MEASURE without a time limit, three made
        # afresh each round), every length from 1024 to the longest the
        # program transforms, forward and inverse (us per transform). The two
        # take turns of a few milliseconds in one process, so that the
        # machine's slower spells fall on both; a round's ratio is ours
        # against the median of FFTW's three plans.
        lengths = tuple(1 << k for k in range(10, 22))
        turns = run_bench(build, "bench_fft_kernel",
                          "BM_InTurnsWithFFTW(Forward|Inverse)/(" + "|".join(map(str, lengths)) + ")/", env, out_dir,
                          (f"--benchmark_repetitions={args.rounds}",))
        for n in lengths:
            for name, label in (("Forward", "forward"), ("Inverse", "inverse")):
                r = find(turns, f"BM_InTurnsWithFFTW{name}/{n}/")
                if r:
                    a, b, ratio, sp = paired(r, r, "ours_us", "fftw_us")
                    plans = rounds_of(r, "fftw_fastest_us") + rounds_of(r, "fftw_slowest_us")
                    carried = rounds_of(r, "carried_ratio")
                    row(f"real FFT {n} {label} vs FFTW's own plan", a, b, ratio, "<= 1.05x", ratio <= 1.05, "us",
                        spread=f"{sp}; FFTW's plans {min(plans):.3g}-{max(plans):.3g} us; FFTW's own plan from "
                               f"its wisdom file {median(carried):.2f}x ({spread(carried) or 'one round'}), "
                               f"ours against it {median(rounds_of(r, 'ratio_carried')):.2f}x")
        est = run_bench(build, "bench_fft_kernel", "BM_(RealFFT|FFTWr2c)/8192$", env, out_dir,
                        (f"--benchmark_repetitions={args.rounds}", "--benchmark_enable_random_interleaving=true"))
        ours, r = find(est, "BM_RealFFT/8192"), find(est, "BM_FFTWr2c/8192")
        if ours and r:
            a, b, ratio, sp = paired(ours, r)
            row("real FFT 8192 forward vs FFTW's estimated plan", a * 1e3, b * 1e3, ratio, "-", None, "us", spread=sp)
        notes.append("real FFT: ours on the wisdom an earlier run left (a forked run that measured under the time "
                     "limit and again without it in the background), FFTW on plans it measured itself in the same "
                     "process without our wisdom or a time limit, three each round; the two take turns of 3 ms, "
                     "40 rounds, each by its median turn. Beside them FFTW's plan from the wisdom file FFTW alone "
                     "wrote in another process (every length, FFTW_MEASURE, no time limit): a plan carried over "
                     "as ours is, against the same fresh plans.")
        filt = run_bench(build, "bench_fft_filter", "TenMinutes", env, out_dir)
        ours, sox = find(filt, "BM_FilterTenMinutesStereoHd"), find(filt, "BM_SoxSincTenMinutesStereo")
        if ours and sox:
            ratio = ms(ours) / ms(sox)
            row("FFT filter 10 min stereo vs sox sinc -n 2047 (both cold, file to file)", ms(ours), ms(sox), ratio, "<= 1.0x", ratio <= 1.0)
        tempo = run_bench(build, "bench_resample", "BM_(PhaseVocoder|SoxTempo|Splice|SoxStretch)", env, out_dir)
        sox = find(tempo, "BM_SoxTempo")
        # Quality 5 (FFTs of 4096 points) runs on two cores, quality 3 on one;
        # quality 5 is also shown held to one core. sox's effect alone: each
        # round runs `sox -D in out remix 1` and the same with the effect.
        for what, name, peer, peer_name in (
                ("time stretch (quality 3)", "BM_PhaseVocoder/3/", sox, "sox tempo"),
                ("time stretch (quality 5, on two cores)", "BM_PhaseVocoder/5/", sox, "sox tempo"),
                ("time stretch (quality 5, on one core)", "BM_PhaseVocoderOneThread/5/", sox, "sox tempo"),
                ("splice stretch x1.25", "BM_Splice", find(tempo, "BM_SoxStretch"), "sox stretch 1.25")):
            r = find(tempo, name)
            if r and peer:
                alone = ms(peer, "effect_ms")
                ratio = ms(r) / alone
                row(f"{what} vs {peer_name} (effect alone)", ms(r), alone, ratio, "<= 1.0x", ratio <= 1.0,
                    spread=f"sox effect +- {ms(peer, 'effect_spread_ms') / 2:.0f} ms")
        notes.append("time stretch: with FFTs of 2048 points or more the program shares the analysis of a long "
                     "pass's frames with a second core (the same output to the bit); sox tempo is a time-domain "
                     "overlap-add (WSOLA) on one core, far less work per sample than a phase vocoder.")

        vip = run_bench(build, "bench_projfiles", "BM_LoadBigVipFreshProcess/100000/0", env, out_dir)
        r = find(vip, "BM_LoadBigVipFreshProcess/100000/0")
        if r:
            row("VIP load 100k objects, fresh process, as File > Open", ms(r), None, None, "< 100 ms", ms(r) < 100)

        save = run_bench(build, "bench_projfiles", "BM_SaveBigVip", env, out_dir,
                         ("--benchmark_repetitions=9", "--benchmark_report_aggregates_only=true"))
        for objects, goal in ((10000, 7.3), (100000, 66.8)):
            r = save.get(f"BM_SaveBigVip/{objects}_median")
            if r and not r.get("error_occurred"):
                cpu = r["cpu_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[r.get("time_unit", "ns")]
                row(f"VIP save {objects // 1000}k objects (median of 9)", ms(r), None, None, f"<= {goal} ms",
                    ms(r) <= goal, quality=f"processor {cpu:.1f} ms")
        if save:
            notes.append("VIP save: one write of the whole file, one fsync before the rename and one of the "
                         "folder after it; the wall time beyond the processor's is the disk's.")

        draw = run_bench(build, "bench_vip_views", "BM_DrawSixteenVipTracksOfObjects", env, out_dir)
        for objects in (2000, 8000):
            r = find(draw, f"BM_DrawSixteenVipTracksOfObjects/{objects}")
            if r:
                row(f"drawing 16 x {objects:,} objects", ms(r), None, None, "< 16 ms", ms(r) < 16)

        cd = run_bench(build, "bench_cd_write", "BM_(WritePass10Minutes|ExtractWholeImage|CdParanoiaOfThatImage)",
                       env, out_dir)
        ours, peer = find(cd, "BM_ExtractWholeImage"), find(cd, "BM_CdParanoiaOfThatImage")
        if ours and peer:
            ratio = ms(ours) / ms(peer)
            row("CD extraction 10 min vs cd-paranoia (ours in process, peer whole process)", ms(ours), ms(peer),
                ratio, "<= 1.0x", ratio <= 1.0)
            notes.append("CD extraction: the image drive's disc of ten tracks, every sector unlike the others, read "
                         "whole into one wave file by ours and into one raw file by cd-paranoia; both copies are "
                         "checked against the source (a row is left out when either is not exact).")

        render = run_bench(build, "bench_vip", "BM_RenderVipBufferAt", env, out_dir)
        base = find(render, "BM_RenderVipBufferAt/60/", "min")
        for seconds, label in ((900, "900 s"), (3600, "1 h")):
            r = find(render, f"BM_RenderVipBufferAt/{seconds}/", "min")
            if base and r:
                ratio = ms(r) / ms(base)
                row(f"render, one buffer at {label} vs at 60 s", ms(r), ms(base), ratio, "<= 1.1x", ratio <= 1.1)

        wave = run_bench(build, "bench_vip_wave", "BM_(RenderProjektToWaveFile|SoxMix)", env, out_dir)
        short = find(wave, "BM_RenderProjektToWaveFile/60/", "min")
        long = find(wave, "BM_RenderProjektToWaveFile/600/", "min")
        sox = find(wave, "BM_SoxMix/", "min")
        if short and long:
            a, b = short["rss_growth_MB"], long["rss_growth_MB"]
            row("offline render memory growth 60 s / 600 s", b, a, None, "flat (+-10 %)", b <= a * 1.1 + 1, "MB")
        if long and sox:
            faster = ms(sox) / ms(long)
            row("8-track VIP to WAV, 10 min, vs sox -D -m", ms(long), ms(sox), faster, "sox/ours >= 1.2",
                faster >= 1.2)

        rec = run_bench(build, "bench_record", "BM_TwoGigabytesHdDirectVsDd", env, out_dir)
        r = find(rec, "BM_TwoGigabytesHdDirectVsDd")
        if r:
            row("recording 2 GB straight to the file vs dd", r["ours_ms"], r["dd_ms"], r["ours/dd"], "<= 1.3x",
                r["ours/dd"] <= 1.3)
            row("recording 2 GB through the page cache vs dd", r["cached_ms"], r["dd_ms"], r["cached/dd"],
                "<= 1.3x", r["cached/dd"] <= 1.3)

        for program, bench, what, peer, command in (
                ("bench_mpeg", "BM_ImportMpegBesideMpg123", "MPEG import", "mpg123", "mpg123 -w"),
                ("bench_avi", "BM_CopyAviWithAudioBesideFfmpeg", "AVI copy", "ffmpeg", "ffmpeg -c copy")):
            rows = run_bench(build, program, bench, env, out_dir)
            for cold, label in ((1, "cold"), (0, "warm")):
                r = find(rows, f"{bench}/cold:{cold}")
                if r:
                    ratio = r[f"ours/{peer}"]
                    row(f"{what} {label} vs {command}", r["ours_ms"], r[f"{peer}_ms"], ratio, "<= 1.1x",
                        ratio <= 1.1)

        effects(build, env, out_dir, row, notes)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    def fmt(v, unit):
        return "-" if v is None else f"{v:,.1f} {unit}"

    print(f"\n{'benchmark':<58} {'ours':>13} {'peer':>13} {'ratio':>7}  {'goal':<16} met  spread of the ratio; "
          "quality (ours | peer)")
    for what, ours, peer, ratio, goal, met, unit, quality, sp in table:
        print(f"{what:<58} {fmt(ours, unit):>13} {fmt(peer, unit):>13} "
              f"{'-' if ratio is None else f'{ratio:.2f}':>7}  {goal:<16} {'-' if met is None else 'yes' if met else 'NO':<4} "
              f"{'; '.join(x for x in (sp, quality) if x)}")
    for note in notes:
        print(f"  * {note}")
    if imports:
        # A fresh process's time swings with the memory the system hands it:
        # the kernel's (system) time shows it, each side's best run is where
        # both met the same conditions.
        print(f"\n{'whole processes, medians (ms)':<30} {'ours user':>10} {'sys':>7} {'peer user':>10} {'sys':>7}"
              f"   {'best: ours':>10} {'peer':>7} {'ratio':>6}")
        for what, r in imports:
            best = r["ours_best_ms"] / r["peer_best_ms"]
            print(f"{what:<30} {r['ours_user_ms']:>10.0f} {r['ours_sys_ms']:>7.0f} {r['peer_user_ms']:>10.0f} "
                  f"{r['peer_sys_ms']:>7.0f}   {r['ours_best_ms']:>10.0f} {r['peer_best_ms']:>7.0f} {best:>6.2f}")
    load = os.getloadavg()
    print(f"\n{time.time() - began:.0f} s; load average at the end {load[0]:.1f} / {load[1]:.1f} / {load[2]:.1f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
