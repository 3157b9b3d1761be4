<?php
// A web table named by a request: its name and every column name from the request are
// checked against the account database's catalog before they reach SQL.
declare(strict_types=1);

require_once __DIR__ . '/response.php';
require_once __DIR__ . '/text.php';

final class WebTable
{
    /** @param array<string, array> $columns catalog rows keyed by lower-case name, in table order */
    private function __construct(
        public readonly string $name,
        public readonly array $columns,
        public readonly array $primaryKey,
    ) {
    }

    /** The table the request's `table` field names (backquoted or bare) in the connection's database. */
    public static function fromRequest(PDO $db, ?string $requested): self
    {
        $name = trim((string) $requested);
        if (strlen($name) >= 2 && $name[0] === '`' && $name[strlen($name) - 1] === '`') {
            $name = substr($name, 1, -1);
        }
        if ($name === '' || strpbrk($name, "`\0") !== false) {
            refuse(ANSWER_BAD_REQUEST, 'Invalid table name');
        }
        $query = $db->prepare('SELECT COLUMN_NAME, DATA_TYPE, COLUMN_TYPE, CHARACTER_SET_NAME, COLLATION_NAME'
            . ' FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ?'
            . ' ORDER BY ORDINAL_POSITION');
        $query->execute([$name]);
        $columns = [];
        foreach ($query->fetchAll(PDO::FETCH_ASSOC) as $row) {
            $columns[strtolower($row['COLUMN_NAME'])] = $row;
        }
        if ($columns === []) {
            refuse(ANSWER_NOT_FOUND, "Table $name does not exist");
        }
        $keyQuery = $db->prepare('SELECT COLUMN_NAME FROM information_schema.STATISTICS'
            . " WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ? AND INDEX_NAME = 'PRIMARY' ORDER BY SEQ_IN_INDEX");
        $keyQuery->execute([$name]);
        return new self($name, $columns, $keyQuery->fetchAll(PDO::FETCH_COLUMN));
    }

    public function quoted(): string
    {
        return quote_identifier($this->name);
    }

    public function has(string $column): bool
    {
        return isset($this->columns[strtolower($column)]);
    }

    public function column(string $column): array
    {
        return $this->columns[strtolower($column)];
    }

    /**
     * The data columns of the exchange file, in file order (the status comes first in the
     * file and is not part of this list). From the request's list (brackets, quotes and
     * blanks removed; SyncStatus skipped) or, when the request gives none, the table's
     * columns by name, as the client orders a plain sync's columns.
     *
     * @return string[] catalog names
     */
    public function exchangeColumns(?string $requested): array
    {
        if (!$this->has('SyncStatus')) {
            refuse(ANSWER_BAD_REQUEST, "Table {$this->name} has no SyncStatus column");
        }
        $list = str_replace(['[', ']', '`', '"', ' '], '', (string) $requested);
        if ($list === '') {
            $names = array_values(array_filter(
                array_map(static fn (array $c): string => $c['COLUMN_NAME'], $this->columns),
                static fn (string $n): bool => strcasecmp($n, 'SyncStatus') !== 0
            ));
            usort($names, static fn (string $a, string $b): int => strcmp(column_sort_key($a), column_sort_key($b)));
            return $names;
        }
        $names = [];
        foreach (explode(',', $list) as $item) {
            if ($item === '' || !$this->has($item)) {
                refuse(ANSWER_BAD_REQUEST, "Unknown column '$item' in table {$this->name}");
            }
            $name = $this->column($item)['COLUMN_NAME'];
            if (strcasecmp($name, 'SyncStatus') === 0) {
                continue;
            }
            if (in_array($name, $names, true)) {
                refuse(ANSWER_BAD_REQUEST, "Column '$item' listed twice");
            }
            $names[] = $name;
        }
        return $names;
    }
}

/**
 * The form a column name is ordered by, as the client orders a plain sync's columns: every
 * letter case-folded (one character to one, accented capitals included), compared by its
 * UTF-8 bytes, which is the order of the folded characters. Catalog names are latin1, which
 * in MariaDB is Windows-1252.
 */
function column_sort_key(string $name): string
{
    return mb_convert_case(cp1252_to_utf8($name), MB_CASE_FOLD_SIMPLE, 'UTF-8');
}

function quote_identifier(string $name): string
{
    return '`' . str_replace('`', '``', $name) . '`';
}
