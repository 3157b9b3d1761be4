#!/usr/bin/env python3
"""Counts the rows that differ between two tables of the compare bench, doubles bit for bit.

    differing.py SQLITE_FILE WEB_DUMP     the source (SQLite) against the web table
    differing.py DUMP_A DUMP_B            two MariaDB tables

A dump is `mariadb -B -N` output of "SELECT <columns> ... ORDER BY <key>"; the SQLite side is
read with the same column list. A row one side lacks counts once; a double counts as equal
only when both sides hold the same 64-bit value (MariaDB prints the shortest text that reads
back as the stored double, and the SQLite side is read as a double).
"""
import sqlite3
import sys

COLUMNS = ["Codice", "Nome", "Nota", "Prezzo", "Giorno", "Qta", "Marca", "Colore", "Peso",
           "Attivo"]
DOUBLES = {3, 8}
INTEGERS = {5}
BOOLEANS = {9}


def normal(value, column):
    if value is None or value == "NULL":
        return None
    if column in DOUBLES:
        return float(value).hex()
    if column in INTEGERS:
        return int(value)
    if column in BOOLEANS:
        return 1 if int(value) != 0 else 0
    return str(value)


def from_dump(path):
    rows = {}
    with open(path, encoding="latin-1") as dump:
        for line in dump:
            fields = line.rstrip("\n").split("\t")
            rows[fields[0]] = tuple(normal(v, c) for c, v in enumerate(fields))
    return rows


def from_sqlite(path):
    connection = sqlite3.connect(path)
    rows = {}
    for row in connection.execute("SELECT %s FROM Articoli" % ", ".join(COLUMNS)):
        rows[row[0]] = tuple(normal(v, c) for c, v in enumerate(row))
    return rows


def read(path):
    with open(path, "rb") as f:
        is_sqlite = f.read(16) == b"SQLite format 3\x00"
    return from_sqlite(path) if is_sqlite else from_dump(path)


def main():
    a, b = read(sys.argv[1]), read(sys.argv[2])
    print(sum(1 for k in a.keys() | b.keys() if a.get(k) != b.get(k)))


if __name__ == "__main__":
    main()
