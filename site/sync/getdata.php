<?php
// Writes the changed rows of a web table into the exchange file (gzip) in the account's
// sync area: `second_param` + ".gz" (an unattended run's folder, e.g. sync2/tmpdb.txt.gz)
// or tmpdb.txt.gz. Changed rows are those the web application marked new, changed or
// deleted: "A", "U", "D" on an older site; "B", "V", "E" and, for the same changes, "A",
// "U", "D" when the request says pervers5=1 (the table's default gives "A" to a row inserted
// without a mark, and applications written for older sites mark with those). The file
// always carries "A", "U", "D", the letters the client matches. With othermarks=1 a row
// marked with any other letter comes too, with its own letter, for the client to name it.
// Published rows ("S") never come back. Dates follow the request's date_format.
declare(strict_types=1);

require_once __DIR__ . '/../lib/auth.php';
require_once __DIR__ . '/../lib/webtable.php';
require_once __DIR__ . '/../lib/exchange.php';
require_once __DIR__ . '/../lib/numbers.php';

const FILE_LETTERS = [
    'old' => ['A' => 'A', 'U' => 'U', 'D' => 'D'],
    'version5' => ['B' => 'A', 'V' => 'U', 'E' => 'D', 'A' => 'A', 'U' => 'U', 'D' => 'D'],
];

require_post();
$login = authenticate();
$db = open_account_db($login);
$table = WebTable::fromRequest($db, form_field('table'));
$columns = $table->exchangeColumns(query_field('sColumns'));
$letters = FILE_LETTERS[form_field('pervers5') === '1' ? 'version5' : 'old'];
$target = exchange_file($login, query_field('second_param'));
$datePattern = trim((string) form_field('date_format'));
$pattern = parse_date_pattern($datePattern === '' ? EXCHANGE_DEFAULT_DATE_FORMAT : $datePattern);

$otherMarks = form_field('othermarks') === '1';
[$where, $parameters] = changed_rows_condition($table, array_keys($letters), $otherMarks);
$kinds = array_map(static fn (string $c): string => value_kind($table->column($c)['DATA_TYPE']), $columns);
$terms = array_map(static fn (string $c, string $kind): string => selected_term($c, $kind), $columns, $kinds);
$select = 'SELECT ' . implode(', ', [quote_identifier('SyncStatus'), ...$terms])
    . ' FROM ' . $table->quoted() . ' WHERE ' . $where;

$writer = new GzipExchangeWriter($target);
$rows = 0;
try {
    $db->setAttribute(PDO::MYSQL_ATTR_USE_BUFFERED_QUERY, false);
    $query = $db->query(bound_statement($db, $select, $parameters));
    $buffer = '';
    while (($row = $query->fetch(PDO::FETCH_NUM)) !== false) {
        $line = exchange_field(file_letter($letters, $row[0]));
        foreach ($kinds as $i => $kind) {
            $line .= exchange_field(exchange_value($row[$i + 1], $kind, $pattern));
        }
        $buffer .= $line . "\r\n";
        $rows++;
        if (strlen($buffer) >= 1 << 20) {
            $writer->write($buffer);
            $buffer = '';
        }
    }
    $writer->write($buffer);
} catch (PDOException $e) {
    $writer->discard();
    refuse(ANSWER_DATABASE_ERROR, database_error_text($e));
}
$writer->commit();
succeed((string) $rows);

/** The file's letter of a row's mark: the client's for a change, any other as it is. */
function file_letter(array $letters, ?string $mark): ?string
{
    return $mark === null ? null : ($letters[strtoupper($mark)] ?? $mark);
}

/**
 * The rows marked as changes or, with $otherMarks, every row not published ("S").
 *
 * @return array{0: string, 1: array}
 */
function changed_rows_condition(WebTable $table, array $states, bool $otherMarks): array
{
    $where = $otherMarks
        ? "(`SyncStatus` <> 'S' OR `SyncStatus` IS NULL)"
        : '`SyncStatus` IN (' . implode(', ', array_fill(0, count($states), '?')) . ')';
    $parameters = $otherMarks ? [] : $states;
    $series = query_field('c_serie');
    if ($series !== null && $series !== '' && $table->has('c_serie')) {
        $where .= ' AND `c_serie` = ?';
        $parameters[] = $series;
        $type = query_field('c_type');
        if (in_array($type, ['company', 'person'], true) && $table->has('c_gentype')) {
            $where .= ' AND `c_gentype` = ?';
            $parameters[] = $type;
        }
    }
    $order = query_field('sync_order');
    if ($order !== null && (int) $order > 0 && $table->has('u_sync_order')) {
        $where .= ' AND `u_sync_order` <> 0';
    }
    return [$where, $parameters];
}

function value_kind(string $dataType): string
{
    return match (strtolower($dataType)) {
        'date', 'datetime', 'timestamp' => 'date',
        'bit' => 'bit',
        'float' => 'float',
        default => 'text',
    };
}

// MariaDB writes a FLOAT with 6 significant digits (16777216 as 16777200): the column is read
// as the double that holds its value exactly, and written with the digits that give it back.
function selected_term(string $column, string $kind): string
{
    $name = quote_identifier($column);
    return $kind === 'float' ? "CAST($name AS DOUBLE)" : $name;
}

function exchange_value(?string $value, string $kind, array $pattern): ?string
{
    if ($value === null) {
        return null;
    }
    return match ($kind) {
        'date' => format_date($value, $pattern),
        'bit' => (string) hexdec(bin2hex($value)),
        'float' => single_precision_text((float) $value),
        default => $value,
    };
}
