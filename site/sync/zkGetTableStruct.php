<?php
// The columns of one table of the requested web database, in column order: one <field> per
// column with the attributes name, typ (the bare type word), len (the character length of a
// text column, else the numeric precision or 0) and key ("yes" for the primary key's
// columns), in that order. An unknown table is answered with a description and no field.
declare(strict_types=1);

require_once __DIR__ . '/../lib/auth.php';

require_post();
$login = authenticate();
$table = required_form_field('table');
$db = open_account_db($login);
try {
    $query = $db->prepare(
        "SELECT column_name, data_type, "
        . "COALESCE(character_maximum_length, numeric_precision, 0), column_key "
        . "FROM information_schema.columns WHERE table_schema = DATABASE() AND table_name = ? "
        . "ORDER BY ordinal_position"
    );
    $query->execute([$table]);
    $rows = $query->fetchAll(PDO::FETCH_NUM);
} catch (PDOException $e) {
    refuse(ANSWER_DATABASE_ERROR, database_error_text($e));
}
if (count($rows) === 0) {
    refuse(ANSWER_NOT_FOUND, 'Unknown table ' . $table);
}
$xml = '<?xml version="1.0" encoding="UTF-8"?><response>';
foreach ($rows as [$name, $type, $length, $key]) {
    $xml .= '<field name="' . xml_text((string) $name) . '" typ="' . xml_text(strtolower((string) $type))
        . '" len="' . (int) $length . '" key="' . ($key === 'PRI' ? 'yes' : 'no') . '"/>';
}
answer_document($xml . '</response>');
