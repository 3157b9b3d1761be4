<?php
// Takes the uploaded exchange file (gzip, in the account's sync area: `second_param` + ".gz"
// or tmpdb.txt.gz) into a web table, all or nothing. Rows in state "D" delete the web row
// with the same key; every other row is inserted or updated by key and stored as "S", so
// it does not come back in the next fetch. The file's columns are the request's sColumns
// in order, or, without a list, the table's columns by name. The file is loaded in bulk.
// A web-product contacts sync publishes one series of one kind: its rows are matched on the
// key columns the sync registered for its series (zk_contacts_syncseries), inside that
// series only, and new rows take the series and kind; a series nobody registered keys on
// the table's own key, which the file must then carry.
declare(strict_types=1);

require_once __DIR__ . '/../lib/auth.php';
require_once __DIR__ . '/../lib/webtable.php';
require_once __DIR__ . '/../lib/exchange.php';

const UPLOAD_STATES = ['A', 'U', 'W', 'D', '', 'B', 'V', 'E'];
const DELETE_STATES = ['D', 'E'];

require_post();
$login = authenticate();
$db = open_account_db($login, sync_area($login));
$table = WebTable::fromRequest($db, form_field('table'));
$columns = $table->exchangeColumns(query_field('sColumns'));
$stage = stage_table_name(query_field('my_tmp'));
$extras = contacts_extras($table, $columns);
$scope = contacts_scope($table);
$seriesKeys = $scope === null ? null : registered_series_keys($db, $table, $scope);
$keys = $seriesKeys ?? ($table->primaryKey === [] ? $columns : $table->primaryKey);
foreach ($keys as $key) {
    if (!in_array($key, $columns, true)) {
        refuse(ANSWER_BAD_REQUEST, $scope === null
            ? "Key column $key is not in the column list"
            : ($seriesKeys === null
                ? "Contact series {$scope['series']} has no registered key columns and the column list lacks the key column $key"
                : "Key column $key of contact series {$scope['series']} is not in the column list"));
    }
}
$file = new UnpackedExchangeFile(exchange_file($login, query_field('second_param')));

try {
    $db->exec('DROP TEMPORARY TABLE IF EXISTS ' . quote_identifier($stage));
    $db->exec(stage_definition($table, $columns, $stage));
    $db->beginTransaction();
    $db->exec('LOAD DATA LOCAL INFILE ' . $db->quote($file->path) . ' INTO TABLE ' . quote_identifier($stage)
        . " CHARACTER SET latin1 FIELDS TERMINATED BY '\\t' ENCLOSED BY '\"' ESCAPED BY '\\\\'"
        . " LINES TERMINATED BY '\\r\\n' ("
        . implode(', ', array_map('quote_identifier', ['SyncStatus', ...$columns])) . ', @line_end)');
    refuse_load_warnings($db);
    refuse_unknown_states($db, $stage);
    $rows = (int) $db->query('SELECT COUNT(*) FROM ' . quote_identifier($stage))->fetchColumn();
    if ($seriesKeys === null) {
        $db->exec(delete_statement($table, $stage, $keys, $table->primaryKey === []));
        $db->exec(bound_statement($db, upsert_statement($table, $stage, $columns, array_keys($extras)), $extras));
    } else {
        publish_series($db, $table, $stage, $columns, $keys, $extras, $scope);
    }
    $db->commit();
} catch (PDOException $e) {
    if ($db->inTransaction()) {
        $db->rollBack();
    }
    refuse(ANSWER_DATABASE_ERROR, database_error_text($e));
}
succeed((string) $rows);

/** The per-slot work table the client names (my_tmp); it lives as a temporary table of this request. */
function stage_table_name(?string $requested): string
{
    if ($requested === null || $requested === '') {
        return '__publish_stage';
    }
    if (!preg_match('/^[A-Za-z0-9_]{1,64}$/D', $requested)) {
        refuse(ANSWER_BAD_REQUEST, 'Invalid work table name');
    }
    return $requested;
}

/** Every column nullable, so the file's values arrive unchanged and faults show on the web table. */
function stage_definition(WebTable $table, array $columns, string $stage): string
{
    $definitions = ['`SyncStatus` VARCHAR(4) NULL'];
    foreach ($columns as $name) {
        $column = $table->column($name);
        $definition = quote_identifier($name) . ' ' . $column['COLUMN_TYPE'];
        if ($column['CHARACTER_SET_NAME'] !== null) {
            $definition .= ' CHARACTER SET ' . $column['CHARACTER_SET_NAME'] . ' COLLATE ' . $column['COLLATION_NAME'];
        }
        $definitions[] = $definition . ' NULL';
    }
    // Aria: the rows only pass through, so they need no transaction log of their own; the
    // web table's change stays all or nothing in the request's transaction.
    return 'CREATE TEMPORARY TABLE ' . quote_identifier($stage) . ' (' . implode(', ', $definitions) . ') ENGINE=Aria';
}

function refuse_load_warnings(PDO $db): void
{
    foreach ($db->query('SHOW WARNINGS LIMIT 5')->fetchAll(PDO::FETCH_ASSOC) as $warning) {
        if ($warning['Level'] !== 'Note') {
            $db->rollBack();
            refuse(ANSWER_BAD_REQUEST, 'Invalid exchange file: ' . $warning['Message'] . ' (' . $warning['Code'] . ')');
        }
    }
}

function refuse_unknown_states(PDO $db, string $stage): void
{
    $known = implode(', ', array_map(static fn (string $s): string => "'$s'", UPLOAD_STATES));
    $bad = $db->query('SELECT COUNT(*) FROM ' . quote_identifier($stage)
        . " WHERE `SyncStatus` IS NULL OR `SyncStatus` NOT IN ($known)")->fetchColumn();
    if ((int) $bad > 0) {
        $db->rollBack();
        refuse(ANSWER_BAD_REQUEST, "Invalid exchange file: $bad rows with an unknown state");
    }
}

/** The web-product contacts fields: the series and its kind for the published rows, when the table keeps them. */
function contacts_extras(WebTable $table, array $columns): array
{
    $extras = [];
    if (query_field('zksync') !== '1') {
        return $extras;
    }
    $series = query_field('c_serie');
    if ($series !== null && $series !== '' && $table->has('c_serie') && !in_array('c_serie', array_map('strtolower', $columns), true)) {
        $extras[$table->column('c_serie')['COLUMN_NAME']] = $series;
    }
    $type = query_field('c_type');
    if (in_array($type, ['company', 'person'], true) && $table->has('c_gentype')
        && !in_array('c_gentype', array_map('strtolower', $columns), true)) {
        $extras[$table->column('c_gentype')['COLUMN_NAME']] = $type;
    }
    return $extras;
}

function delete_statement(WebTable $table, string $stage, array $keys, bool $nullSafe): string
{
    $match = implode(' AND ', array_map(
        static fn (string $k): string => 'w.' . quote_identifier($k) . ($nullSafe ? ' <=> ' : ' = ') . 's.' . quote_identifier($k),
        $keys
    ));
    $states = implode(', ', array_map(static fn (string $s): string => "'$s'", DELETE_STATES));
    return 'DELETE w FROM ' . $table->quoted() . ' AS w JOIN ' . quote_identifier($stage) . " AS s ON $match"
        . " WHERE s.`SyncStatus` IN ($states)";
}

function upsert_statement(WebTable $table, string $stage, array $columns, array $extraColumns): string
{
    $targets = array_map('quote_identifier', ['SyncStatus', ...$columns, ...$extraColumns]);
    $sources = ["'S'", ...array_map(static fn (string $c): string => 's.' . quote_identifier($c), $columns),
        ...array_fill(0, count($extraColumns), '?')];
    $updates = array_map(
        static fn (string $c): string => $table->quoted() . '.' . $c . ' = VALUES(' . $c . ')',
        $targets
    );
    $states = implode(', ', array_map(static fn (string $s): string => "'$s'", DELETE_STATES));
    return 'INSERT INTO ' . $table->quoted() . ' (' . implode(', ', $targets) . ') SELECT ' . implode(', ', $sources)
        . ' FROM ' . quote_identifier($stage) . " AS s WHERE s.`SyncStatus` NOT IN ($states)"
        . ' ON DUPLICATE KEY UPDATE ' . implode(', ', $updates);
}

/**
 * The series a contacts publish is confined to: the request's series code and, when the
 * table tells kinds apart, its kind; null for any other publish.
 *
 * @return array{series: string, type: ?string}|null
 */
function contacts_scope(WebTable $table): ?array
{
    $series = query_field('c_serie');
    if (query_field('zksync') !== '1' || $series === null || $series === '' || !$table->has('c_serie')) {
        return null;
    }
    $type = query_field('c_type');
    return ['series' => $series,
        'type' => in_array($type, ['company', 'person'], true) && $table->has('c_gentype') ? $type : null];
}

/**
 * The key columns the series' sync registered, as catalog names; null when the series (of
 * this kind) is not registered.
 *
 * @return string[]|null
 */
function registered_series_keys(PDO $db, WebTable $table, array $scope): ?array
{
    try {
        $registry = $db->query("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = DATABASE()"
            . " AND table_name = 'zk_contacts_syncseries'")->fetchColumn();
        if ((int) $registry === 0) {
            return null;
        }
        $query = $db->prepare('SELECT cs_fields FROM zk_contacts_syncseries WHERE cs_serie = ?'
            . ($scope['type'] === null ? '' : ' AND cs_type = ?'));
        $query->execute($scope['type'] === null ? [$scope['series']] : [$scope['series'], $scope['type']]);
        $fields = $query->fetchColumn();
    } catch (PDOException $e) {
        refuse(ANSWER_DATABASE_ERROR, database_error_text($e));
    }
    if ($fields === false || trim((string) $fields) === '') {
        return null;
    }
    $keys = [];
    foreach (explode('`', (string) $fields) as $name) {
        if (!$table->has($name)) {
            refuse(ANSWER_BAD_REQUEST, "Key column $name of contact series {$scope['series']} is not a column of table {$table->name}");
        }
        $keys[] = $table->column($name)['COLUMN_NAME'];
    }
    return $keys;
}

/** Deletes, updates and inserts the file's rows inside the series, matched on the series' key. */
function publish_series(PDO $db, WebTable $table, string $stage, array $columns, array $keys, array $extras, array $scope): void
{
    $staged = quote_identifier($stage);
    $grouped = implode(', ', array_map('quote_identifier', $keys));
    $repeated = $db->query("SELECT COUNT(*) FROM (SELECT 1 FROM $staged GROUP BY $grouped HAVING COUNT(*) > 1) AS r")
        ->fetchColumn();
    if ((int) $repeated > 0) {
        $db->rollBack();
        refuse(ANSWER_BAD_REQUEST, "Invalid exchange file: $repeated keys of contact series {$scope['series']} given more than once");
    }
    $match = implode(' AND ', array_map(
        static fn (string $k): string => 'w.' . quote_identifier($k) . ' <=> s.' . quote_identifier($k),
        $keys
    ));
    $inSeries = 'w.`c_serie` = ?' . ($scope['type'] === null ? '' : ' AND w.`c_gentype` = ?');
    $seriesValues = $scope['type'] === null ? [$scope['series']] : [$scope['series'], $scope['type']];
    $states = implode(', ', array_map(static fn (string $s): string => "'$s'", DELETE_STATES));

    $db->exec(bound_statement($db, 'DELETE w FROM ' . $table->quoted() . " AS w JOIN $staged AS s ON $match"
        . " WHERE s.`SyncStatus` IN ($states) AND $inSeries", $seriesValues));

    $assignments = ["w.`SyncStatus` = 'S'"];
    foreach ($columns as $c) {
        $assignments[] = 'w.' . quote_identifier($c) . ' = s.' . quote_identifier($c);
    }
    foreach (array_keys($extras) as $c) {
        $assignments[] = 'w.' . quote_identifier($c) . ' = ?';
    }
    $db->exec(bound_statement($db, 'UPDATE ' . $table->quoted() . " AS w JOIN $staged AS s ON $match SET " . implode(', ', $assignments)
        . " WHERE s.`SyncStatus` NOT IN ($states) AND $inSeries", [...array_values($extras), ...$seriesValues]));

    $targets = array_map('quote_identifier', ['SyncStatus', ...$columns, ...array_keys($extras)]);
    $sources = ["'S'", ...array_map(static fn (string $c): string => 's.' . quote_identifier($c), $columns),
        ...array_fill(0, count($extras), '?')];
    $db->exec(bound_statement($db, 'INSERT INTO ' . $table->quoted() . ' (' . implode(', ', $targets) . ') SELECT ' . implode(', ', $sources)
        . " FROM $staged AS s WHERE s.`SyncStatus` NOT IN ($states)"
        . ' AND NOT EXISTS (SELECT 1 FROM ' . $table->quoted() . " AS w WHERE $match AND $inSeries)",
        [...array_values($extras), ...$seriesValues]));
}
