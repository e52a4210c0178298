#!/usr/bin/env python3
"""Generates the C++ API models and endpoint clients from .api schema files (see README.md).

  apigen.py --output-dir DIR --namespace NS [--no-clients] [--list] SCHEMA...

--list prints the files that would be written, one absolute path a line, and writes nothing.
Files whose content is unchanged are not rewritten, so the build recompiles only what changed.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from cpp import Emitter  # noqa: E402
from schema import SchemaError, load  # noqa: E402


def write_if_changed(path: str, text: str) -> None:
    try:
        with open(path, encoding="utf-8", newline="") as fh:
            if fh.read() == text:
                return
    except OSError:
        pass
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8", newline="\n") as fh:
        fh.write(text)
    os.replace(tmp, path)


def main(argv=None) -> int:
    ap = argparse.ArgumentParser(description="Generate C++ API models and clients.")
    ap.add_argument("--output-dir", required=True)
    ap.add_argument("--namespace", required=True)
    ap.add_argument("--no-clients", action="store_true")
    ap.add_argument("--list", action="store_true")
    ap.add_argument("schemas", nargs="+")
    args = ap.parse_args(argv)
    try:
        schema = load(args.schemas)
    except SchemaError as err:
        print(err, file=sys.stderr)
        return 1
    emitter = Emitter(schema, args.namespace, clients=not args.no_clients)
    out_dir = os.path.abspath(args.output_dir)
    outputs = emitter.outputs()
    if args.list:
        for rel, _ in outputs:
            print(os.path.join(out_dir, rel).replace(os.sep, "/"))
        return 0
    for rel, produce in outputs:
        write_if_changed(os.path.join(out_dir, rel), produce())
    return 0


if __name__ == "__main__":
    sys.exit(main())
