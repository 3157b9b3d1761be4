<?php
// The web product's tables of the requested web database: one <table> child of <response>
// per table whose name begins with "zk_", the name in its first attribute and the table's
// comment (its description) as its text, in name order.
declare(strict_types=1);

require_once __DIR__ . '/../lib/auth.php';

require_post();
$login = authenticate();
$db = open_account_db($login);
try {
    $query = $db->query(
        "SELECT table_name, table_comment FROM information_schema.tables "
        . "WHERE table_schema = DATABASE() AND table_name LIKE 'zk\\_%' ORDER BY table_name"
    );
    $rows = $query->fetchAll(PDO::FETCH_NUM);
} catch (PDOException $e) {
    refuse(ANSWER_DATABASE_ERROR, database_error_text($e));
}
$xml = '<?xml version="1.0" encoding="UTF-8"?><response>';
foreach ($rows as [$name, $comment]) {
    $xml .= '<table name="' . xml_text((string) $name) . '">' . xml_text((string) $comment) . '</table>';
}
answer_document($xml . '</response>');
