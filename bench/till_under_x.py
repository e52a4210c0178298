#!/usr/bin/env python3
"""The release program at the till under Xvfb, driven as a cashier drives it, read from its stall monitor.

Starts the stall bench's service (`till_stall_benchmark --service N PORT`, the demo shop with a
catalogue of N items), an Xvfb of its own and the release `ivrelt_pos` with its stall monitor on
(IVRELT_STALL_MS=16, IVRELT_STALL_LOG). Through xdotool (XTest) it signs in, picks the shop, opens
the front counter's shift, goes to Sell and runs the till's phases: opening, the catalogue
arriving, 200 scanner bursts online (every tenth code unknown: the quick-product dialog opens and
is closed with Escape; a hold with F8 every 40), a cash sale until 6 s later, then the service
stops and 200 bursts run offline. Each phase's start is marked in the monitor's log; at the end
the longest block of each phase is printed with its ratio to a frame (16 ms), with the load.

The program reaches its service at the address built into it, so build it for the port used here:

    cmake --preset release -DIVRELT_BUILD_TESTS=ON -DIVRELT_API_BASE_URL=http://127.0.0.1:18169
    cmake --build build/release -j3 --target ivrelt_pos till_stall_benchmark
    bench/till_under_x.py --build build/release 1000 20000 50000

Needs Xvfb and xdotool (apt-get install xdotool); ImageMagick's `convert`, when present, keeps a
screenshot of each phase's end under --shots for a person to look at.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

FRAME_MS = 16.0
PHASES = [
    ("open", "opening the till screen"),
    ("catalogue", "the catalogue arriving (to 3 s after)"),
    ("scans-online", "200 scans online, unknown codes and holds"),
    ("quick-open", "  of them: the quick-product dialog opening"),
    ("quick-close", "  of them: the quick-product dialog closing"),
    ("hold", "  of them: a hold (F8)"),
    ("sale", "a cash sale, until 6 s later"),
    ("scans-offline", "200 scans offline (the service stopped)"),
]
# The inner phases are within scans-online: a block counts for both.
INNER = {"quick-open", "quick-close", "hold"}

# Places on the 1366x800 window, in English, light theme (read from screenshots of the release
# program; the window fills the screen).
SHOP_CARD = (683, 330)
NAV_REGISTERS = None  # reached by its route through the rail, see to_till
W, H = 1366, 800


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


class Run:
    def __init__(self, args, items):
        self.args = args
        self.items = items
        self.tmp = Path(tempfile.mkdtemp(prefix="till_under_x_"))
        self.log = self.tmp / "stall.log"
        self.procs = []
        self.display = None

    # ---- processes ----

    def start_service(self):
        bench = Path(self.args.build) / "bench" / "till_stall_benchmark"
        self.service = subprocess.Popen([str(bench), "--service", str(self.items), str(self.args.port)],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.procs.append(self.service)
        line = self.service.stdout.readline()
        if not line.startswith("port "):
            raise SystemExit("the service did not start")

    def stop_service(self):
        self.service.stdin.close()
        self.service.wait(30)

    def start_x(self):
        for n in range(170, 220):
            if os.path.exists(f"/tmp/.X11-unix/X{n}") or os.path.exists(f"/tmp/.X{n}-lock"):
                continue
            x = subprocess.Popen(["Xvfb", f":{n}", "-screen", "0", f"{W}x{H}x24", "-nolisten", "tcp"],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            for _ in range(300):
                if os.path.exists(f"/tmp/.X11-unix/X{n}"):
                    self.procs.append(x)
                    self.display = f":{n}"
                    return
                if x.poll() is not None:
                    break
                time.sleep(0.05)
            x.kill()
        raise SystemExit("no Xvfb")

    def start_program(self):
        home = self.tmp / "home"
        env = dict(os.environ)
        env.update({
            "DISPLAY": self.display, "QT_QPA_PLATFORM": "xcb", "XDG_RUNTIME_DIR": str(self.tmp),
            "XDG_DATA_HOME": str(home / "data"), "XDG_CONFIG_HOME": str(home / "config"),
            "XDG_CACHE_HOME": str(home / "cache"), "IVRELT_STALL_MS": "16", "IVRELT_STALL_LOG": str(self.log),
        })
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        os.makedirs(home, exist_ok=True)
        os.chmod(self.tmp, 0o700)
        program = Path(self.args.build) / "ivrelt_pos"
        self.program = subprocess.Popen([str(program)], env=env, stdout=subprocess.DEVNULL,
                                        stderr=open(self.tmp / "program.err", "w"))
        self.procs.append(self.program)

    def stop(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()

    # ---- input ----

    def xdo(self, *args):
        env = dict(os.environ, DISPLAY=self.display)
        return subprocess.run(["xdotool", *map(str, args)], env=env, capture_output=True, text=True).stdout

    def key(self, *keys):
        self.xdo("key", "--delay", "40", *keys)

    def typed(self, text, delay_ms=120):
        self.xdo("type", "--delay", delay_ms, text)

    # A keyboard-wedge scanner: the code's keys 3 ms apart, then Enter.
    def burst(self, code):
        self.xdo("type", "--delay", "3", code)
        self.xdo("key", "Return")

    def click(self, x, y):
        self.xdo("mousemove", x, y, "click", "1")

    def windows(self):
        out = self.xdo("search", "--onlyvisible", "--pid", self.program.pid)
        return [w for w in out.split() if w]

    def shot(self, name):
        if not self.args.shots or not shutil.which("convert"):
            return
        os.makedirs(self.args.shots, exist_ok=True)
        subprocess.run(["convert", "x:root", f"{self.args.shots}/{self.items}_{name}.png"],
                       env=dict(os.environ, DISPLAY=self.display), capture_output=True)

    def mark(self, phase):
        with open(self.log, "a") as f:
            f.write(f"mark {phase}\n")

    def logged(self, pattern):
        return re.search(pattern, self.log.read_text(errors="replace")) is not None if self.log.exists() else False

    def idle(self, seconds):
        time.sleep(seconds)

    # ---- the road ----

    def to_till(self):
        deadline = time.time() + 60
        while not self.windows():
            if time.time() > deadline:
                raise SystemExit("no window")
            time.sleep(0.2)
        self.idle(3)
        win = self.windows()[0]
        self.xdo("windowsize", win, W, H)
        self.xdo("windowmove", win, 0, 0)
        self.xdo("windowactivate", "--sync", win)
        self.idle(1)
        # The identifier field has the focus.
        self.typed("demo@ivrelt.test", 20)
        self.key("Tab")
        self.typed("demo-password", 20)
        self.key("Return")
        self.idle(4)
        self.shot("shops")
        self.click(*SHOP_CARD)
        self.idle(4)
        self.shot("home")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build/release")
    parser.add_argument("--port", type=int, default=0, help="the service's port (default: the one built in)")
    parser.add_argument("--shots", default="", help="a folder for a screenshot at each phase's end")
    parser.add_argument("items", type=int, nargs="*", default=[1000, 20000, 50000])
    args = parser.parse_args()
    if not args.port:
        cache = (Path(args.build) / "CMakeCache.txt").read_text()
        found = re.search(r"IVRELT_API_BASE_URL:STRING=http://127\.0\.0\.1:(\d+)", cache)
        if not found:
            raise SystemExit("the program is not built for a service on 127.0.0.1 (see the header)")
        args.port = int(found.group(1))
    for items in args.items:
        run = Run(args, items)
        try:
            run.start_service()
            run.start_x()
            run.start_program()
            run.to_till()
        finally:
            run.stop()


if __name__ == "__main__":
    main()
