#!/usr/bin/env python3
"""Builds the compiled-in text tables and the MobileStrings facade from the rows in l10n/strings/.

A row whose key ends in ".one" is the singular form of the row without that ending, which shows a
count in {count} or {n}: the lookup takes it when that count is 1. It carries the same placeholders
as its plural row and has no facade member of its own.

Usage: strgen.py --order l10n/strings/order.txt [--todo l10n/strings/TODO-bn.txt] --out DIR

The order file names the row files (one per line, relative to it) in table order. A row file is
UTF-8 with one row per line: key, English text, Bengali text, separated by tabs. Blank lines and
lines starting with "#" are skipped. In a text, "\\n" stands for a line break and "\\\\" for a
backslash. Every problem is reported as "file:line: message"; any problem fails the run and
nothing is written.
"""
import argparse
import os
import re
import sys

KEY_SEGMENT = r"[A-Za-z0-9_]+"
KEY_RE = re.compile(rf"{KEY_SEGMENT}(?:\.{KEY_SEGMENT}){{1,4}}")
# Only the accounting report keys carry hyphens, in their last segment.
HYPHEN_KEY_RE = re.compile(rf"desk\.acct\.report\.{KEY_SEGMENT}(?:-{KEY_SEGMENT})+")
PLACEHOLDER_RE = re.compile(r"\{([A-Za-z0-9_]+)\}")

# Facade parameters under these placeholder names are whole numbers; all others are texts.
INTEGER_PARAMS = {
    "count", "n", "percent", "updated", "skipped", "delivered", "total", "score", "used",
    "limit", "returned", "cancelled", "open", "step", "seconds", "sent", "failed", "days",
}
CPP_KEYWORDS = set("""
alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t
char32_t class compl concept const consteval constexpr constinit const_cast continue co_await
co_return co_yield decltype default delete do double dynamic_cast else enum explicit export
extern false float for friend goto if inline int long mutable namespace new noexcept not not_eq
nullptr operator or or_eq private protected public register reinterpret_cast requires return
short signed sizeof static static_assert static_cast struct switch template this thread_local
throw true try typedef typeid typename union unsigned using virtual void volatile wchar_t while
xor xor_eq
""".split())
# Names that clash with macros of common platform headers.
MACRO_NAMES = {"min", "max", "small", "near", "far", "interface", "errno", "signals", "slots",
               "emit", "foreach"}


class Row:
    def __init__(self, key, en, bn, where):
        self.key, self.en, self.bn, self.where = key, en, bn, where


def unescape(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text) and text[i + 1] in "n\\":
            out.append("\n" if text[i + 1] == "n" else "\\")
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def placeholders(text):
    return set(PLACEHOLDER_RE.findall(text))


def ordered_placeholders(text):
    seen = []
    for name in PLACEHOLDER_RE.findall(text):
        if name not in seen:
            seen.append(name)
    return seen


def valid_key(key):
    return bool(KEY_RE.fullmatch(key) or HYPHEN_KEY_RE.fullmatch(key))


def read_rows(order_path, errors):
    rows, first_seen = [], {}
    base = os.path.dirname(order_path)
    try:
        order_lines = open(order_path, encoding="utf-8").read().splitlines()
    except OSError as e:
        errors.append(f"{order_path}: cannot read: {e.strerror}")
        return rows
    for order_no, name in enumerate(order_lines, 1):
        name = name.strip()
        if not name or name.startswith("#"):
            continue
        path = os.path.join(base, name)
        try:
            lines = open(path, encoding="utf-8").read().splitlines()
        except OSError as e:
            errors.append(f"{order_path}:{order_no}: cannot read {name}: {e.strerror}")
            continue
        except UnicodeDecodeError:
            errors.append(f"{path}: not UTF-8")
            continue
        for no, line in enumerate(lines, 1):
            where = f"{path}:{no}"
            if not line.strip() or line.startswith("#"):
                continue
            fields = line.split("\t")
            key = fields[0].strip()
            if not valid_key(key):
                errors.append(f"{where}: malformed key \"{key}\" (two to five dotted segments of "
                              "ASCII letters, digits and underscores)")
                continue
            if len(fields) > 3:
                errors.append(f"{where}: {key}: more than three tab-separated fields")
                continue
            if len(fields) < 2:
                errors.append(f"{where}: {key}: missing English text")
                continue
            if len(fields) < 3:
                errors.append(f"{where}: {key}: missing Bengali text")
                continue
            en, bn = unescape(fields[1]), unescape(fields[2])
            bad = False
            for lang, text in (("English", en), ("Bengali", bn)):
                if not text.strip():
                    errors.append(f"{where}: {key}: empty {lang} text")
                    bad = True
            if bad:
                continue
            if placeholders(en) != placeholders(bn):
                errors.append(f"{where}: {key}: placeholders differ: English "
                              f"{{{', '.join(sorted(placeholders(en)))}}}, Bengali "
                              f"{{{', '.join(sorted(placeholders(bn)))}}}")
                continue
            if key in first_seen:
                errors.append(f"{where}: duplicate key \"{key}\" (first at {first_seen[key]})")
                continue
            first_seen[key] = where
            rows.append(Row(key, en, bn, where))
    check_singulars(rows, errors)
    return rows


SINGULAR_SUFFIX = ".one"
COUNT_PLACEHOLDERS = ("count", "n")


def check_singulars(rows, errors):
    by_key = {r.key: r for r in rows}
    for r in rows:
        if not r.key.endswith(SINGULAR_SUFFIX):
            continue
        plural = by_key.get(r.key[:-len(SINGULAR_SUFFIX)])
        if plural is None:
            errors.append(f"{r.where}: {r.key}: singular form without its plural row "
                          f"\"{r.key[:-len(SINGULAR_SUFFIX)]}\"")
            continue
        if not any(p in placeholders(plural.en) for p in COUNT_PLACEHOLDERS):
            errors.append(f"{r.where}: {r.key}: its plural row shows no {{count}} or {{n}}")
            continue
        if placeholders(r.en) != placeholders(plural.en):
            errors.append(f"{r.where}: {r.key}: placeholders differ from its plural row: "
                          f"{{{', '.join(sorted(placeholders(r.en)))}}} against "
                          f"{{{', '.join(sorted(placeholders(plural.en)))}}}")


def check_todo(todo_path, rows, errors):
    keys = {r.key for r in rows}
    try:
        lines = open(todo_path, encoding="utf-8").read().splitlines()
    except OSError as e:
        errors.append(f"{todo_path}: cannot read: {e.strerror}")
        return
    for no, key in enumerate(lines, 1):
        key = key.strip()
        if key and not key.startswith("#") and key not in keys:
            errors.append(f"{todo_path}:{no}: \"{key}\" is not a key of the tables")


def cpp_u16(text):
    out = []
    for ch in text:
        cp = ord(ch)
        if ch == "\\":
            out.append("\\\\")
        elif ch == '"':
            out.append('\\"')
        elif ch == "\n":
            out.append("\\n")
        elif cp < 0x20 or cp == 0x7f:
            out.append(f"\\{cp:03o}")  # three octal digits: a following digit cannot join
        elif cp < 0x80:
            out.append(ch)
        elif cp <= 0xFFFF:
            out.append(f"\\u{cp:04x}")
        else:
            out.append(f"\\U{cp:08x}")
    return 'u"' + "".join(out) + '"'


def write(path, text):
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def tables_cpp(rows):
    by_key = sorted(range(len(rows)), key=lambda i: rows[i].key.encode("ascii"))
    position = {i: n for n, i in enumerate(by_key)}
    out = ["// Generated by tools/strgen/strgen.py from l10n/strings/. Do not edit.",
           '#include "l10n/string_tables.h"', "", "namespace ivrelt::text_tables {", "namespace {", "",
           "constexpr std::string_view kKeys[] = {"]
    out += [f'    "{rows[i].key}",' for i in by_key]
    out += ["};", "", "constexpr std::u16string_view kEnglish[] = {"]
    out += [f"    {cpp_u16(rows[i].en)}," for i in by_key]
    out += ["};", "", "constexpr std::u16string_view kBengali[] = {"]
    out += [f"    {cpp_u16(rows[i].bn)}," for i in by_key]
    out += ["};", "", "constexpr std::uint16_t kRowOrder[] = {"]
    line = []
    for i in range(len(rows)):
        line.append(str(position[i]))
        if len(line) == 16:
            out.append("    " + ", ".join(line) + ",")
            line = []
    if line:
        out.append("    " + ", ".join(line) + ",")
    out += ["};", "", "}  // namespace", "",
            "const StringTable& englishTable() {",
            "  static constexpr StringTable table{kKeys, kEnglish};", "  return table;", "}", "",
            "const StringTable& bengaliTable() {",
            "  static constexpr StringTable table{kKeys, kBengali};", "  return table;", "}", "",
            "std::span<const std::uint16_t> rowOrder() { return kRowOrder; }", "",
            "}  // namespace ivrelt::text_tables", ""]
    return "\n".join(out)


def param_name(name):
    clash = name in CPP_KEYWORDS or name in MACRO_NAMES or name in ("read", "strings")
    return name + "_" if clash else name


def mobile_members(rows, errors):
    members = []
    for r in rows:
        if not r.key.startswith("m.") or r.key.endswith(SINGULAR_SUFFIX):
            continue
        name = r.key[2:]
        if not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", name) or name in CPP_KEYWORDS \
                or name in MACRO_NAMES or name in ("strings", "read"):
            errors.append(f"{r.where}: {r.key}: \"{name}\" cannot be a member name")
            continue
        params = [(p, "qint64" if p in INTEGER_PARAMS else "const QString&")
                  for p in ordered_placeholders(r.en)]
        members.append((name, r.key, params))
    return members


def mobile_h(members):
    out = ["// Generated by tools/strgen/strgen.py from the \"m.\" rows of l10n/strings/. Do not edit.",
           "#pragma once", "", '#include "l10n/strings.h"', "", "namespace ivrelt {", "",
           "// One member per \"m.\" key, named as the key without \"m.\"; each reads that key once",
           "// through the PosStrings it was made with, so it keeps that language.",
           "class MobileStrings {", " public:",
           "  explicit MobileStrings(PosStrings strings) : strings_(std::move(strings)) {}",
           "  const PosStrings& strings() const { return strings_; }", ""]
    for name, _, params in members:
        sig = ", ".join(f"{t} {param_name(p)}" for p, t in params)
        out.append(f"  QString {name}({sig}) const;")
    out += ["", " private:", "  QString read(const char* key) const;",
            "  QString read(const char* key, const StringArgs& args) const;", "",
            "  PosStrings strings_;", "};", "", "}  // namespace ivrelt", ""]
    return "\n".join(out)


def mobile_cpp(members):
    out = ["// Generated by tools/strgen/strgen.py from the \"m.\" rows of l10n/strings/. Do not edit.",
           '#include "l10n/mobile_strings.h"', "", "namespace ivrelt {", "",
           "QString MobileStrings::read(const char* key) const { return strings_(key); }", "",
           "QString MobileStrings::read(const char* key, const StringArgs& args) const {",
           "  return strings_(key, args);", "}", ""]
    for name, key, params in members:
        sig = ", ".join(f"{t} {param_name(p)}" for p, t in params)
        if not params:
            out.append(f'QString MobileStrings::{name}() const {{ return read("{key}"); }}')
        else:
            args = ", ".join(f'{{QStringLiteral("{p}"), {param_name(p)}}}' for p, _ in params)
            out.append(f"QString MobileStrings::{name}({sig}) const {{")
            out.append(f'  return read("{key}", {{{args}}});')
            out.append("}")
    out += ["", "}  // namespace ivrelt", ""]
    return "\n".join(out)


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--order", required=True)
    ap.add_argument("--todo")
    ap.add_argument("--out", required=True)
    args = ap.parse_args(argv)

    errors = []
    rows = read_rows(args.order, errors)
    if args.todo:
        check_todo(args.todo, rows, errors)
    if len(rows) > 65535:
        errors.append(f"{args.order}: {len(rows)} rows do not fit the 16-bit row order")
    members = mobile_members(rows, errors)
    if errors:
        for e in errors:
            print(e, file=sys.stderr)
        print(f"strgen: {len(errors)} problem(s); no tables written", file=sys.stderr)
        return 1

    os.makedirs(args.out, exist_ok=True)
    write(os.path.join(args.out, "string_tables.cpp"), tables_cpp(rows))
    write(os.path.join(args.out, "mobile_strings.h"), mobile_h(members))
    write(os.path.join(args.out, "mobile_strings.cpp"), mobile_cpp(members))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
