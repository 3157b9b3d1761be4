<?php
// The columns of one web table of the requested web database, in column order: one <field>
// child of <response> per column, with its name, its type word, its length and whether it
// belongs to the primary key ("yes"); SyncStatus, the sync's own bookkeeping, is left out.
// A table the database lacks answers a description.
declare(strict_types=1);

require_once __DIR__ . '/../lib/auth.php';

require_post();
$login = authenticate();
$table = required_form_field('table');
$db = open_account_db($login);
try {
    $query = $db->prepare(
        "SELECT column_name, data_type, "
        . "COALESCE(character_maximum_length, numeric_precision, datetime_precision, 0), column_key "
        . "FROM information_schema.columns WHERE table_schema = DATABASE() AND table_name = ? "
        . "AND column_name <> 'SyncStatus' "
        . "ORDER BY ordinal_position"
    );
    $query->execute([$table]);
    $rows = $query->fetchAll(PDO::FETCH_NUM);
} catch (PDOException $e) {
    refuse(ANSWER_DATABASE_ERROR, database_error_text($e));
}
if (count($rows) === 0) {
    refuse(ANSWER_NOT_FOUND, 'Table not found: ' . $table);
}
$xml = '<?xml version="1.0" encoding="UTF-8"?><response>';
foreach ($rows as [$name, $type, $length, $key]) {
    $xml .= '<field name="' . xml_text((string) $name) . '" typ="' . xml_text((string) $type)
        . '" len="' . (int) $length . '" key="' . ($key === 'PRI' ? 'yes' : 'no') . '"/>';
}
answer_document($xml . '</response>');
