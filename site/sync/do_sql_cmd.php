<?php
// Runs one SQL statement (Base64 of its Windows-1252 text in XMLDATA) on the web database
// the request's DB number names, as the account's own MariaDB user.
declare(strict_types=1);

require_once __DIR__ . '/../lib/auth.php';

require_post();
$login = authenticate();
$statement = base64_field(required_form_field('XMLDATA'), 'XMLDATA');
if (trim($statement) === '') {
    refuse(ANSWER_BAD_REQUEST, 'Empty statement');
}
$db = open_account_db($login);
try {
    $result = $db->query($statement);
    $rows = $result->rowCount();
    $result->closeCursor();
} catch (PDOException $e) {
    refuse(ANSWER_DATABASE_ERROR, database_error_text($e));
}
succeed((string) $rows);
