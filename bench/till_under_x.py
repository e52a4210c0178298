#!/usr/bin/env python3
"""The release program at the till under Xvfb, driven as a cashier drives it, read from its stall monitor.

Starts the stall bench's service (`till_stall_benchmark --service N PORT CODES`, the demo shop with
a catalogue of N items, writing the codes it sells), an Xvfb of its own and the release `ivrelt_pos`
with its stall monitor on (IVRELT_STALL_MS=16, IVRELT_STALL_LOG). Through xdotool (XTest) it signs
in (the demo account opens its trading shop), opens the front counter's shift from Registers &
shifts, goes to Sell and runs the till's phases: opening, the catalogue
arriving, 200 scanner bursts online (every tenth code unknown: the quick-product dialog opens and
is closed with Escape; a hold with F8 every 40), on a bill of three items the line editor and the
customer dialog opened and closed, a cash sale until 6 s later, then the service
stops and 200 bursts run offline. Each phase's start is marked in the monitor's log; at the end
the longest block of each phase is printed with its ratio to a frame (16 ms), with the load.

The program reaches its service at the address built into it, so build it for a port of
127.0.0.1 (the driver reads the port from the build's cache):

    cmake --preset release -DIVRELT_BUILD_TESTS=ON -DIVRELT_API_BASE_URL=http://127.0.0.1:18269
    cmake --build build/release -j3 --target ivrelt_pos till_stall_benchmark
    bench/till_under_x.py --build build/release [--shots DIR] [items...]   (1000 20000 50000)

Needs Xvfb and xdotool (apt-get install xdotool). --shots keeps a screenshot (PNG) at each
phase's end for a person to look at. The places clicked are those of the 1366x800 window in
English; a change of the sign-in page, the registers page or the till's look may move them.
"""

import argparse
import ctypes
import ctypes.util
import os
import re
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib
from pathlib import Path

FRAME_MS = 16.0
W, H = 1366, 800
PHASES = [
    ("open", "opening the till screen (to 2 s after Sell)"),
    ("catalogue", "the catalogue arriving (to 3 s after)"),
    ("scans-online", "200 scans online, unknown codes and holds"),
    ("quick-open", "  of them: the quick-product dialog opening"),
    ("quick-close", "  of them: the quick-product dialog closing"),
    ("hold", "  of them: a hold (F8)"),
    ("line-editor", "the window's first line editor, open and closed"),
    ("customer", "the window's first customer dialog, open and closed"),
    ("sale", "a cash sale (F4, cash, Enter), until 6 s later"),
    ("scans-offline", "200 scans offline (the service stopped)"),
]
# Within scans-online: a block in one of them counts for both.
INNER = {"quick-open", "quick-close", "hold"}

# Places on the window (English, the window filling the screen).
ENGLISH = (1323, 25)          # the sign-in page's language switch
IDENTIFIER = (683, 317)
REGISTERS = (110, 694)        # "Registers & shifts" in the rail
OPEN_SHIFT = (322, 330)       # the front counter's "Open shift"
OPEN_SHIFT_ACTION = (816, 559)
SELL = (303, 374)             # the front counter's "Sell" once its shift is open
# On the till with a bill of three lines (the stall bench prints them: "note places").
LINE_EDIT = (1009, 198)       # the first line's name: its editor
CUSTOMER = (732, 90)          # the till bar's customer button


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def screenshot(display, path):
    """The X screen as a PNG, through Xlib (no image tools needed)."""
    x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XGetImage.restype = ctypes.c_void_p
    x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                            ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class XImage(ctypes.Structure):
        _fields_ = [(name, ctypes.c_int) for name in ("width", "height", "xoffset", "format")] + \
                   [("data", ctypes.c_void_p)] + \
                   [(name, ctypes.c_int) for name in ("byte_order", "bitmap_unit", "bitmap_bit_order", "bitmap_pad",
                                                      "depth", "bytes_per_line", "bits_per_pixel")]

    d = x.XOpenDisplay(display.encode())
    if not d:
        return
    image = XImage.from_address(x.XGetImage(d, x.XDefaultRootWindow(d), 0, 0, W, H, 0xFFFFFFFF, 2))
    raw = ctypes.string_at(image.data, image.bytes_per_line * H)
    x.XCloseDisplay(d)
    rows = bytearray()
    for y in range(H):
        line = raw[y * image.bytes_per_line:y * image.bytes_per_line + W * 4]
        rgb = bytearray(W * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]
        rows += b"\0" + rgb

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(bytes(rows), 6)) + chunk(b"IEND", b""))


class Run:
    def __init__(self, args, items):
        self.args = args
        self.items = items
        self.tmp = Path(tempfile.mkdtemp(prefix="till_under_x_"))
        os.chmod(self.tmp, 0o700)
        self.log = self.tmp / "stall.log"
        self.procs = []
        self.display = None
        self.loads = {}

    # ---- processes, each ended by its own id ----

    def start_service(self):
        bench = Path(self.args.build) / "bench" / "till_stall_benchmark"
        codes = self.tmp / "codes.txt"
        self.service = subprocess.Popen([str(bench), "--service", str(self.items), str(self.args.port), str(codes)],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.procs.append(self.service)
        if not self.service.stdout.readline().startswith("port "):
            raise SystemExit("the service did not start (is the port taken?)")
        # "<barcode> <price>" a line.
        self.codes = [line.split() for line in codes.read_text().splitlines() if line.strip()]

    def stop_service(self):
        self.service.stdin.close()
        self.service.wait(30)

    def start_x(self):
        for n in range(170, 230):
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
            if x.poll() is None:
                x.kill()
                x.wait()
        raise SystemExit("no Xvfb")

    def start_program(self):
        home = self.tmp / "home"
        env = dict(os.environ)
        env.update({
            "DISPLAY": self.display, "QT_QPA_PLATFORM": "xcb", "XDG_RUNTIME_DIR": str(self.tmp),
            "XDG_DATA_HOME": str(home / "data"), "XDG_CONFIG_HOME": str(home / "config"),
            "XDG_CACHE_HOME": str(home / "cache"), "IVRELT_STALL_MS": "16", "IVRELT_STALL_LOG": str(self.log),
        })
        # Neither the tester's keyring nor their desktop.
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        self.program = subprocess.Popen([str(Path(self.args.build) / "host" / "ivrelt_pos")], env=env,
                                        stdout=subprocess.DEVNULL, stderr=open(self.tmp / "program.err", "w"))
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

    # ---- the cashier's hands ----

    def xdo(self, *args):
        return subprocess.run(["xdotool", *map(str, args)], env=dict(os.environ, DISPLAY=self.display),
                              capture_output=True, text=True).stdout

    def click(self, place):
        self.xdo("mousemove", *place, "click", "1")

    def key(self, name):
        self.xdo("key", name)

    # Typed by hand: keys far enough apart not to be a scanner's burst.
    def typed(self, text):
        self.xdo("type", "--delay", "150", text)

    # A keyboard-wedge scanner: the code's keys 3 ms apart, then Enter.
    # One xdotool for the whole burst: a second process's start would part the code from its Enter
    # by more than a scanner's gap on a loaded machine, and the till would take the code as typed.
    def burst(self, code):
        self.xdo("key", "--delay", "3", *code, "Return")

    def windows(self):
        return self.xdo("search", "--onlyvisible", "--pid", self.program.pid).split()

    def until(self, done, seconds):
        deadline = time.time() + seconds
        while time.time() < deadline:
            if done():
                return True
            time.sleep(0.05)
        return False

    def shot(self, name):
        if self.args.shots:
            os.makedirs(self.args.shots, exist_ok=True)
            screenshot(self.display, f"{self.args.shots}/{self.items}_{name}.png")

    def mark(self, phase):
        self.loads[phase] = load()
        with open(self.log, "a") as f:
            f.write(f"mark {phase}\n")

    # ---- the road and the phases ----

    def to_shift(self):
        if not self.until(lambda: self.windows(), 60):
            raise SystemExit("no window")
        time.sleep(3)
        self.click(ENGLISH)
        time.sleep(1)
        self.click(IDENTIFIER)
        self.xdo("type", "--delay", "20", "demo@ivrelt.test")
        self.key("Tab")
        self.xdo("type", "--delay", "20", "demo-password")
        self.key("Return")
        time.sleep(5)
        self.click(REGISTERS)
        time.sleep(3)
        self.click(OPEN_SHIFT)
        time.sleep(2)
        self.typed("2000")
        time.sleep(0.5)
        self.click(OPEN_SHIFT_ACTION)
        time.sleep(3)
        self.shot("shift")

    def known(self, n):
        return self.codes[(n * 7919) % len(self.codes)][0]

    def price(self, n):
        return float(self.codes[(n * 7919) % len(self.codes)][1])

    @staticmethod
    def unknown(n):
        return f"2990000{n:06d}"

    def phases(self):
        self.mark("open")
        self.click(SELL)
        time.sleep(2)
        self.shot("open")
        # The catalogue's answer waits 2.5 s before its headers: it falls here.
        self.mark("catalogue")
        time.sleep(3 + self.items / 10000)
        self.shot("catalogue")

        self.mark("scans-online")
        dialogs = holds = 0
        for n in range(200):
            if n % 10 == 9:
                before = len(self.windows())
                self.mark("quick-open")
                self.burst(self.unknown(n))
                opened = self.until(lambda: len(self.windows()) > before, 5)
                time.sleep(0.3)
                if n == 9:
                    self.shot("quick_product")
                self.mark("quick-close")
                self.key("Escape")
                self.until(lambda: len(self.windows()) <= before, 5)
                time.sleep(0.3)
                self.mark("scans-online")
                dialogs += opened
                continue
            self.burst(self.known(n))
            time.sleep(0.15)
            if n == 8:
                self.shot("first_scans")
            if n % 40 == 38:
                self.mark("hold")
                self.key("F8")
                time.sleep(0.5)
                holds += 1
                self.mark("scans-online")
        time.sleep(0.5)
        self.shot("scans_online")
        print(f"  online: 180 known codes, {dialogs} of 20 quick-product dialogs seen, {holds} holds")

        # A held bill stays held; the sale rings up three items of its own.
        for n in range(3):
            self.burst(self.known(500 + n))
            time.sleep(0.3)
        time.sleep(1)
        # The bill's dialogs, each the window's first: shown, then closed with Escape.
        for phase, place in (("line-editor", LINE_EDIT), ("customer", CUSTOMER)):
            before = len(self.windows())
            self.mark(phase)
            self.click(place)
            opened = self.until(lambda: len(self.windows()) > before, 5)
            time.sleep(0.3)
            self.shot(phase.replace("-", "_"))
            self.key("Escape")
            self.until(lambda: len(self.windows()) <= before, 5)
            time.sleep(0.3)
            print(f"  {phase}: {'seen' if opened else 'not seen'}")
        self.mark("between")
        time.sleep(0.5)
        self.mark("sale")
        started = time.time()
        self.key("F4")
        # The cash row holds what is owed, selected: the cashier types what was handed over, the
        # next thousand, and Enter completes the sale.
        time.sleep(2)
        owed = sum(self.price(500 + n) for n in range(3))
        self.typed(str((int(owed) // 1000 + 1) * 1000))
        self.key("Return")
        time.sleep(2)
        self.shot("sale")
        time.sleep(max(0.0, 6 - (time.time() - started)))
        self.mark("between")
        # The next customer's first scan starts their sale.
        self.stop_service()
        self.burst(self.known(999))
        time.sleep(3)
        self.mark("scans-offline")
        for n in range(200):
            self.burst(self.known(1000 + n) if n % 2 == 0 else self.unknown(1000 + n))
            time.sleep(0.15)
        time.sleep(0.5)
        self.shot("scans_offline")
        self.mark("end")

    # ---- the figures ----

    def figures(self):
        worst = {key: (0.0, 0, "-") for key, _ in PHASES}
        outer = inner = None
        for line in self.log.read_text(errors="replace").splitlines():
            if line.startswith("mark "):
                phase = line[5:]
                if phase in INNER:
                    inner = phase
                else:
                    inner = None
                    outer = phase if phase in worst else None
                continue
            found = re.match(r"stall ([0-9.]+) ms; (.*)", line)
            if not found:
                continue
            ms = float(found.group(1))
            for phase in (outer, inner):
                if phase is None:
                    continue
                best, count, where = worst[phase]
                worst[phase] = (max(best, ms), count + 1, found.group(2) if ms > best else where)
        return worst


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build/release")
    parser.add_argument("--shots", default="", help="a folder for a screenshot at each phase's end")
    parser.add_argument("items", type=int, nargs="*", default=[1000, 20000, 50000])
    args = parser.parse_args()
    # Stopped, it still ends what it started.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    cache = (Path(args.build) / "CMakeCache.txt").read_text()
    built = re.search(r"IVRELT_API_BASE_URL:STRING=http://127\.0\.0\.1:(\d+)", cache)
    if not built:
        raise SystemExit("the program is not built for a service on 127.0.0.1 (see this script's header)")
    args.port = int(built.group(1))
    table = {}
    for items in args.items:
        print(f"\n{items} items, load {load()}")
        run = Run(args, items)
        try:
            run.start_service()
            run.start_x()
            run.start_program()
            run.to_shift()
            run.phases()
        finally:
            run.stop()
        table[items] = run.figures()
        for key, label in PHASES:
            ms, count, where = table[items][key]
            # The monitor logs only blocks of a frame or more.
            figure = f"{ms:7.1f} ms = {ms / FRAME_MS:5.2f}x a frame" if count else f"{'none':>7} >= 16 ms"
            print(f"  {label:50} {figure}, {count:3d} blocks >= 16 ms, load {run.loads.get(key, '-')}\n"
                  f"    at the worst: {where}")
        print(f"  the monitor's log: {run.log}")
    print(f"\n{'longest block, ms (x a frame of 16 ms)':50}" + "".join(f" {n:>16}" for n in args.items))
    for key, label in PHASES:
        print(f"{label:50}" + "".join(f" {table[n][key][0]:7.1f} ({table[n][key][0] / FRAME_MS:5.2f}x)"
                                      if table[n][key][1] else f" {'< 16':>16}" for n in args.items))
    print(f"goal: at most 16 ms (1.00x) in every phase, the same at every size; load now {load()}")


if __name__ == "__main__":
    main()
