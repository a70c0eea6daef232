#!/usr/bin/env python3
"""make_large_access.py SOURCE.mdb OUTPUT.mdb [stamps=20000]

Grows a small Access (Jet 4) catalogue into a large one for measuring the
conversion: appends data pages holding copies of the stamps (Kleima) and of
their collection records (ItemsCol) under new keys. The copies keep their
long-value headers, so each new stamp's photograph is one of the source's own
(only the smaller ones are used, as in a real catalogue that fits Access's
2 GB), read through the same page chain. The tables' row counts and AutoNumber
counters are raised to match, and their page maps are switched to "unknown",
so that readers find the new pages by scanning the file.

Only for benchmarks: Access itself would want a compact and repair of it.
"""
import struct
import sys

PAGE = 4096
ROW_COUNT = 12          # Jet 4 data page: row count, then the row offsets
TDEF_ROWS = 16          # Jet 4 table definition: row count, then the AutoNumber counter
TDEF_USAGE_MAP = 55     # Jet 4 table definition: pointer to the page map


def page(data, n):
    return data[n * PAGE:(n + 1) * PAGE]


def live_rows(pg):
    """(row bytes) of the live rows of a data page."""
    count = struct.unpack_from('<H', pg, ROW_COUNT)[0]
    rows = []
    end = PAGE
    for i in range(count):
        word = struct.unpack_from('<H', pg, ROW_COUNT + 2 + 2 * i)[0]
        start = word & 0x1fff
        if not word & 0xc000:
            rows.append(bytes(pg[start:end]))
        end = start
    return rows


def table_pages(data, tdef):
    return [n for n in range(len(data) // PAGE)
            if data[n * PAGE] == 1 and struct.unpack_from('<I', data, n * PAGE + 4)[0] == tdef]


def pack_pages(rows, tdef):
    pages = []
    current = []
    used = 0
    for row in rows + [None]:
        if row is None or ROW_COUNT + 2 + 2 * (len(current) + 1) + used + len(row) > PAGE - 16:
            if current:
                pg = bytearray(PAGE)
                pg[0], pg[1] = 1, 1
                struct.pack_into('<I', pg, 4, tdef)
                struct.pack_into('<H', pg, ROW_COUNT, len(current))
                pos = PAGE
                for i, r in enumerate(current):
                    pos -= len(r)
                    pg[pos:pos + len(r)] = r
                    struct.pack_into('<H', pg, ROW_COUNT + 2 + 2 * i, pos)
                struct.pack_into('<H', pg, 2, pos - ROW_COUNT - 2 - 2 * len(current))
                pages.append(bytes(pg))
            current, used = [], 0
            if row is None:
                break
        current.append(row)
        used += len(row)
    return pages


def main():
    source, output = sys.argv[1], sys.argv[2]
    stamps = int(sys.argv[3]) if len(sys.argv) > 3 else 20000
    data = bytearray(open(source, 'rb').read())

    # The two tables by their definition pages, known by a column name of each.
    def tdef_with(column):
        name = column.encode('utf-16-le')
        return next(n for n in range(len(data) // PAGE) if data[n * PAGE] == 2 and name in page(data, n))

    def rows_of(tdef):
        return [r for p in table_pages(data, tdef) for r in live_rows(page(data, p))]

    kleima, items = tdef_with('tPhoto'), tdef_with('tInCol')

    def grow(tdef, rows, count, first_key):
        new_rows = []
        for i in range(count):
            row = bytearray(rows[i % len(rows)])
            struct.pack_into('<i', row, 2, first_key + i)
            new_rows.append(bytes(row))
        return new_rows

    # Stamps whose photograph is small, as most of a real collection's are.
    kleima_rows = rows_of(kleima)
    small = [r for r in kleima_rows if struct.unpack_from('<i', r, 2)[0] in (3, 6, 8, 22, 27, 28, 31)] or kleima_rows
    appended = []
    for tdef, rows, key_base in ((kleima, small, 1000), (items, rows_of(items), 1000)):
        new_rows = grow(tdef, rows, stamps, key_base)
        pages = pack_pages(new_rows, tdef)
        appended.extend(pages)
        t = tdef * PAGE
        old_rows = struct.unpack_from('<I', data, t + TDEF_ROWS)[0]
        struct.pack_into('<I', data, t + TDEF_ROWS, old_rows + stamps)
        struct.pack_into('<I', data, t + TDEF_ROWS + 4, key_base + stamps - 1)
        # An unknown map type makes readers scan every page for the table's own.
        pg_row = struct.unpack_from('<I', data, t + TDEF_USAGE_MAP)[0]
        map_page, map_row = pg_row >> 8, pg_row & 0xff
        word = struct.unpack_from('<H', data, map_page * PAGE + ROW_COUNT + 2 + 2 * map_row)[0]
        data[map_page * PAGE + (word & 0x1fff)] = 0x7f
    with open(output, 'wb') as out:
        out.write(data)
        for pg in appended:
            out.write(pg)


if __name__ == '__main__':
    main()
