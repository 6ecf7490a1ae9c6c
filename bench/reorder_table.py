#!/usr/bin/env python3
"""Puts the rows of a dBase table out of order, in place, for benchmarks.

usage: reorder_table.py TABLE reverse|random [COPIES]

"reverse" turns the row order round; "random" shuffles the rows (always the
same way). With COPIES every row is repeated that many times first, so that
a table of a generated game grows to a given number of rows. The header
(row count at byte 4, header length at byte 8, row length at byte 10, all
little-endian) and what follows the rows are kept.
"""
import random
import struct
import sys


def main():
    path, how = sys.argv[1], sys.argv[2]
    copies = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    with open(path, "rb") as f:
        data = f.read()
    count, = struct.unpack_from("<I", data, 4)
    header, size = struct.unpack_from("<HH", data, 8)
    rows = [data[header + i * size:header + (i + 1) * size]
            for i in range(count)] * copies
    rest = data[header + count * size:]
    if how == "reverse":
        rows.reverse()
    else:
        random.Random(5).shuffle(rows)
    head = bytearray(data[:header])
    struct.pack_into("<I", head, 4, len(rows))
    with open(path, "wb") as f:
        f.write(head)
        for row in rows:
            f.write(row)
        f.write(rest)


if __name__ == "__main__":
    main()
