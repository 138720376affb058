#!/usr/bin/env python3
"""Checks that moc writes the same code for the test targets with and without include
paths, as the build runs it for them (cmake/moc-without-includes.sh.in).

Usage: scripts/check-moc.py [build folder]   (default: build)
Prints each file whose code differs and exits 1 if there is one."""
import concurrent.futures
import glob
import json
import os
import re
import subprocess
import sys

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, 'build'))
jobs = {}
for info in glob.glob(os.path.join(build, 'tests', '**', '*_autogen.dir', 'AutogenInfo.json'),
                      recursive=True):
    d = json.load(open(info))
    base = [d['QT_MOC_EXECUTABLE'] if 'moc-without' not in d['QT_MOC_EXECUTABLE']
            else '/usr/lib/qt5/bin/moc', '--include', d['MOC_PREDEFS_FILE']]
    base += ['-D' + x for x in d['MOC_DEFINITIONS']]
    incs = ['-I' + i for i in d['MOC_INCLUDES']]
    files = [s[0] for s in d.get('SOURCES', []) + d.get('HEADERS', []) if 'M' in s[1]]
    for f in files:
        try:
            text = open(f, errors='ignore').read()
        except OSError:
            continue
        if re.search(r'\bQ_(OBJECT|GADGET|NAMESPACE)\b', text):
            jobs.setdefault(f, (base, incs))


def body(out):
    return [l for l in out.splitlines() if not l.startswith('** Created')]


def compare(item):
    f, (base, incs) = item
    full = subprocess.run(base + incs + [f], capture_output=True, text=True)
    bare = subprocess.run(base + [f], capture_output=True, text=True)
    # A file that fails without the include paths is read again with them.
    same = bare.returncode != 0 or body(full.stdout) == body(bare.stdout)
    return f, same


bad = 0
with concurrent.futures.ThreadPoolExecutor(os.cpu_count()) as pool:
    for f, same in pool.map(compare, sorted(jobs.items())):
        if not same:
            bad += 1
            print('differs:', f)
print(f'check-moc: {len(jobs)} files, {bad} differ')
sys.exit(1 if bad else 0)
