#!/usr/bin/env python3
"""Ours beside the peers in one table: every goal the speed work set, each
row with our figure, the peer's, their ratio and the goal, from one run of
the benchmark programs (release build, interleaved pairs where a peer runs).

  bench/peers_table.py [--build DIR] [--no-build] [--quick] [-j N]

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
TARGETS = ["bench_import", "import_child", "bench_record", "bench_projfiles", "vipload_child",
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
    return {r["name"]: r for r in rows}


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
        row("compressor 10 min vs sox compand, same curve", ms(ours), ms(sox), ms(ours) / ms(sox), "-", None)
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
            row(f"{name} 10 min vs sox noisered", ms(ours), ms(sox), ms(ours) / ms(sox), "-", None,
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
                row(f"resample sinc {taps} taps, 1 min, vs {name}", ms(ours), ms(peer), ms(ours) / ms(peer), "-",
                    None, quality=f"{thdn(ours)} | {thdn(peer)}")
    if find(rs, "BM_ResampleSinc/"):
        notes.append("resampling: THD+N of a -6 dBFS 16-bit tone at 1 kHz / 10 kHz taken to 48 kHz; our sinc "
                     "filters are weaker by design (about -55 dB of stop band against sox's -90) and kept so; "
                     "libsamplerate works in memory as ours does, sox rate -v as a program on a wave file.")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "bench"))
    ap.add_argument("--no-build", action="store_true")
    ap.add_argument("--quick", action="store_true", help="leave out the 3-hour imports")
    ap.add_argument("-j", default="3")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    if not args.no_build:
        subprocess.run([os.path.join(ROOT, "scripts", "deps.sh")], check=True)
        subprocess.run(["cmake", "-S", ROOT, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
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

    def row(what, ours, peer, ratio, goal, met, unit="ms", quality=""):
        table.append((what, ours, peer, ratio, goal, met, unit, quality))

    try:
        sizes = "(600|3600)" if args.quick else "(600|3600|10800)"
        imp = run_bench(build, "bench_import",
                        f"BM_Import(HdColdVsCp|HdMonoColdVsCp|HdMonoColdVsCpAndRead|HdColdVsDdTwoFiles|RamColdVsSox)/{sizes}/", env, out_dir)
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
                    ratio = r["ours_ms"] / r["peer_ms"]
                    row(what.format(label), r["ours_ms"], r["peer_ms"], ratio, f"<= {most}x", ratio <= most)
                    imports.append((process.format(label), r))
        if find(imp, "BM_ImportHdColdVsDdTwoFiles/"):
            notes.append("HD import of stereo splits it into two channel files, which no kernel copy does: its "
                         "bound is dd of the same data into two files (1 MiB blocks, the two dd one after the "
                         "other), the system's part of the work without the split or the overview; ours reads, "
                         "splits and computes the overview on one thread while a second writes the files. A mono "
                         "wave's data is copied by the kernel (copy_file_range), as cp copies, on a second thread "
                         "behind the one that reads it for the overview; its bound is cp beside one dd of the file into "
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
                faster = r["peer_ms"] / r["ours_ms"]
                row(f"RAM import {label} vs sox -n", r["ours_ms"], r["peer_ms"], faster, "sox/ours >= 1.3",
                    faster >= 1.3)
                imports.append((f"RAM import {label}", r))

        store = run_bench(build, "bench_store_scale", "BM_HdTrackWriteThenRead(Growing)?/(2048|8192)/", env,
                          out_dir)
        for pages in (2048, 8192):
            growing = find(store, f"BM_HdTrackWriteThenReadGrowing/{pages}/")
            grown = find(store, f"BM_HdTrackWriteThenRead/{pages}/")
            if growing and grown:
                ratio = ms(growing) / ms(grown)
                row(f"page cache {pages} pages growing vs grown", ms(growing), ms(grown), ratio, "<= 1.1x",
                    ratio <= 1.1)

        # The cache's cost per pass flat with its size: one run, every size
        # against the smallest.
        flat = run_bench(build, "bench_store_scale", "BM_HdTrackWriteThenRead/", env, out_dir)
        small = find(flat, "BM_HdTrackWriteThenRead/15/")
        for pages in (2048, 8192):
            r = find(flat, f"BM_HdTrackWriteThenRead/{pages}/")
            if small and r:
                ratio = ms(r) / ms(small)
                row(f"page cache steady state, {pages} vs 15 pages", ms(r), ms(small), ratio, "<= 1.05x",
                    ratio <= 1.05)

        # The FFT kernel on measured plans beside FFTW's measured and
        # estimated plans (us per forward transform).
        kern = run_bench(build, "bench_fft_kernel", "BM_(RealFFT|FFTWr2c|FFTWr2cMeasured)/(4096|8192)$", env,
                         out_dir)
        for n in (4096, 8192):
            ours = find(kern, f"BM_RealFFT/{n}")
            for peer, label in (("BM_FFTWr2cMeasured", "measured"), ("BM_FFTWr2c", "estimated")):
                r = find(kern, f"{peer}/{n}")
                if ours and r:
                    ratio = ms(ours) / ms(r)
                    row(f"real FFT {n} vs FFTW {label} plan", ms(ours) * 1e3, ms(r) * 1e3, ratio, "<= 1.05x",
                        ratio <= 1.05, "us")
        filt = run_bench(build, "bench_fft_filter", "TenMinutes", env, out_dir)
        ours, sox = find(filt, "BM_FilterTenMinutesStereoHd"), find(filt, "BM_SoxSincTenMinutesStereo")
        if ours and sox:
            ratio = ms(ours) / ms(sox)
            row("FFT filter 10 min stereo vs sox sinc -n 2047", ms(ours), ms(sox), ratio, "<= 1.0x", ratio <= 1.0)
        tempo = run_bench(build, "bench_resample", "BM_(PhaseVocoder|SoxTempo)", env, out_dir)
        sox = find(tempo, "BM_SoxTempo")
        # Quality 5 (FFTs of 4096 points) runs on two cores, quality 3 on one;
        # quality 5 is also shown held to one core.
        for what, name in (("quality 3", "BM_PhaseVocoder/3/"), ("quality 5, on two cores", "BM_PhaseVocoder/5/"),
                           ("quality 5, on one core", "BM_PhaseVocoderOneThread/5/")):
            r = find(tempo, name)
            if r and sox:
                ratio = ms(r) / ms(sox)
                row(f"time stretch ({what}) vs sox tempo", ms(r), ms(sox), ratio, "<= 1.0x", ratio <= 1.0)
        notes.append("time stretch: with FFTs of 2048 points or more the program analyses a long pass's frames on "
                     "a second core (the same output to the bit); sox tempo is a time-domain overlap-add (WSOLA) on "
                     "one core, far less work per sample than a phase vocoder.")

        vip = run_bench(build, "bench_projfiles", "BM_LoadBigVipFreshProcess/100000/0", env, out_dir)
        r = find(vip, "BM_LoadBigVipFreshProcess/100000/0")
        if r:
            row("VIP load 100k objects, fresh process", ms(r), None, None, "< 100 ms", ms(r) < 100)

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

        draw = run_bench(build, "bench_vip_views", "BM_DrawSixteenVipTracksOfTwoThousandObjects", env, out_dir)
        r = find(draw, "BM_DrawSixteenVipTracksOfTwoThousandObjects")
        if r:
            row("drawing 16 x 2,000 objects", ms(r), None, None, "< 16 ms", ms(r) < 16)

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

    print(f"\n{'benchmark':<46} {'ours':>13} {'peer':>13} {'ratio':>7}  {'goal':<16} met  quality (ours | peer)")
    for what, ours, peer, ratio, goal, met, unit, quality in table:
        print(f"{what:<46} {fmt(ours, unit):>13} {fmt(peer, unit):>13} "
              f"{'-' if ratio is None else f'{ratio:.2f}':>7}  {goal:<16} {'-' if met is None else 'yes' if met else 'NO':<4} {quality}")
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
