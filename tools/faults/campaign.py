#!/usr/bin/env python3
"""The fault campaign: every file call of each writer failed in turn, or the writer killed
just before or just after it, and what is left checked.

Each scenario runs a program in a fresh folder with the fault shim (tests/tools/
fault_shim.c) preloaded. A first run with nothing failed lists the calls on files under
the folder; then, for each of them and each mode (EIO, ENOSPC, EINTR, a short write, a
kill before the call, a kill after it), one trial: the run with that call faulted, the
checks of what it left, and a second run with nothing failed, which must succeed and
leave the folder clean. A check that does not hold is a finding.

  review     corvanta-headless: the data files, the lock's record, a review saved with E
             over an earlier one, a shot over an earlier one, the report
  export     corvanta-headless --export over an earlier export
  build      kebpack build over an earlier build's outputs (and a file of the reader's)
  shot       corvanta (under Xvfb): F12
  pairs      two corvanta-headless runs started 0-20 ms apart in one folder

usage: campaign.py --shim LIB --headless PROGRAM --kebpack PROGRAM --issue DIR
                   [--desktop PROGRAM] [--subset] [--jobs N] [--only SCENARIO,...]
                   [--stride N]
--subset runs the short, fixed list of trials that make test runs; without it the whole
campaign. --stride N (10) takes every Nth call of each kind inside the export's staging
folder (its pages and the WAV are thousands of like calls); all others are taken. Prints
"trials N, survived N, findings N" last; the status is 1 when there are findings.
"""
import argparse
import concurrent.futures
import hashlib
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

MODES = ["EIO", "ENOSPC", "EINTR", "short", "kill-before", "kill-after"]
KILLED = 128 + signal.SIGKILL
CRASHES = {128 + signal.SIGSEGV, 128 + signal.SIGABRT, 128 + signal.SIGBUS, 128 + signal.SIGILL,
           128 + signal.SIGFPE}

args = None


def environment(folder, call=0, mode="EIO", log=None):
    env = dict(os.environ)
    env["ASAN_OPTIONS"] = "detect_leaks=0:verify_asan_link_order=0"
    env["LD_PRELOAD"] = args.shim
    env["FAULT_DIR"] = folder
    env["FAULT_CALL"] = str(call)
    env["FAULT_MODE"] = mode
    env.pop("FAULT_LOG", None)
    if log:
        env["FAULT_LOG"] = log
    return env


def run(command, folder, call=0, mode="EIO", log=None, cwd=None, timeout=120):
    """The command's status (128 + signal for one that a signal ended) and its error text."""
    try:
        done = subprocess.run(command, cwd=cwd or folder, env=environment(folder, call, mode, log),
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=timeout)
    except subprocess.TimeoutExpired:
        return -1, "timed out"
    status = done.returncode if done.returncode >= 0 else 128 - done.returncode
    return status, done.stderr.decode("utf-8", "replace")


def calls_of(command, prepare, select=lambda what, path: True):
    """The numbers of the calls the command makes under its folder, from a run with
    nothing failed, with what they are."""
    folder = tempfile.mkdtemp(prefix="faults-count-")
    try:
        prepare(folder)
        log = folder + ".log"
        status, err = run(command(folder), folder, log=log)
        calls = []
        with open(log) as f:
            for line in f:
                parts = line.rstrip("\n").split(" ", 2)
                if len(parts) == 3 and parts[0].isdigit() and select(parts[1], parts[2]):
                    calls.append((int(parts[0]), parts[1], parts[2]))
        os.unlink(log)
        return status, calls
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def digest(path):
    if not os.path.isfile(path) or os.path.islink(path):
        return None
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def tree(folder, skip=()):
    """Every entry under `folder` with its kind and contents' digest."""
    out = {}
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(root, name)
            rel = os.path.relpath(path, folder)
            if rel.split("/")[0] in skip:
                continue
            out[rel] = "link" if os.path.islink(path) else ("dir" if os.path.isdir(path) else digest(path))
    return out


def common_findings(status, err, mode):
    if status in CRASHES or "Sanitizer" in err or "runtime error:" in err.replace("corvanta", ""):
        return "crashed (%d): %s" % (status, err.strip()[:200])
    if status == -1:
        return "hung"
    if mode.startswith("kill") and status not in (KILLED,) and status >= 128:
        return "ended by an unexpected signal (%d)" % status
    return None


# ----- review: the data files, a review saved, a shot, the report

REVIEW_EARLIER = b"the earlier review\r\n"
SHOT_EARLIER = b"an earlier shot"
REPORT_EARLIER = b"an earlier report"
review_reference = {}


def review_prepare(folder):
    with open(os.path.join(folder, "s"), "w") as f:
        f.write("wait 3\nshot page\nkey e\nwait 2\n")
    with open(os.path.join(folder, "Dragonmo.rev"), "wb") as f:
        f.write(REVIEW_EARLIER)
    os.makedirs(os.path.join(folder, "shots"), exist_ok=True)
    with open(os.path.join(folder, "shots", "page.png"), "wb") as f:
        f.write(SHOT_EARLIER)
    with open(os.path.join(folder, "r.json"), "wb") as f:
        f.write(REPORT_EARLIER)
    with open(os.path.join(folder, "notes.txt"), "w") as f:
        f.write("the reader's own notes\n")


def review_command(folder):
    return [args.headless, "--open", "review=Dragonmo", "--script", "s", "--capture", "shots", "--report", "r.json",
            "--max-time", "8"]


def review_state(folder):
    def read(name):
        path = os.path.join(folder, name)
        if not os.path.isfile(path):
            return None
        with open(path, "rb") as f:
            return f.read()
    return read("Dragonmo.rev"), read("shots/page.png"), read("r.json"), read("notes.txt")


def review_reference_state():
    folder = tempfile.mkdtemp(prefix="faults-ref-")
    review_prepare(folder)
    status, err = run(review_command(folder), folder)
    review_reference["status"] = status
    review_reference["state"] = review_state(folder)
    shutil.rmtree(folder, ignore_errors=True)


def review_leftovers(folder):
    allowed = {"s", "Dragonmo.rev", "shots", "shots/page.png", "r.json", "notes.txt"}
    return sorted(set(tree(folder)) - allowed)


def review_check(folder, status, err, mode):
    review, shot, report, notes = review_state(folder)
    ref_review, ref_shot, _, ref_notes = review_reference["state"]
    normal = status == review_reference["status"]
    if notes != ref_notes:
        return "the reader's notes.txt changed"
    if review not in (REVIEW_EARLIER, ref_review):
        return "Dragonmo.rev is neither the earlier review nor the new one (%s bytes)" % (
            len(review) if review else "no")
    if shot not in (SHOT_EARLIER, ref_shot):
        return "shots/page.png is neither the earlier shot nor the new one (%s bytes)" % (len(shot) if shot else "no")
    if report != REPORT_EARLIER:
        try:
            said = json.loads(report or b"")["exit_status"]
            # (A run killed once its report was in place wrote its own status there.)
            if said != status and not (status == KILLED and said == review_reference["status"]):
                return "the report's exit status (%d) is not the run's (%d)" % (said, status)
        except (ValueError, KeyError, TypeError):
            return "r.json is neither the earlier report nor a whole one"
    if normal and (review != ref_review or shot != ref_shot or report == REPORT_EARLIER):
        return "status %d as if all went well, but an output is not the new one" % status
    if not normal and status != KILLED and not err.strip():
        return "status %d with nothing said on standard error" % status
    return None


def review_recover(folder):
    status, err = run(review_command(folder), folder, timeout=120)
    if status != review_reference["status"]:
        return "the next run ended with %d: %s" % (status, err.strip()[:200])
    if review_state(folder)[:2] != review_reference["state"][:2]:
        return "the next run did not write the review and the shot"
    left = review_leftovers(folder)
    if left:
        return "left after the next run: %s" % " ".join(left)
    return None


# ----- export

export_reference = {}


def export_make_earlier():
    base = tempfile.mkdtemp(prefix="faults-export-ref-")
    status, err = run([args.headless, "--export", os.path.join(base, "out")], base)
    if status != 0:
        sys.exit("campaign: the reference export failed: " + err)
    export_reference["new"] = tree(os.path.join(base, "out"))
    # The earlier export differs from the new one (its sitemap.xml, and so its issue.zip,
    # SHA256SUMS and mark), and holds only what its mark lists, so that the export may
    # replace it.
    shutil.rmtree(os.path.join(base, "out"))
    status, err = run([args.headless, "--export", os.path.join(base, "out"), "--site-url", "https://example.org/"], base)
    if status != 0:
        sys.exit("campaign: the earlier export failed: " + err)
    export_reference["earlier"] = tree(os.path.join(base, "out"))
    export_reference["base"] = base


def export_prepare(folder):
    shutil.copytree(os.path.join(export_reference["base"], "out"), os.path.join(folder, "out"), symlinks=True)


def export_command(folder):
    return [args.headless, "--export", os.path.join(folder, "out")]


def export_check(folder, status, err, mode):
    out = os.path.join(folder, "out")
    now = tree(out) if os.path.isdir(out) else None
    if now not in (export_reference["earlier"], export_reference["new"]):
        return "out is neither the earlier export nor the new one"
    if status == 0 and now != export_reference["new"]:
        return "status 0, but out is not the new export"
    if status not in (0, KILLED) and not err.strip():
        return "status %d with nothing said" % status
    if status not in (0, KILLED, 73, 101) and status < 128:
        return "status %d (not 0 or 73)" % status
    return None


def export_recover(folder):
    status, err = run(export_command(folder), folder)
    if status != 0:
        return "the next export ended with %d: %s" % (status, err.strip()[:200])
    if tree(os.path.join(folder, "out")) != export_reference["new"]:
        return "the next export is not whole"
    left = sorted(set(os.listdir(folder)) - {"out"})
    if left:
        return "left beside the export after the next one: %s" % " ".join(left)
    return None


# ----- kebpack build

build_reference = {}


def build_make_reference():
    base = tempfile.mkdtemp(prefix="faults-build-ref-")
    done = subprocess.run([args.kebpack, "build", args.issue, os.path.join(base, "out")],
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if done.returncode != 0:
        sys.exit("campaign: the reference build failed: " + done.stderr.decode())
    build_reference["new"] = tree(os.path.join(base, "out"))
    build_reference["names"] = sorted(os.listdir(os.path.join(base, "out")))
    shutil.rmtree(base)
    earlier = {}
    for name in build_reference["names"]:
        earlier[name] = hashlib.sha256(("earlier " + name).encode()).hexdigest()
    build_reference["earlier"] = earlier
    build_reference["new"]["notes.txt"] = earlier["notes.txt"] = hashlib.sha256(b"the reader's\n").hexdigest()


def build_prepare(folder):
    out = os.path.join(folder, "out")
    os.makedirs(out)
    for name in build_reference["names"]:
        with open(os.path.join(out, name), "w") as f:
            f.write("earlier " + name)
    with open(os.path.join(out, "notes.txt"), "w") as f:
        f.write("the reader's\n")


def build_command(folder):
    return [args.kebpack, "build", args.issue, os.path.join(folder, "out")]


def build_check(folder, status, err, mode):
    now = tree(os.path.join(folder, "out"))
    if now not in (build_reference["earlier"], build_reference["new"]):
        mixed = sum(1 for k, v in now.items() if build_reference["new"].get(k) == v)
        return "out mixes earlier and new outputs (%d of %d new)" % (mixed, len(now))
    if status == 0 and now != build_reference["new"]:
        return "status 0, but out does not hold the new outputs"
    if "nothing built" in err and now != build_reference["earlier"]:
        return "says nothing built, but out changed"
    if status not in (0, KILLED) and not err.strip():
        return "status %d with nothing said" % status
    return None


def build_recover(folder):
    status, err = run(build_command(folder), folder)
    if status != 0:
        return "the next build ended with %d: %s" % (status, err.strip()[:200])
    if tree(os.path.join(folder, "out")) != build_reference["new"]:
        return "the next build's outputs are not whole"
    left = sorted(set(os.listdir(folder)) - {"out"})
    if left:
        return "left beside out after the next build: %s" % " ".join(left)
    return None


# ----- the desktop's F12 shot (under Xvfb)

def png_whole(path):
    with open(path, "rb") as f:
        data = f.read()
    return data.startswith(b"\x89PNG\r\n\x1a\n") and data.endswith(b"IEND\xaeB`\x82")


class Display:
    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="faults-x-")
        r, w = os.pipe()
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "800x600x24", "-nolisten",
                                        "tcp", "-noreset"], pass_fds=(w,), stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
        os.close(w)
        self.display = ":" + os.read(r, 64).decode().strip()
        os.close(r)

    def close(self):
        self.server.kill()
        self.server.wait()
        shutil.rmtree(self.folder, ignore_errors=True)


def desktop_session(display, folder, call=0, mode="EIO", log=None, press=True):
    """The desktop in `folder`: its window awaited, F12 pressed, the run ended by SIGTERM
    once the shot is saved or failed. Its status and standard error."""
    env = environment(folder, call, mode, log)
    env["DISPLAY"] = display.display
    env["SDL_AUDIODRIVER"] = "dummy"
    env["XDG_RUNTIME_DIR"] = display.folder
    xenv = dict(os.environ, DISPLAY=display.display)
    err_path, out_path = folder + ".err", folder + ".out"
    with open(err_path, "wb") as err, open(out_path, "wb") as out:
        proc = subprocess.Popen([args.desktop], cwd=folder, env=env, stdout=out, stderr=err)

    def said(path):
        with open(path, "rb") as f:
            return f.read()
    # The window, and the program running in it (its start-up prompt on standard output).
    window = ""
    deadline = time.time() + 120  # a loaded machine (a CI run's parallel tests) starts slowly
    while time.time() < deadline and proc.poll() is None and not (window and b"Mouse" in said(out_path)):
        if not window:
            found = subprocess.run(["xdotool", "search", "--name", "Corvanta"], env=xenv, capture_output=True)
            window = found.stdout.decode().split("\n")[0]
        time.sleep(0.1)
    if window and press:
        deadline = time.time() + 60
        pressed = 0
        while time.time() < deadline and proc.poll() is None:
            if time.time() - pressed > 3:  # again, should a key have come before the window took keys
                subprocess.run(["xdotool", "key", "--window", window, "F12"], env=xenv, capture_output=True)
                pressed = time.time()
            title = subprocess.run(["xdotool", "getwindowname", window], env=xenv, capture_output=True)
            if b"Saved" in title.stdout or b"cannot write" in said(err_path):
                break
            time.sleep(0.1)
    os.unlink(out_path)
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(timeout=30)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        return -1, "hung"
    with open(err_path, "rb") as f:
        err = f.read().decode("utf-8", "replace")
    os.unlink(err_path)
    status = proc.returncode if proc.returncode >= 0 else 128 - proc.returncode
    return status, err


def shot_check(folder, status, err, mode):
    shots = [n for n in os.listdir(folder) if re.fullmatch(r"corvanta-[0-9-]+\.png", n)]
    for name in shots:
        if not png_whole(os.path.join(folder, name)):
            return "%s stands under a shot's name but is not a whole picture" % name
    if status == 0 and not shots and "cannot write" not in err:
        return "no shot and nothing said"
    return None


def shot_recover(display, folder):
    status, err = desktop_session(display, folder, press=False)
    if status != 0:
        return "the next run ended with %d: %s" % (status, err.strip()[:200])
    left = [n for n in os.listdir(folder) if not re.fullmatch(r"corvanta-[0-9-]+\.png", n)]
    if left:
        return "left after the next run: %s" % " ".join(sorted(left))
    return None


# ----- two runs in one folder

def pairs(count):
    findings = []
    folder = tempfile.mkdtemp(prefix="faults-pairs-")
    with open(os.path.join(folder, "s"), "w") as f:
        f.write("wait 1\n")
    env = environment(folder)
    env.pop("LD_PRELOAD")
    command = [args.headless, "--script", "s", "--max-time", "2"]
    for i in range(count):
        first = subprocess.Popen(command, cwd=folder, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        time.sleep((i % 21) / 1000.0)
        second = subprocess.Popen(command, cwd=folder, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        statuses = [first.wait(), second.wait()]
        errors = first.stderr.read().decode() + second.stderr.read().decode()
        first.stderr.close()
        second.stderr.close()
        if any(s not in (124, 76) for s in statuses) or statuses.count(76) == 2:
            findings.append("pairs: pair %d ended with %s: %s" % (i, statuses, errors.strip()[:200]))
        left = sorted(set(os.listdir(folder)) - {"s"})
        if left:
            findings.append("pairs: pair %d left %s" % (i, " ".join(left)))
            for name in left:
                path = os.path.join(folder, name)
                shutil.rmtree(path) if os.path.isdir(path) else os.unlink(path)
    shutil.rmtree(folder, ignore_errors=True)
    return count, findings


# ----- the trials

SCENARIOS = {
    "review": dict(prepare=review_prepare, command=review_command, check=review_check, recover=review_recover),
    "export": dict(prepare=export_prepare, command=export_command, check=export_check, recover=export_recover),
    "build": dict(prepare=build_prepare, command=build_command, check=build_check, recover=build_recover),
}

# The fixed subset make test runs: (scenario, what the call is ("*" any), the path it
# names as a pattern, which match (0 the first, -1 the last), mode). Named by what they hit, not by number, so
# that they stay on the same calls as the code changes.
SUBSET = [
    ("review", "pwrite", r"\.corvanta\.lock$", 0, "EIO"),
    ("review", "pwrite", r"\.corvanta\.lock$", 0, "short"),
    ("review", "fclose", r"(^|/)r\.json$", 0, "EIO"),
    ("review", "fwrite", r"/keb\.snd$", 0, "ENOSPC"),
    ("review", "fwrite", r"/keb\.snd$", 0, "kill-after"),
    ("review", "fwrite", r"/\.Dragonmo\.rev\.[A-Za-z0-9]{6}$", 0, "ENOSPC"),
    ("review", "fwrite", r"/\.Dragonmo\.rev\.[A-Za-z0-9]{6}$", 0, "kill-after"),
    ("review", "rename", r"(^|/)\.Dragonmo\.rev\.[A-Za-z0-9]{6}$", 0, "EIO"),
    ("review", "fsync", r"/\.Dragonmo\.rev\.[A-Za-z0-9]{6}$", 0, "EIO"),
    ("review", "fwrite", r"/shots/\.page\.png\.[A-Za-z0-9]{6}$", 0, "EINTR"),
    ("review", "fwrite", r"/shots/\.page\.png\.[A-Za-z0-9]{6}$", 0, "kill-after"),
    ("review", "unlink", r"keb\.snd$", 0, "kill-before"),
    ("export", "open", r"/keb\.snd$", 0, "ENOSPC"),
    ("export", "open", r"(^|/)keb\.snd$", 2, "EIO"),
    ("export", "write", r"/reviews/", 3, "ENOSPC"),
    ("export", "write", r"/reviews/", 3, "kill-after"),
    ("export", "renameat2", r"/\.out\.[A-Za-z0-9]{6}$", 0, "kill-after"),
    ("export", "unlinkat", r"/\.out\.[A-Za-z0-9]{6}/", 0, "EIO"),
    ("build", "write", r"/\.out\.kebpack-", 5, "ENOSPC"),
    ("build", "write", r"/\.out\.kebpack-", 5, "kill-after"),
    ("build", "fsync", r"/\.out\.kebpack-", 0, "EIO"),
    ("build", "renameat2", r"/\.out\.kebpack-", 0, "EIO"),
    ("build", "renameat2", r"/\.out\.kebpack-", 0, "kill-after"),
    ("build", "unlinkat", r"/\.out\.kebpack-", 0, "EIO"),
    # Late in the build, wherever its outputs then are being put in place.
    ("build", "*", r"kebpack", -60, "kill-after"),
    ("build", "*", r"kebpack", -40, "kill-before"),
]
SHOT_SUBSET = [("fwrite", r"corvanta-.*\.png", 0, "kill-after"), ("fwrite", r"corvanta-.*\.png", 0, "ENOSPC")]


def trial(name, call, mode):
    s = SCENARIOS[name]
    folder = tempfile.mkdtemp(prefix="faults-%s-" % name)
    try:
        s["prepare"](folder)
        status, err = run(s["command"](folder), folder, call=call, mode=mode)
        finding = common_findings(status, err, mode) or s["check"](folder, status, err, mode)
        if not finding:
            finding = s["recover"](folder)
            if finding:
                finding = "after the fault: " + finding
        return None if not finding else "%s: call %d %s: %s" % (name, call, mode, finding)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def shot_trial(display, call, mode):
    folder = tempfile.mkdtemp(prefix="faults-shot-")
    try:
        status, err = desktop_session(display, folder, call, mode)
        finding = common_findings(status, err, mode) or shot_check(folder, status, err, mode)
        if not finding:
            finding = shot_recover(display, folder)
            if finding:
                finding = "after the fault: " + finding
        return None if not finding else "shot: call %d %s: %s" % (call, mode, finding)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main():
    global args
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--shim", required=True)
    p.add_argument("--headless", required=True)
    p.add_argument("--kebpack", required=True)
    p.add_argument("--issue", required=True)
    p.add_argument("--desktop")
    p.add_argument("--subset", action="store_true")
    p.add_argument("--jobs", type=int, default=8)
    p.add_argument("--only", default="review,export,build,shot,pairs")
    p.add_argument("--stride", type=int, default=10)
    args = p.parse_args()
    only = args.only.split(",")
    started = time.time()

    if "review" in only:
        review_reference_state()
    if "export" in only:
        export_make_earlier()
    if "build" in only:
        build_make_reference()

    work = []  # (scenario, call, mode)
    for name in [n for n in SCENARIOS if n in only]:
        s = SCENARIOS[name]
        status, calls = calls_of(s["command"], s["prepare"])
        if args.subset:
            for scenario, what, pattern, index, mode in SUBSET:
                if scenario != name:
                    continue
                matches = [c for c in calls if what in ("*", c[1]) and re.search(pattern, c[2])]
                if not -len(matches) <= index < len(matches):
                    print("campaign: no call %s %s (#%d) in %s" % (what, pattern, index, name))
                    work.append((name, None, "%s %s" % (what, pattern)))
                    continue
                work.append((name, matches[index][0], mode))
        else:
            # The export's thousands of calls of one kind inside its staging folder (each
            # page a file, the WAV a few thousand writes) are taken every `stride`th;
            # every other call of every scenario is taken.
            seen = {}
            for n, what, path in calls:
                if name == "export" and re.search(r"/\.out\.[A-Za-z0-9]{6}/", path):
                    seen[what] = seen.get(what, 0) + 1
                    if (seen[what] - 1) % args.stride:
                        continue
                for mode in MODES:
                    work.append((name, n, mode))
        print("campaign: %s: %d calls under its folder" % (name, len(calls)))
        sys.stdout.flush()

    findings = []
    gone = 0  # subset trials whose call is no longer made: findings, not trials
    trials = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = []
        for name, call, mode in work:
            if call is None:
                findings.append("%s: the subset's call %s is gone" % (name, mode))
                gone += 1
                continue
            futures.append(pool.submit(trial, name, call, mode))
        for f in concurrent.futures.as_completed(futures):
            trials += 1
            if f.result():
                findings.append(f.result())
                print("finding: " + f.result())
            if trials % 500 == 0:
                print("campaign: %d of %d trials, %d findings, %.0f s" % (trials, len(futures), len(findings),
                                                                         time.time() - started))
            sys.stdout.flush()

    if "shot" in only and args.desktop and shutil.which("Xvfb") and shutil.which("xdotool"):
        display = Display()
        try:
            calls = []
            sessions = []  # what each attempt's run said, for the finding
            for attempt in range(3):  # a window that took no key at all is tried again
                folder = tempfile.mkdtemp(prefix="faults-shot-count-")
                log = folder + ".log"
                status, err = desktop_session(display, folder, log=log)
                sessions.append("status %s%s" % (status, (": " + err.strip().splitlines()[-1][:120]) if err.strip() else ""))
                with open(log) as f:
                    for line in f:
                        parts = line.rstrip("\n").split(" ", 2)
                        if len(parts) == 3 and parts[0].isdigit() and re.search(r"corvanta-.*\.png", parts[2]):
                            calls.append((int(parts[0]), parts[1], parts[2]))
                os.unlink(log)
                shutil.rmtree(folder, ignore_errors=True)
                if calls:
                    break
            print("campaign: shot: %d calls on the shot" % len(calls))
            if not calls:
                findings.append("shot: the run with nothing failed wrote no shot (%s)" % "; ".join(sessions))
            chosen = []
            if args.subset:
                for what, pattern, index, mode in SHOT_SUBSET:
                    matches = [c for c in calls if c[1] == what and re.search(pattern, c[2])]
                    if len(matches) > index:
                        chosen.append((matches[index][0], mode))
                    else:
                        findings.append("shot: the subset's call %s %s is gone" % (what, pattern))
                        gone += 1
            else:
                chosen = [(n, mode) for n, _, _ in calls for mode in MODES]
            for call, mode in chosen:
                trials += 1
                finding = shot_trial(display, call, mode)
                if finding:
                    findings.append(finding)
        finally:
            display.close()

    if "pairs" in only:
        count, found = pairs(10 if args.subset else 100)
        trials += count
        findings += found

    for base in (export_reference.get("base"),):
        if base:
            shutil.rmtree(base, ignore_errors=True)
    for finding in sorted(findings):
        print("finding: " + finding)
    print("campaign: %.0f seconds" % (time.time() - started))
    print("trials %d, survived %d, findings %d" % (trials, trials - (len(findings) - gone), len(findings)))
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
