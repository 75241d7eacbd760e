#!/usr/bin/env python3
"""The tiled tracer over MPI ranks, measured: ranks_bench at 1, 2 and 4 ranks on this machine and
on two hosts that are network namespaces (as root), every run pinned with taskset to the same
cores, the configurations interleaved and each run three times (the median shown); between ranks
TCP (Open MPI's tcp transport), and on one machine shared memory too.

  bench/ranks.py BUILD_DIR [--cores 8-11] [--samples 64]

Prints each configuration's throughput in samples a second; against one rank on one core (its
speed-up, and that over the ideal, the core count), against one rank with the same cores (threads
instead of ranks), and the reduction of the ranks' sums to rank 0 against one pass of tracing.
"""
import argparse
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "mpi"))
import ranks_test  # noqa: E402  (the namespace hosts and mpirun's environment)


def cores(text):
    first, _, last = text.partition("-")
    return list(range(int(first), int(last or first) + 1))


def measure(program, ranks, threads, cpus, samples, extra=(), prefix=(), transport="tcp,self"):
    # taskset outside `ip netns exec` and mpirun: every rank, on every namespace host (launched
    # by the agent, a child of mpirun), on the same cores.
    command = ["taskset", "-c", ",".join(map(str, cpus))] + list(prefix) + [
        "mpirun", "--bind-to", "none", "--mca", "btl", transport, "-np", str(ranks)] + list(
            extra) + [program, "--threads", str(threads), "--samples", str(samples)]
    done = subprocess.run(command, env=ranks_test.environment(), capture_output=True, text=True,
                          timeout=300, stdin=subprocess.DEVNULL)
    if done.returncode != 0:
        raise SystemExit(f"{' '.join(command)} failed: {done.stderr[-2000:]}")
    return {k: float(v) for k, v in (line.split() for line in done.stdout.splitlines())}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--cores", default="8-11")
    parser.add_argument("--samples", type=int, default=64)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    program = str(pathlib.Path(args.build) / "bench" / "ranks_bench")
    cpus = cores(args.cores)
    n = len(cpus)
    configs = [("1 rank x 1 thread, 1 core", 1, 1, cpus[:1], None),
               (f"1 rank x {n} threads", 1, n, cpus, None)]
    for ranks in (2, 4):
        if ranks <= n:
            configs.append((f"{ranks} ranks x {n // ranks} threads", ranks, n // ranks, cpus, None))
    # Open MPI's own choice between ranks of one machine: shared memory.
    configs.append((f"{n} ranks x 1 thread, shared memory", n, 1, cpus, "vader,self"))
    hosts = None
    folder = tempfile.TemporaryDirectory(prefix="drawing-mpi-bench-")
    if os.geteuid() == 0:
        hosts = ranks_test.Hosts(2, pathlib.Path(folder.name))
        os.environ["DRAWING_NETNS_HOSTS"] = str(hosts.map)
        agent = str(pathlib.Path(ranks_test.__file__).with_name("netns-agent.sh"))
        for ranks in (2, 4):
            if ranks <= n:
                per = ranks // 2
                configs.append((f"{ranks} ranks x {n // ranks} threads on 2 hosts", ranks,
                                n // ranks, cpus, (hosts.mpirun_options(agent, (per, per)),
                                                   hosts.on_first())))
    results = {name: [] for name, *_ in configs}
    try:
        for _ in range(args.runs):
            for name, ranks, threads, use, how in configs:
                extra, prefix = how if isinstance(how, tuple) else ((), ())
                transport = how if isinstance(how, str) else "tcp,self"
                results[name].append(measure(program, ranks, threads, use, args.samples, extra,
                                             prefix, transport))
    finally:
        if hosts:
            hosts.remove()
        folder.cleanup()

    def med(name, key):
        return statistics.median(r[key] for r in results[name])

    alone = med(configs[0][0], "samples_per_second")
    threaded = med(configs[1][0], "samples_per_second")
    print(f"ranks_bench, the tiles example's scene at {args.samples} samples a pixel, "
          f"pinned to cores {args.cores} (taskset); median of {args.runs} runs, each the best of 3")
    print(f"{'configuration':40} {'samples/s':>12} {'speed-up':>9} {'of ideal':>9} "
          f"{'vs threads':>10} {'reduce/pass':>12}")
    for name, ranks, threads, use, _ in configs:
        rate = med(name, "samples_per_second")
        cores_used = ranks * threads
        speedup = rate / alone
        ratio = med(name, "reduce_seconds") / med(name, "pass_seconds")
        print(f"{name:40} {rate:12.0f} {speedup:9.2f} {speedup / cores_used:9.2f} "
              f"{rate / threaded if cores_used == n else float('nan'):10.2f} {ratio:12.3f}")


if __name__ == "__main__":
    main()
