#!/usr/bin/env python3
"""access_mutations.py KLEIMA_IMPORT [runs=500] [seed=1] [SOURCE.mdb]

Runs kleima-import on damaged copies of an Access fixture and reports every
run that neither converted nor refused the file (a crash, a hang, memory
running out). Each copy has a few bytes changed, or a run of random bytes
written, in one of the pages that hold the catalogue's structure: the system
catalogue, the six table definitions and their data pages (found by scanning
the file), or the file is cut at a page boundary. Photograph pages are left
alone: damage there changes a photograph, which no reader can tell.

libmdb itself does not check what it reads, so the converter checks what
libmdb would trip over; this is how such gaps are found. Copies that crash
are kept as crash-<run>.mdb in the current folder.
"""
import os
import random
import resource
import struct
import subprocess
import sys
import tempfile

PAGE = 4096


def structure_pages(data):
    """Table definition pages and the data pages of real tables (not long values)."""
    pages = []
    for n in range(1, len(data) // PAGE):
        kind = data[n * PAGE]
        if kind == 2:
            pages.append(n)
        elif kind == 1 and data[n * PAGE + 4:n * PAGE + 8] != b'LVAL':
            pages.append(n)
    return pages


def limit_memory():
    resource.setrlimit(resource.RLIMIT_AS, (3 << 30, 3 << 30))


def main():
    tool = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 500
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    here = os.path.dirname(os.path.abspath(__file__))
    source = sys.argv[4] if len(sys.argv) > 4 else os.path.join(here, '..', 'tests', 'import', 'fixtures',
                                                                 'catalogue-v2000.mdb')
    data = open(source, 'rb').read()
    pages = structure_pages(data)
    outcomes = {}
    bad = 0
    with tempfile.TemporaryDirectory() as work:
        damaged = os.path.join(work, 'damaged.mdb')
        target = os.path.join(work, 'new.mdb')
        for run in range(runs):
            copy = bytearray(data)
            kind = rng.choice(['bytes', 'run', 'cut'])
            if kind == 'cut':
                copy = copy[:PAGE * rng.randint(1, len(data) // PAGE - 1)]
            else:
                page = rng.choice(pages)
                if kind == 'bytes':
                    for _ in range(rng.randint(1, 8)):
                        copy[page * PAGE + rng.randrange(PAGE)] = rng.randrange(256)
                else:
                    start = page * PAGE + rng.randrange(PAGE - 96)
                    length = rng.randint(1, 96)
                    copy[start:start + length] = bytes(rng.randrange(256) for _ in range(length))
            with open(damaged, 'wb') as out:
                out.write(copy)
            if os.path.exists(target):
                os.remove(target)
            try:
                code = subprocess.run([tool, damaged, target], capture_output=True, timeout=60,
                                      preexec_fn=limit_memory).returncode
            except subprocess.TimeoutExpired:
                code = 'hang'
            outcomes[code] = outcomes.get(code, 0) + 1
            if code not in (0, 1):
                bad += 1
                kept = f'crash-{run}.mdb'
                with open(kept, 'wb') as out:
                    out.write(copy)
                print(f'run {run} ({kind}): {code}, kept as {kept}', flush=True)
    print('outcomes (0 converted, 1 refused):', dict(sorted(outcomes.items(), key=str)))
    sys.exit(1 if bad else 0)


if __name__ == '__main__':
    main()
