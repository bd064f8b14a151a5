#!/usr/bin/env python3
"""Checks the C# binding against the library it binds.

  CheckBinding.py --library libQM150KestrelPINVOKE.so --description Description.txt <.cs files>

Every DllImport must name a symbol the library exports (else the binding
fails at its first call). Every CSharp_* export and every factory callback of
the library must be declared and called from a proxy member, except in the
areas the description does not yet name complete: those are counted, area
by area, so what is left stays in sight.
"""
import argparse
import collections
import re
import subprocess
import sys


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--library", required=True)
    ap.add_argument("--description", required=True)
    ap.add_argument("sources", nargs="+")
    a = ap.parse_args()

    nm = subprocess.run(["nm", "-D", "--defined-only", a.library], capture_output=True, text=True, check=True)
    symbols = {line.split()[-1] for line in nm.stdout.splitlines() if line.strip()}
    exports = {s for s in symbols if s.startswith("CSharp_")}
    factories = {s for s in symbols if s.startswith("SWIGRegister") and s.endswith("ObjectFactoryCallback_Kestrel")}

    area_of, class_area, complete = {}, {}, set()
    for line in open(a.description, encoding="utf-8"):
        w = line.split()
        if not w or w[0].startswith("#"):
            continue
        if w[0] == "complete":
            complete.update(w[1:])
        elif w[0] != "factory" and len(w) >= 5:
            area_of[w[4]] = w[0]
            if w[3] in ("delete", "upcast", "director") or w[1] not in class_area:
                class_area[w[1]] = w[0]
    for f in factories:
        cls = f[len("SWIGRegister"):-len("ObjectFactoryCallback_Kestrel")]
        area_of[f] = class_area.get(cls, "interop")

    text = ""
    for path in a.sources:
        text += open(path, encoding="utf-8").read() + "\n"
    # Entry point -> the C# name it is declared as.
    declared = {}
    for m in re.finditer(r'EntryPoint\s*=\s*"(\w+)"\s*\)\]\s*(?:\[[^\]]*\]\s*)*internal static extern [^(]*?(\w+)\s*\(', text):
        declared[m.group(1)] = m.group(2)
    called = set(re.findall(r"KestrelPINVOKE\.(\w+)\s*\(", text))

    failures = []
    missing = sorted(e for e in declared if e not in symbols)
    for e in missing:
        failures.append("declared but not exported by the library: " + e)

    def reached(sym):
        return sym in declared and declared[sym] in called

    todo = collections.Counter()
    for sym in sorted(exports | factories):
        if reached(sym):
            continue
        area = area_of.get(sym, "interop")
        if area in complete:
            failures.append("not reached from a proxy in the complete area %s: %s" % (area, sym))
        else:
            todo[area] += 1

    n_exports = sum(1 for s in exports if reached(s))
    n_factories = sum(1 for s in factories if reached(s))
    print("%d of %d CSharp_* exports declared and reached from a proxy" % (n_exports, len(exports)))
    print("%d of %d factory callbacks registered" % (n_factories, len(factories)))
    print("areas complete (%d): %s" % (len(complete), " ".join(sorted(complete)) or "none"))
    print("areas still to do (%d): %s" % (len(todo), ", ".join("%s %d" % (k, v) for k, v in sorted(todo.items()))))
    for f in failures:
        print("FAIL: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
