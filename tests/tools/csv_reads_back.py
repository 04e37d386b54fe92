#!/usr/bin/env python3
"""Reads `velorin-convert --dump --csv` back with Python's csv module and
compares every value with the bytes of the records.

    csv_reads_back.py VELORIN_CONVERT

Builds a velorin.bin of records whose names hold every byte from 1 to 255
(quotes, commas, CR, LF, control and accented bytes) and whose numbers are
random bit patterns (infinities, NaNs, subnormals, -0 among them) and
ordinary values. The names are checked against Python's cp1252 codec (the
five bytes it leaves undefined must become U+0081, U+008D, U+008F, U+0090
and U+009D), the numbers bit for bit, the dates against Python's own
calendar arithmetic, and the file's bytes against Python's csv writer, which
quotes by the same rule (RFC 4180, CR LF). Exits 1 on the first mismatch.
"""

import csv
import datetime
import io
import math
import os
import random
import struct
import subprocess
import sys
import tempfile

RECORD_SIZE = 129
# Offsets of the doubles, in the order of the CSV's number columns.
NUMBER_OFFSETS = [97, 57, 65, 81, 49, 73, 113, 121]
HEADING = ["index", "nom", "jj_perihelie", "date_perihelie", "q_ou_a", "e",
           "arg_perihelie", "long_noeud", "inclinaison", "magnitude_absolue",
           "parametre_pente"]
FIRST_GREGORIAN_JD = 2299160.5  # 15 October 1582, 0 h
LAST_FOUR_DIGIT_JD = 5373484.0  # late on 31 December 9999


def fail(message):
    print("csv_reads_back: " + message, file=sys.stderr)
    sys.exit(1)


def decoded_name(name):
    text = ""
    for byte in name:
        try:
            text += bytes([byte]).decode("cp1252")
        except UnicodeDecodeError:
            text += chr(byte)  # as Windows converts the undefined bytes
    return text


def random_double(rng):
    kind = rng.randrange(4)
    if kind == 0:  # any bit pattern at all
        return struct.unpack("<d", struct.pack("<Q", rng.getrandbits(64)))[0]
    if kind == 1:
        return rng.choice([0.0, -0.0, math.inf, -math.inf, math.nan, 5e-324, -5e-324,
                           2.2250738585072014e-308, 1.7976931348623157e308, 1e300, 0.1, 1 / 3])
    if kind == 2:
        return rng.uniform(-1000, 1000)
    return rng.uniform(FIRST_GREGORIAN_JD + 1, LAST_FOUR_DIGIT_JD - 1)


def records(rng):
    names = []
    every_byte = bytes(range(1, 256))
    for start in range(0, len(every_byte), 40):
        names.append(every_byte[start:start + 40])
    names += [b'Hale "Bopp", 1995', b"", b"x" * 40, b"a\r\nb", b"\r", b",", b'"']
    for _ in range(400):
        names.append(bytes(rng.randrange(1, 256) for _ in range(rng.randrange(41))))
    result = []
    for name in names:
        record = bytearray(RECORD_SIZE)
        record[9:9 + len(name)] = name
        record[105:113] = struct.pack("<d", 2451545.0)
        for offset in NUMBER_OFFSETS:
            record[offset:offset + 8] = struct.pack("<d", random_double(rng))
        result.append((name, bytes(record)))
    return result


def expected_date(jd):
    """The calendar date of a Julian Day, to the tenth of a second, where
    Python's calendar (proleptic Gregorian, years 1 to 9999) can tell it."""
    if not math.isfinite(jd) or not FIRST_GREGORIAN_JD + 1 <= jd <= LAST_FOUR_DIGIT_JD - 1:
        return None
    return datetime.datetime(2000, 1, 1, 12) + datetime.timedelta(days=jd - 2451545.0)


def main():
    if len(sys.argv) != 2:
        fail("usage: csv_reads_back.py VELORIN_CONVERT")
    rng = random.Random(20260101)
    made = records(rng)
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "velorin.bin")
        with open(path, "wb") as out:
            out.write(b"".join(record for _, record in made))
        run = subprocess.run([sys.argv[1], "--dump", "--csv", path], capture_output=True, timeout=60)
    if run.returncode != 0 or run.stderr:
        fail("exit %d, stderr %r" % (run.returncode, run.stderr))
    raw = run.stdout
    text = raw.decode("utf-8")  # strict: the names must be valid UTF-8
    rows = list(csv.reader(io.StringIO(text, newline=""), strict=True))

    rewritten = io.StringIO(newline="")
    csv.writer(rewritten, lineterminator="\r\n").writerows(rows)
    if rewritten.getvalue() != text:
        fail("the file is not what Python's RFC 4180 writer gives for the same rows")

    if rows[0] != HEADING:
        fail("heading %r" % rows[0])
    if len(rows) != 1 + len(made):
        fail("%d rows for %d records" % (len(rows) - 1, len(made)))
    dates_checked = 0
    for index, ((name, record), row) in enumerate(zip(made, rows[1:])):
        if len(row) != len(HEADING) or row[0] != str(index):
            fail("row %d: %r" % (index, row))
        if row[1] != decoded_name(name):
            fail("row %d: name %r, expected %r" % (index, row[1], decoded_name(name)))
        for column, offset in zip([2, 4, 5, 6, 7, 8, 9, 10], NUMBER_OFFSETS):
            stored = record[offset:offset + 8]
            value = struct.unpack("<d", stored)[0]
            if math.isnan(value):
                if row[column] != "nan":
                    fail("row %d column %d: %r for a NaN" % (index, column, row[column]))
            elif struct.pack("<d", float(row[column])) != stored:
                fail("row %d column %d: %r reads back as another double than %r"
                     % (index, column, row[column], value))
            elif row[column] in ("inf", "-inf") or "infinity" in row[column].lower():
                if row[column] != ("inf" if value > 0 else "-inf"):
                    fail("row %d: infinity spelt %r" % (index, row[column]))
        jd = struct.unpack("<d", record[97:105])[0]
        expected = expected_date(jd)
        if not math.isfinite(jd) or abs(jd) > 1e9:
            if row[3] != "":
                fail("row %d: date %r for Julian Day %r" % (index, row[3], jd))
        elif expected is not None:
            shown = datetime.datetime.strptime(row[3], "%Y-%m-%dT%H:%M:%S.%f")
            if abs((shown - expected).total_seconds()) > 0.051:
                fail("row %d: date %s for Julian Day %r, expected %s" % (index, row[3], jd, expected))
            dates_checked += 1
    if dates_checked < 50:
        fail("only %d dates could be checked" % dates_checked)
    print("csv_reads_back: %d records, %d dates checked" % (len(made), dates_checked))


if __name__ == "__main__":
    main()
