#!/usr/bin/env python3
"""The tiled tracer over MPI ranks against the real thing: Open MPI's mpirun over its TCP transport,
on one machine and on "hosts" that are network namespaces of this test's own.

  ranks_test.py CASE --ranks RANKS --tiles TILES [--merge MERGE] [--agent AGENT]

CASE is one of:
  tiles      1, 2 and 4 ranks on this machine (and no mpirun): the picture and the light are the
             tiles example's, byte for byte
  passes     2 and 4 ranks sharing the passes: the light within the rounding the cluster page
             states (each float within one unit in the last place), the picture the same
  hosts      2 and 3 hosts, each a network namespace on a bridge of its own, ranks launched
             through AGENT in place of ssh: the same pictures (needs root)
  failure    a rank whose render differs from rank 0's, and a checkpoint that cannot be written:
             the job ends with status 1 and the failing rank's message naming itself and the reason
  array      a job array's two tasks, each a job of 2 ranks tracing 8 passes of its own
             (--first-pass), their films added by the merge command: the 16 passes of one
             process, within the stated rounding, and its picture
  killed     a rank killed in the middle of a render with checkpoints: the job ends with mpirun's
             message naming it, the last checkpoint's film is whole (read by NumPy), and a render
             resumed from it ends with the uninterrupted film and picture, byte for byte

Each case prints one line a check and closes with "N passed, N failed"; it exits 77 (skipped) when
it needs root and is not root.
"""
import argparse
import math
import os
import pathlib
import shutil
import signal
import struct
import subprocess
import sys
import tempfile

TIMEOUT = 120
# Each check: (name, passed).
results = []


def check(name, passed, detail=""):
    results.append(passed)
    print(("ok   " if passed else "FAIL ") + name + ("" if passed or not detail else ": " + detail))
    sys.stdout.flush()


def environment():
    # HWLOC_COMPONENTS: Open MPI's hwloc would look for GPUs on X displays :0, :1, ... and the
    # short-lived X server of a test beside this one ends a rank when it goes (Xlib exits).
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", HWLOC_COMPONENTS="-gl")
    # mpirun refuses root unless told twice; only then.
    if os.geteuid() == 0:
        env.update(OMPI_ALLOW_RUN_AS_ROOT="1", OMPI_ALLOW_RUN_AS_ROOT_CONFIRM="1")
    # A user's own Open MPI settings would change what is tested.
    for name in list(env):
        if name.startswith("OMPI_MCA_"):
            del env[name]
    return env


def run(command, prefix=()):
    """Runs a command to its end: (status, stdout, stderr)."""
    done = subprocess.run(list(prefix) + list(command), env=environment(), capture_output=True,
                          text=True, timeout=TIMEOUT, stdin=subprocess.DEVNULL)
    return done.returncode, done.stdout, done.stderr


def mpirun(ranks, arguments, extra=(), prefix=()):
    # TCP between ranks, and the launcher's own connections, on the interfaces named.
    command = ["mpirun", "--mca", "btl", "tcp,self", "-np", str(ranks)] + list(extra)
    return run(command + arguments, prefix)


def read_pfm(path):
    """A PFM file's floats, row by row as stored."""
    data = pathlib.Path(path).read_bytes()
    header, rest = [], data
    while len(header) < 3:
        line, rest = rest.split(b"\n", 1)
        header.append(line)
    width, height = (int(v) for v in header[1].split())
    order = "<" if float(header[2]) < 0 else ">"
    return struct.unpack(f"{order}{width * height * 3}f", rest[:width * height * 12])


def films_close(want, got):
    """Two films of the same passes summed in other orders: counts and weights (whole numbers)
    equal, each weighted sum within (passes - 1) x 2^-52 of its own size, as the cluster page
    states. Read by NumPy."""
    import numpy
    a, b = numpy.load(want), numpy.load(got)
    if a.dtype != b.dtype or a.shape != b.shape:
        return False
    if (a["samples"] != b["samples"]).any() or (a["weight"] != b["weight"]).any():
        return False
    bound = (a["samples"].astype(numpy.float64) - 1).clip(0) * 2.0 ** -52
    return all((abs(a[c] - b[c]) <= bound * abs(a[c])).all() for c in ("red", "green", "blue"))


def float_ulp(value):
    """The spacing of floats at `value` (a float's last place)."""
    if value == 0:
        return 2.0 ** -149
    return 2.0 ** (math.frexp(value)[1] - 24)


class Reference:
    """The tiles example's picture and light, made once."""

    def __init__(self, args, folder):
        self.png, self.pfm = folder / "tiles.png", folder / "tiles.pfm"
        self.film = None
        for path in (self.png, self.pfm):
            status, out, err = run([args.tiles, "--frames", "1", "--save", str(path)])
            if status != 0:
                raise SystemExit(f"tiles example failed ({status}): {err}")

    def same(self, name, png, pfm, film):
        check(name + ": the picture", png.read_bytes() == self.png.read_bytes())
        check(name + ": the light", pfm.read_bytes() == self.pfm.read_bytes())
        if self.film is None:
            self.film = film  # the first render, one process's: every other's sums are its
        check(name + ": the film, every sum", film.read_bytes() == self.film.read_bytes())

    def close(self, name, png, pfm, film):
        want, got = read_pfm(self.pfm), read_pfm(pfm)
        far = [i for i, (a, b) in enumerate(zip(want, got)) if abs(a - b) > float_ulp(a)]
        check(name + ": the light within a float's last place", len(want) == len(got) and not far,
              f"{len(far)} values further, the first at {far[:1]}")
        check(name + ": the picture", png.read_bytes() == self.png.read_bytes())
        if self.film is not None:
            check(name + ": the film within the stated rounding", films_close(self.film, film),
                  "")


def render(args, folder, name, ranks, split="tiles", extra=(), prefix=()):
    """One job; its saved picture, light and film (the picture and the light a run each)."""
    outputs = []
    film = folder / f"{name}.npy"
    for suffix in ("png", "pfm"):
        path = folder / f"{name}.{suffix}"
        arguments = [args.ranks, "--threads", "2", "--split", split, "--frames", "1", "--save",
                     str(path), "--checkpoint", str(film), "--every", "1000"]
        if ranks == 0:
            status, out, err = run(arguments)
        else:
            status, out, err = mpirun(ranks, arguments, extra, prefix)
        said = f"checkpoint: 80/80 tiles in {film}\nsaved {path}\n"
        check(f"{name}: status 0, the film and the picture saved once",
              status == 0 and out == said, f"status {status}, out {out!r}, err {err[-2000:]!r}")
        outputs.append(path)
    return outputs + [film]


def case_tiles(args, folder):
    reference = Reference(args, folder)
    for ranks in (0, 1, 2, 4):
        name = "no mpirun" if ranks == 0 else f"{ranks} ranks"
        reference.same(name, *render(args, folder, name.replace(" ", "-"), ranks))
    # No rank but rank 0 writes: the folder holds exactly the files saved.
    names = sorted(p.name for p in folder.iterdir())
    check("only rank 0 wrote", names == sorted(
        ["tiles.png", "tiles.pfm"] + [f"{n}.{s}" for n in ("no-mpirun", "1-ranks", "2-ranks",
                                                            "4-ranks") for s in ("png", "pfm", "npy")]),
        str(names))


def case_passes(args, folder):
    reference = Reference(args, folder)
    reference.same("no mpirun", *render(args, folder, "tiles-alone", 0))
    for ranks in (2, 4):
        reference.close(f"{ranks} ranks by passes",
                        *render(args, folder, f"passes-{ranks}", ranks, "passes"))


class Hosts:
    """Network namespaces of this run's own, each a host with an address on one bridge, which is
    in a namespace of its own too: nothing here has a route anywhere else."""

    def __init__(self, count, folder):
        self.tag = f"drw{os.getpid()}"
        self.switch = f"{self.tag}s"
        self.names = [f"{self.tag}h{i}" for i in range(1, count + 1)]
        self.addresses = [f"10.231.7.{i}" for i in range(1, count + 1)]
        self.subnet = "10.231.7.0/24"
        self.map = folder / f"hosts-{count}"
        self.map.write_text("".join(f"{a} {n}\n" for a, n in zip(self.addresses, self.names)))
        self.made = []
        try:
            self.ip("netns", "add", self.switch)
            self.made.append(self.switch)
            self.ip("-n", self.switch, "link", "add", "br0", "type", "bridge")
            self.ip("-n", self.switch, "link", "set", "br0", "up")
            for i, (name, address) in enumerate(zip(self.names, self.addresses), 1):
                self.ip("netns", "add", name)
                self.made.append(name)
                self.ip("-n", self.switch, "link", "add", f"port{i}", "type", "veth", "peer", "name",
                        "eth0", "netns", name)
                self.ip("-n", self.switch, "link", "set", f"port{i}", "master", "br0", "up")
                self.ip("-n", name, "addr", "add", f"{address}/24", "dev", "eth0")
                self.ip("-n", name, "link", "set", "eth0", "up")
                self.ip("-n", name, "link", "set", "lo", "up")
        except BaseException:
            self.remove()
            raise

    @staticmethod
    def ip(*arguments):
        subprocess.run(["ip"] + list(arguments), check=True, timeout=30)

    def remove(self):
        for name in reversed(self.made):
            subprocess.run(["ip", "netns", "del", name], timeout=30)
        self.made = []

    def mpirun_options(self, agent, slots):
        hostfile = self.map.with_suffix(".hostfile")
        hostfile.write_text("".join(f"{a} slots={s}\n" for a, s in zip(self.addresses, slots)))
        return ["--hostfile", str(hostfile), "--mca", "plm_rsh_agent", agent,
                "--mca", "btl_tcp_if_include", self.subnet, "--mca", "oob_tcp_if_include",
                self.subnet, "-x", "SDL_VIDEODRIVER", "-x", "HWLOC_COMPONENTS"]

    def on_first(self):
        return ["ip", "netns", "exec", self.names[0]]


def case_hosts(args, folder):
    if os.geteuid() != 0:
        print("skipped: network namespaces need root")
        sys.exit(77)
    reference = Reference(args, folder)
    reference.same("no mpirun", *render(args, folder, "alone", 0))
    for count, slots in ((2, (2, 2)), (3, (1, 1, 1))):
        hosts = Hosts(count, folder)
        try:
            # The agent finds a host's namespace in the map mpirun passes it.
            os.environ["DRAWING_NETNS_HOSTS"] = str(hosts.map)
            options = hosts.mpirun_options(args.agent, slots)
            ranks = sum(slots)
            name = f"{count}-hosts"
            reference.same(f"{ranks} ranks on {count} hosts",
                           *render(args, folder, name, ranks, "tiles", options, hosts.on_first()))
            reference.close(f"{ranks} ranks on {count} hosts by passes",
                            *render(args, folder, name + "-passes", ranks, "passes", options,
                                    hosts.on_first()))
        finally:
            hosts.remove()
        left = subprocess.run(["ip", "netns", "list"], capture_output=True, text=True).stdout
        check(f"{count} hosts' namespaces removed", hosts.tag not in left, left)


def failures(err):
    """The ranks' own failure lines (Open MPI's transport may add lines of its own)."""
    return [l for l in err.splitlines() if l.startswith("rank ") and " failed: " in l]


def case_failure(args, folder):
    path = folder / "never.png"

    def beside_rank_0(*rank_1):
        """A job of rank 0 as given and rank 1 with other arguments: (status, rank 1's failure
        line or None, stderr)."""
        status, _, err = run(["mpirun", "--mca", "btl", "tcp,self", "-np", "1", args.ranks,
                              "--frames", "1", "--save", str(path), ":", "-np", "1", args.ranks,
                              *rank_1])
        line = failures(err)
        said = line[0] if len(line) == 1 and line[0].startswith("rank 1 of 2 on ") else None
        return status, said, err

    rank_0 = "rank 0's 320 x 240 pixels in 80 tiles, passes from 0, 16 of them, by tiles"
    # Rank 1 is given another sample count: its render is not rank 0's.
    status, said, err = beside_rank_0("--samples", "8")
    want = ("failed: its render is 320 x 240 pixels in 80 tiles, passes from 0, 8 of them, by "
            "tiles, " + rank_0)
    check("the job ends with a failing status", status != 0, f"status {status}")
    check("the failing rank says which and why", said is not None and said.endswith(want),
          err[-2000:])
    check("nothing saved", not path.exists())
    # Rank 1 shares by passes, rank 0 by tiles: each would wait for the other for ever.
    status, said, err = beside_rank_0("--split", "passes")
    want = ("failed: its render is 320 x 240 pixels in 80 tiles, passes from 0, 16 of them, by "
            "passes, " + rank_0)
    check("a rank sharing by passes beside ranks by tiles says so",
          status != 0 and said is not None and said.endswith(want), err[-2000:])
    # Rank 0 cannot write its checkpoint: it says so, and the job ends.
    status, out, err = mpirun(2, [args.ranks, "--threads", "1", "--checkpoint",
                                  str(folder / "none" / "film.npy"), "--frames", "1", "--save",
                                  str(path)])
    line = failures(err)
    check("a checkpoint that cannot be written ends the job, rank 0 saying why",
          status != 0 and len(line) == 1 and line[0].startswith("rank 0 of 2 on ") and
          f"failed: could not save the checkpoint {folder / 'none' / 'film.npy'}: " in line[0],
          f"status {status}, {err[-2000:]}")
    check("still nothing saved", not path.exists())


def descends_from(pid, ancestor):
    while pid > 1:
        if pid == ancestor:
            return True
        try:
            pid = int(pathlib.Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[1])
        except (OSError, ValueError, IndexError):
            return False
    return False


def rank_process(mpirun_pid, program, rank):
    """The pid of the job's rank `rank` (Open MPI tells each its rank in its environment)."""
    for entry in pathlib.Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            environ = (entry / "environ").read_bytes().split(b"\0")
            exe = os.readlink(entry / "exe")
        except OSError:
            continue
        if (exe == os.path.realpath(program) and f"OMPI_COMM_WORLD_RANK={rank}".encode() in environ
                and descends_from(int(entry.name), mpirun_pid)):
            return int(entry.name)
    return None


def tiles_whole_in(film, samples):
    """(tiles whole, tiles empty, tiles neither) in a film, read by NumPy."""
    import numpy
    light = numpy.load(film)
    counts = light["samples"]
    whole = empty = neither = 0
    for top in range(0, counts.shape[0], 32):
        for left in range(0, counts.shape[1], 32):
            tile = counts[top:top + 32, left:left + 32]
            if (tile == samples).all():
                whole += 1
            elif (tile == 0).all():
                empty += 1
            else:
                neither += 1
    return whole, empty, neither


def case_array(args, folder):
    reference = Reference(args, folder)
    reference.same("no mpirun", *render(args, folder, "alone", 0))
    films = []
    for task, split in enumerate(("tiles", "passes")):
        film = folder / f"task-{task}.npy"
        status, out, err = mpirun(2, [args.ranks, "--threads", "1", "--split", split,
                                      "--first-pass", str(8 * task), "--samples", "8",
                                      "--checkpoint", str(film), "--frames", "1", "--save",
                                      str(folder / f"task-{task}.png")])
        check(f"task {task} ({split})", status == 0, err[-2000:])
        films.append(str(film))
    merged, picture = folder / "merged.npy", folder / "merged.png"
    status, out, err = run([args.merge] + films + ["--film", str(merged), "--out", str(picture)])
    check("merged", status == 0 and out == "merged 2 films of 320 x 240\n", out + err)
    check("the tasks' films merged are the 16 passes", films_close(reference.film, merged))
    check("and their picture", picture.read_bytes() == reference.png.read_bytes())


def case_killed(args, folder):
    samples = "64"
    common = ["--samples", samples, "--frames", "1"]
    reference, picture = folder / "uninterrupted.npy", folder / "uninterrupted.png"
    status, out, err = run([args.ranks, "--threads", "2", "--checkpoint", str(reference),
                            "--every", "1000", "--save", str(picture)] + common)
    check("the uninterrupted render", status == 0, err)
    film, never = folder / "checkpoint.npy", folder / "never.png"
    job = subprocess.Popen(
        ["mpirun", "--mca", "btl", "tcp,self", "-np", "3", args.ranks, "--threads", "1",
         "--checkpoint", str(film), "--every", "4", "--save", str(never)] + common,
        env=environment(), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
        stderr=subprocess.PIPE, text=True)
    try:
        # The job's own sign that it is under way: rank 0's first checkpoint.
        first = job.stdout.readline()
        victim = rank_process(job.pid, args.ranks, 2)
        check("a checkpoint, then rank 2 found", first.startswith("checkpoint: ") and
              victim is not None, f"{first!r}, {victim}")
        if victim is not None:
            os.kill(victim, signal.SIGKILL)
        out, err = job.communicate(timeout=TIMEOUT)
    finally:
        if job.poll() is None:
            job.kill()
            job.wait()
    out = first + out
    check("the job ends with a failing status", job.returncode != 0, str(job.returncode))
    check("mpirun says which rank died and how",
          "process rank 2 " in err and "exited on signal 9 (Killed)" in err, err[-2000:])
    check("no picture from the killed job", not never.exists())
    said = [int(line.split()[1].split("/")[0]) for line in out.splitlines()
            if line.startswith("checkpoint: ")]
    whole, empty, neither = tiles_whole_in(film, int(samples))
    check("the last checkpoint is whole, killed in the middle",
          neither == 0 and whole + empty == 80 and said and said[-1] <= whole < 80,
          f"{whole} whole, {empty} empty, {neither} neither; said {said[-1:]}")
    resumed = folder / "resumed.png"
    status, out, err = mpirun(2, [args.ranks, "--threads", "1", "--resume", str(film),
                                  "--checkpoint", str(film), "--save", str(resumed)] + common)
    check("resumed from the checkpoint",
          status == 0 and out.startswith(f"resumed {whole}/80 tiles from {film}\n"), out + err)
    check("the resumed film is the uninterrupted one", film.read_bytes() == reference.read_bytes())
    check("the resumed picture is the uninterrupted one",
          resumed.read_bytes() == picture.read_bytes())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=["tiles", "passes", "hosts", "failure", "array", "killed"])
    parser.add_argument("--ranks", required=True)
    parser.add_argument("--tiles", required=True)
    parser.add_argument("--merge")
    parser.add_argument("--agent", default=str(pathlib.Path(__file__).with_name("netns-agent.sh")))
    args = parser.parse_args()
    # A timeout's SIGTERM unwinds too, so the namespaces are removed.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    if shutil.which("mpirun") is None:
        raise SystemExit("no mpirun: install openmpi-bin")
    with tempfile.TemporaryDirectory(prefix="drawing-mpi-") as folder:
        globals()["case_" + args.case](args, pathlib.Path(folder))
    failed = results.count(False)
    print(f"{len(results) - failed} passed, {failed} failed")
    return 1 if failed or not results else 0


if __name__ == "__main__":
    sys.exit(main())
