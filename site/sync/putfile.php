<?php
// Stores one part of a file: opertype "new" begins the file, "add" appends to it. filedata
// is Base64, accepted with or without URL encoding. Answers the file's modification time in
// seconds since 1970. IsSync=1 writes into the account's sync area (creating a run folder
// such as sync2/), otherwise into its file store.
//
// A client that announces the whole file's length (filelen, with each part's offset) has
// its parts gathered under a temporary name outside every area, and the file takes its
// place in one rename when the last byte has arrived: a run stopped in the middle of an
// upload leaves the previous version in place, never half of the new one. A part sent
// again at its own offset (a retry after a lost answer) replaces what that offset held.
// Without filelen each part is written straight into the file.
declare(strict_types=1);

require_once __DIR__ . '/../lib/paths.php';

// Parts of an upload nobody finished are dropped after this long.
const ABANDONED_UPLOAD_SECONDS = 86400;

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
$folder = dirname($file);
if (!is_dir($folder) && !@mkdir($folder, 0700, true) && !is_dir($folder)) {
    refuse(ANSWER_FILE_ERROR, 'Cannot create the folder of ' . $requested);
}
$announced = form_field('filelen');
if ($announced === null) {
    store_straight($file, $requested, $operation, $data);
}
$length = integer_field($announced, 'filelen');
$offset = form_field('offset') === null ? null : integer_field(form_field('offset'), 'offset');
if ($length < 0 || ($offset !== null && $offset < 0)) {
    refuse(ANSWER_BAD_REQUEST, 'Invalid filelen or offset');
}
$partial = partial_upload_path($login, $file);
if ($operation === 'new') {
    forget_abandoned_uploads(dirname($partial));
}
$written = store_part($partial, $requested, $operation, $offset, $data);
if ($written > $length) {
    @unlink($partial);
    refuse(ANSWER_BAD_REQUEST, "The parts of $requested exceed its length $length");
}
if ($written < $length) {
    clearstatcache();
    succeed((string) filemtime($partial));
}
if (!@rename($partial, $file)) {
    refuse(ANSWER_FILE_ERROR, 'Cannot write file ' . $requested);
}
clearstatcache();
succeed((string) filemtime($file));

/** A part written into the file itself, for a client that does not announce the length. */
function store_straight(string $file, string $requested, string $operation, string $data): never
{
    if ($operation === 'add' && !is_file($file)) {
        refuse(ANSWER_NOT_FOUND, 'File not found: ' . $requested);
    }
    $handle = @fopen($file, $operation === 'new' ? 'wb' : 'ab');
    $written = $handle === false ? false : fwrite($handle, $data);
    $closed = $handle !== false && fclose($handle);
    if ($written !== strlen($data) || !$closed) {
        refuse(ANSWER_FILE_ERROR, 'Cannot write file ' . $requested);
    }
    clearstatcache();
    succeed((string) filemtime($file));
}

/** Where the parts of an upload to $file gather: the account's own, in no area. */
function partial_upload_path(Login $login, string $file): string
{
    $folder = $login->folder() . '/uploads';
    if (!is_dir($folder) && !@mkdir($folder, 0700, true) && !is_dir($folder)) {
        refuse(ANSWER_FILE_ERROR, 'The site cannot open its upload folder');
    }
    return $folder . '/' . hash('sha256', $file) . '.part';
}

/** Writes a part at $offset (after what is there for "add" without one); the size after it. */
function store_part(string $partial, string $requested, string $operation, ?int $offset, string $data): int
{
    if ($operation === 'new') {
        if ($offset !== null && $offset !== 0) {
            refuse(ANSWER_BAD_REQUEST, 'The first part of ' . $requested . ' must begin at 0');
        }
        $handle = @fopen($partial, 'wb');
    } else {
        if (!is_file($partial)) {
            refuse(ANSWER_NOT_FOUND, 'Upload not begun: ' . $requested);
        }
        $handle = @fopen($partial, 'r+b');
    }
    if ($handle === false) {
        refuse(ANSWER_FILE_ERROR, 'Cannot write file ' . $requested);
    }
    $size = fstat($handle)['size'];
    $at = $offset ?? $size;
    if ($at > $size) {
        fclose($handle);
        refuse(ANSWER_BAD_REQUEST, "A part of $requested is missing before offset $at");
    }
    $ok = ftruncate($handle, $at) && fseek($handle, $at) === 0 && fwrite($handle, $data) === strlen($data);
    $ok = fflush($handle) && $ok;
    $ok = fclose($handle) && $ok;
    if (!$ok) {
        refuse(ANSWER_FILE_ERROR, 'Cannot write file ' . $requested);
    }
    return $at + strlen($data);
}

function forget_abandoned_uploads(string $folder): void
{
    foreach (glob($folder . '/*.part') ?: [] as $stale) {
        $modified = @filemtime($stale);
        if ($modified !== false && $modified < time() - ABANDONED_UPLOAD_SECONDS) {
            @unlink($stale);
        }
    }
}
