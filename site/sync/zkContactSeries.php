<?php
// The contact series of the web product: one <serie> child of <response> per series that a
// contacts sync recorded (zk_contacts_syncseries), with its code, its type ("person" or
// "company") and, as its text, the key columns of that sync joined by backquotes.
declare(strict_types=1);

require_once __DIR__ . '/../lib/auth.php';

require_post();
$login = authenticate();
$db = open_account_db($login);
try {
    $rows = $db->query(
        "SELECT cs_serie, cs_type, cs_fields FROM zk_contacts_syncseries ORDER BY cs_serie"
    )->fetchAll(PDO::FETCH_NUM);
} catch (PDOException $e) {
    refuse(ANSWER_DATABASE_ERROR, database_error_text($e));
}
$xml = '<?xml version="1.0" encoding="UTF-8"?><response>';
foreach ($rows as [$code, $type, $fields]) {
    $xml .= '<serie code="' . xml_text((string) $code) . '" type="' . xml_text((string) $type)
        . '">' . xml_text((string) $fields) . '</serie>';
}
answer_document($xml . '</response>');
