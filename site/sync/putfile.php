<?php
// Stores one part of a file: opertype "new" creates or empties the file, "add" appends to
// it. filedata is Base64, accepted with or without URL encoding. Answers the file's
// modification time in seconds since 1970. IsSync=1 writes into the account's sync area
// (creating a run folder such as sync2/), otherwise into its file store.
declare(strict_types=1);

require_once __DIR__ . '/../lib/paths.php';

require_post();
$login = authenticate();
$requested = required_form_field('file');
$operation = required_form_field('opertype');
if ($operation !== 'new' && $operation !== 'add') {
    refuse(ANSWER_BAD_REQUEST, 'Invalid opertype ' . $operation);
}
$data = base64_field(required_form_field('filedata'), 'filedata');
$isSync = form_field('IsSync');
if ($isSync === 'fromSyncFolder') {
    refuse(ANSWER_BAD_REQUEST, 'The library folder is read-only');
}
$root = area_for_is_sync($login, $isSync);
$file = confined_path($root, $requested);
if ($file === $root || is_dir($file)) {
    refuse(ANSWER_BAD_REQUEST, 'Invalid file name ' . $requested);
}
if ($operation === 'add' && !is_file($file)) {
    refuse(ANSWER_NOT_FOUND, 'File not found: ' . $requested);
}
$folder = dirname($file);
if (!is_dir($folder) && !@mkdir($folder, 0700, true) && !is_dir($folder)) {
    refuse(ANSWER_FILE_ERROR, 'Cannot create the folder of ' . $requested);
}
$handle = @fopen($file, $operation === 'new' ? 'wb' : 'ab');
$written = $handle === false ? false : fwrite($handle, $data);
$closed = $handle !== false && fclose($handle);
if ($written !== strlen($data) || !$closed) {
    refuse(ANSWER_FILE_ERROR, 'Cannot write file ' . $requested);
}
clearstatcache();
succeed((string) filemtime($file));
