#!/usr/bin/env python3
"""Fails when an include goes against the layers.

Layers, lowest first: core (core/ but core/ui and core/orders; l10n/), ui (core/ui,
core/orders), frame (app/), one layer per feature (features/<area>/), app (main.cpp, the
generated features list). A file may include its own layer and lower ones; a feature also the
features it names as dependencies, and of those only the headers of their public/ part, never
their model/ or ui/ internals. Core files and a feature's model/ part include no Qt Widgets
header, and a model/ part nothing of its feature's ui/ part. A feature's ui/ files call no
service themselves (no apiCall, no API client): a screen's commands live in its model/ part.
Two files never define a class of one name in one namespace (outside an anonymous one): the
program links every area, and the linker keeps one of the two classes' inline functions (an
implicit destructor, an operator ==) for both, so one runs the other's code on its objects.
"""
import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
# A widget file that calls the service: the call wrapper, or an endpoint of a generated client
# (every endpoint is named app<Path>).
SERVICE_CALL = re.compile(r'\bapiCall\s*\(|(?:->|\.)app[A-Z]\w*\s*\(')
COMMENT = re.compile(r'//[^\n]*|/\*.*?\*/', re.S)
NAMESPACE_OPEN = re.compile(r'^\s*namespace\s*([\w:]*)\s*\{')
CLASS_DEFINITION = re.compile(r'^\s*(?:class|struct)\s+(?:\[\[\w+\]\]\s+)?([A-Za-z_]\w*)(?:\s+final)?\s*(?:\{|:(?!:))')
LITERAL = re.compile(r'"(?:\\.|[^"\\])*"|\'(?:\\.|[^\'\\])*\'')


def class_definitions(text):
    """(qualified name, line) of each class defined at namespace scope outside an anonymous one."""
    found = []
    stack = []  # (name or None for an anonymous namespace, the brace depth of its members)
    depth = 0
    code = COMMENT.sub(lambda c: "\n" * c.group(0).count("\n"), text)
    for number, line in enumerate(code.split("\n"), 1):
        line = LITERAL.sub('""', line)
        if line.lstrip().startswith("#"):
            continue
        scope = stack[-1][1] if stack else 0
        m = NAMESPACE_OPEN.match(line)
        if m and depth == scope:
            stack.append((m.group(1) or None, depth + 1))
            depth += 1
            line = line[m.end():]
        elif depth == scope:
            m = CLASS_DEFINITION.match(line)
            if m and all(name is not None for name, _ in stack):
                found.append(("::".join([name for name, _ in stack] + [m.group(1)]), number))
        for ch in line:
            if ch == "{":
                depth += 1
            elif ch == "}":
                depth -= 1
                while stack and depth < stack[-1][1]:
                    stack.pop()
    return found
RANK = {"core": 0, "ui": 1, "frame": 2, "feature": 3, "app": 4}


def layer_of(path):
    """(layer, area) of a path relative to the source root, or None when it is not checked."""
    parts = path.split("/")
    if parts[0] == "core":
        if len(parts) > 1 and parts[1] in ("ui", "orders"):
            return ("ui", None)
        # The Qt implementations of the platform interfaces live beside them, a layer up.
        if len(parts) > 2 and parts[1] == "platform" and parts[2].startswith("qt_"):
            return ("ui", None)
        return ("core", None)
    if parts[0] == "l10n":
        return ("core", None)
    if parts[0] == "app":
        return ("frame", None)
    if parts[0] == "features":
        if len(parts) == 2:
            return ("app", None)
        return ("feature", parts[1])
    if path == "main.cpp":
        return ("app", None)
    return None


def included_layer(header):
    if header.startswith("core/api/generated/") or header.startswith("core/config/build_config"):
        return ("core", None)
    if header.startswith("l10n/"):
        return ("core", None)
    return layer_of(header)


def allowed(src, dst, features):
    (sl, sa), (dl, da) = src, dst
    if dl == "feature" and sl == "feature":
        return da == sa or da in features.get(sa, ())
    return RANK[dl] <= RANK[sl]


def area_part(header):
    """The part of its area a feature header belongs to: "public", "model", "ui" or "other"."""
    parts = header.split("/")
    if len(parts) > 3 and parts[2] in ("public", "model", "ui"):
        return parts[2]
    return "other"


def load_allowed(path):
    """Paths (or folder prefixes ending in /) of ui files that still call the service."""
    if not path:
        return []
    with open(path, encoding="utf-8") as fh:
        return [ln.split("#", 1)[0].strip() for ln in fh if ln.split("#", 1)[0].strip()]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", required=True)
    ap.add_argument("--widgets-dir", default="")
    ap.add_argument("--feature", action="append", default=[], help="area=dep1,dep2")
    ap.add_argument("--service-calls-allowed", default="",
                    help="file listing ui files (or folders, ending in /) that may still call the service")
    ap.add_argument("--stamp")
    args = ap.parse_args()

    features = {}
    for entry in args.feature:
        area, _, deps = entry.partition("=")
        features[area] = tuple(d for d in deps.split(",") if d)
    widgets = set()
    if args.widgets_dir and os.path.isdir(args.widgets_dir):
        widgets = {n for n in os.listdir(args.widgets_dir) if not n.endswith(".h") or n.startswith("q")}
    widget_modules = ("QtWidgets/", "QtPrintSupport/", "QtOpenGLWidgets/", "QtSvgWidgets/", "QtMultimediaWidgets/")

    calls_allowed = load_allowed(args.service_calls_allowed)
    errors = []
    classes = {}
    for top in ("core", "l10n", "app", "features", "main.cpp"):
        base = os.path.join(args.root, top)
        files = [base] if os.path.isfile(base) else [
            os.path.join(d, f) for d, _, fs in os.walk(base) for f in fs if f.endswith((".h", ".cpp"))]
        for full in sorted(files):
            rel = os.path.relpath(full, args.root).replace(os.sep, "/")
            src = layer_of(rel)
            if src is None:
                continue
            parts = rel.split("/")
            model_part = src[0] == "feature" and len(parts) > 3 and parts[2] == "model"
            no_widgets = src[0] == "core" or model_part
            ui_part = src[0] == "feature" and len(parts) > 3 and parts[2] == "ui"
            with open(full, encoding="utf-8") as fh:
                text = fh.read()
            for name, line in class_definitions(text):
                first = classes.setdefault(name, (rel, line))
                if first[0] != rel:
                    errors.append(f"{rel}:{line}: error: class {name} is also defined in {first[0]}:{first[1]}; "
                                  "the program links both, so give one a name of its own")
            if ui_part and not any(rel == a or (a.endswith("/") and rel.startswith(a)) for a in calls_allowed):
                code = COMMENT.sub(lambda c: "\n" * c.group(0).count("\n"), text)
                for m in SERVICE_CALL.finditer(code):
                    line = code.count("\n", 0, m.start()) + 1
                    call = m.group(0).lstrip("->.").rstrip("( ")
                    errors.append(f"{rel}:{line}: error: a ui file calls the service itself ({call}); "
                                  "move the call into the screen's controller or view model")
            for m in INCLUDE.finditer(text):
                kind, header = m.group(1), m.group(2)
                line = text.count("\n", 0, m.start()) + 1
                where = f"{rel}:{line}"
                if kind == "<":
                    if no_widgets and (header.startswith(widget_modules) or header in widgets):
                        errors.append(f"{where}: error: <{header}> is Qt Widgets, which this layer may not use")
                    continue
                dst = included_layer(header)
                if dst is None:
                    continue
                if not allowed(src, dst, features):
                    what = f"feature '{dst[1]}'" if dst[0] == "feature" else f"the {dst[0]} layer"
                    errors.append(f"{where}: error: \"{header}\" belongs to {what}, above this file's layer")
                elif dst[0] == "feature" and src[0] == "feature" and dst[1] != src[1] \
                        and area_part(header) != "public":
                    part = area_part(header)
                    what = f"its {part} part" if part != "other" else "a header outside its public part"
                    errors.append(f"{where}: error: \"{header}\" is {what} of feature '{dst[1]}': "
                                  f"another area includes only features/{dst[1]}/public/")
                elif model_part and header.startswith(f"features/{src[1]}/ui/"):
                    errors.append(f"{where}: error: a feature's model part may not include its ui part (\"{header}\")")
    if errors:
        print("\n".join(errors), file=sys.stderr)
        return 1
    if args.stamp:
        with open(args.stamp, "w") as fh:
            fh.write("ok\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
