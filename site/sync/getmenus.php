<?php
// The account's web databases: one child of <response> per database, attributes in this
// order: name, code "zkN", and the file name of its custom model when it has one. No
// whitespace between children: the client reads every child node as a database.
declare(strict_types=1);

require_once __DIR__ . '/../lib/auth.php';

require_post();
$login = authenticate();
$query = site_db()->prepare('SELECT name, code, model FROM web_databases WHERE account = ? ORDER BY code');
$query->execute([$login->account]);
$xml = '<?xml version="1.0" encoding="UTF-8"?><response>';
foreach ($query->fetchAll(PDO::FETCH_ASSOC) as $row) {
    $xml .= '<database name="' . xml_text($row['name']) . '" code="zk' . (int) $row['code'] . '"';
    if ($row['model'] !== null) {
        $xml .= ' model="' . xml_text($row['model']) . '"';
    }
    $xml .= '/>';
}
answer_document($xml . '</response>');
