<?php
// The contact series of the requested web database: those a sync registered, with the key
// columns it chose (joined by backquotes), then those only the contacts' rows name, with no
// key columns. One <serie code type> per series, its key columns as its text.
declare(strict_types=1);

require_once __DIR__ . '/../lib/auth.php';

require_post();
$login = authenticate();
$db = open_account_db($login);
try {
    $rows = $db->query(
        "SELECT cs_serie, cs_type, cs_fields FROM zk_contacts_syncseries ORDER BY cs_serie"
    )->fetchAll(PDO::FETCH_NUM);
    $known = [];
    foreach ($rows as [$code, $type]) {
        $known[strtolower($code) . "\n" . $type] = true;
    }
    $hasContacts = $db->query(
        "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = DATABASE() "
        . "AND table_name = 'zk_contacts'"
    )->fetchColumn() > 0;
    if ($hasContacts) {
        $web = $db->query(
            "SELECT DISTINCT c_serie, c_gentype FROM zk_contacts WHERE c_serie IS NOT NULL "
            . "AND c_gentype IN ('company', 'person') ORDER BY c_serie"
        )->fetchAll(PDO::FETCH_NUM);
        foreach ($web as [$code, $type]) {
            if (!isset($known[strtolower($code) . "\n" . $type])) {
                $known[strtolower($code) . "\n" . $type] = true;
                $rows[] = [$code, $type, ''];
            }
        }
    }
} catch (PDOException $e) {
    refuse(ANSWER_DATABASE_ERROR, database_error_text($e));
}
$xml = '<?xml version="1.0" encoding="UTF-8"?><response>';
foreach ($rows as [$code, $type, $fields]) {
    $xml .= '<serie code="' . xml_text((string) $code) . '" type="' . xml_text((string) $type) . '">'
        . xml_text((string) $fields) . '</serie>';
}
answer_document($xml . '</response>');
