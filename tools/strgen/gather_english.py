#!/usr/bin/env python3
"""One-off aid: gathers the English texts that the design documents quote for each key.

Usage: gather_english.py KEYS_FILE DOC... > found.tsv
Writes key, text, and where it was found (file:line, section) for every quote of a known key;
a key quoted with different texts gets one row per text, so conflicts can be settled by hand.
"""
import re
import sys

KEY = r'"([A-Za-z][A-Za-z0-9_.-]*)"'
TEXT = r'"((?:[^"\\\n]|\\.)*)"'
# Ordered: the first pattern that matches at a key wins.
AFTER_KEY = [
    ("table3", re.compile(KEY + r' \| ' + TEXT + r' \| ' + TEXT + r' \|')),
    ("paren", re.compile(KEY + r' \(' + TEXT + r'[,;)]')),
    ("table", re.compile(KEY + r' \| ' + TEXT + r' \|')),
    ("space", re.compile(KEY + r' ' + TEXT + r'(?=[\s,;:.)]|$)')),
    ("comma", re.compile(KEY + r'[,:] ' + TEXT + r'[,;)]')),
    # "key" ({name}: "Switch off {name}?")
    ("named", re.compile(KEY + r' \(\{[^}"]*\}[^"()]{0,40}: ' + TEXT + r'\)')),
    # "key" with {count} = `units` ("{count} sold"): the first quoted text in brackets, nothing
    # quoted in between.
    ("later", re.compile(KEY + r' (?:with|\{)[^"\n]{0,90}?\(' + TEXT + r'[,;)]')),
]
KEY_AT = re.compile(KEY)
BENGALI = re.compile(r'[\u0980-\u09f1\u09f4-\u09ff]')
# The English table names the Bengali language in these.
BENGALI_IN_ENGLISH = {"shell.language", "desk.invoice.starterBn"}
BEFORE_KEY = re.compile(TEXT + r' \(' + KEY + r'\)')


def looks_like_text(s, keys):
    if not s or s in keys or s.startswith("/"):
        return False
    if re.fullmatch(r"[A-Za-z0-9_.:-]+", s) and ("." in s or s.isupper()):
        return False  # a code, permission or another key
    return True


def main():
    keys = set(open(sys.argv[1], encoding="utf-8").read().split())
    out = sys.stdout
    for path in sys.argv[2:]:
        name = path.rsplit("/", 1)[-1]
        section = ""
        for no, line in enumerate(open(path, encoding="utf-8"), 1):
            if line.startswith("# "):
                section = line[2:].split(":")[0].strip()
            # Each quoted key in turn, so that a quoted code before it cannot hide it.
            for at in KEY_AT.finditer(line):
                if at.group(1) not in keys:
                    continue
                for kind, rx in AFTER_KEY:
                    m = rx.match(line, at.start())
                    if not m:
                        continue
                    k, t = m.group(1), m.group(2)
                    if looks_like_text(t, keys):
                        bn = m.group(3) if kind == "table3" else ""
                        how = kind
                        if not bn and BENGALI.search(t) and k not in BENGALI_IN_ENGLISH:
                            t, bn, how = "", t, kind + "-bn"  # a quoted Bengali text
                        out.write(f"{k}\t{t}\t{bn}\t{name}:{no}\t{section}\t{how}\n")
                        break
            for m in BEFORE_KEY.finditer(line):
                t, k = m.group(1), m.group(2)
                if k in keys and looks_like_text(t, keys):
                    out.write(f"{k}\t{t}\t\t{name}:{no}\t{section}\tbefore\n")


if __name__ == "__main__":
    main()
