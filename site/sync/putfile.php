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
//
// Two uploads of one file may run at once (two installations syncing the same folder). A
// client that names its upload (`upload`, an id of its own sent with every part) has its
// parts gathered apart from every other upload's, so each puts a whole version of its own
// in place. A part of a named upload that is already in place (sent again because its
// answer was lost) is answered as it was the first time. A version put in place never keeps
// the second of the version it replaces, so a client that recorded one can tell the next.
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
$upload = form_field('upload');
if ($upload !== null && preg_match('/^[A-Za-z0-9_-]{1,64}$/', $upload) !== 1) {
    refuse(ANSWER_BAD_REQUEST, 'Invalid upload');
}
$partial = partial_upload_path($login, $file, $upload);
$placed = placed_marker_path($partial);
if ($placed !== null) {
    answer_if_placed($placed, $length, ($offset ?? 0) + strlen($data));
}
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
succeed((string) put_in_place($partial, $file, $requested, $placed, $length));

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

/**
 * Where the parts of an upload to $file gather: the account's own, in no area; one place per
 * named upload.
 */
function partial_upload_path(Login $login, string $file, ?string $upload): string
{
    $folder = $login->folder() . '/uploads';
    if (!is_dir($folder) && !@mkdir($folder, 0700, true) && !is_dir($folder)) {
        refuse(ANSWER_FILE_ERROR, 'The site cannot open its upload folder');
    }
    $name = hash('sha256', $file) . ($upload === null ? '' : '-' . $upload);
    return $folder . '/' . $name . '.part';
}

/** Where a named upload notes that it was put in place; nothing for an unnamed one. */
function placed_marker_path(string $partial): ?string
{
    $name = basename($partial, '.part');
    return str_contains($name, '-') ? substr($partial, 0, -strlen('.part')) . '.placed' : null;
}

/**
 * A part of an upload already put in place, whose answer the client did not get: answered
 * with the time the upload was given, when it lies within the length that upload had.
 */
function answer_if_placed(string $placed, int $length, int $end): void
{
    $note = @file_get_contents($placed);
    if ($note === false || preg_match('/^(\d+) (\d+)$/', $note, $m) !== 1) {
        return;
    }
    if ((int) $m[1] === $length && $end <= $length) {
        succeed($m[2]);
    }
}

/**
 * Renames the complete upload over $file and answers its time. Uploads of one file are put in
 * place one at a time, and each gets a later second than the version it replaces: two versions
 * never share a time.
 */
function put_in_place(string $partial, string $file, string $requested, ?string $placed, int $length): int
{
    $lock = @fopen(preg_replace('/(-[A-Za-z0-9_-]+)?\.part$/', '.lock', $partial), 'c');
    if ($lock === false || !flock($lock, LOCK_EX)) {
        refuse(ANSWER_FILE_ERROR, 'Cannot write file ' . $requested);
    }
    @touch(preg_replace('/(-[A-Za-z0-9_-]+)?\.part$/', '.lock', $partial));
    clearstatcache();
    $previous = is_file($file) ? filemtime($file) : false;
    $time = max(time(), (int) filemtime($partial));
    if ($previous !== false && $time <= $previous) {
        $time = $previous + 1;
    }
    if (!@touch($partial, $time) || !@rename($partial, $file)) {
        refuse(ANSWER_FILE_ERROR, 'Cannot write file ' . $requested);
    }
    if ($placed !== null) {
        @file_put_contents($placed, $length . ' ' . $time);
    }
    flock($lock, LOCK_UN);
    fclose($lock);
    return $time;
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
    foreach (glob($folder . '/*.{part,placed,lock}', GLOB_BRACE) ?: [] as $stale) {
        $modified = @filemtime($stale);
        if ($modified !== false && $modified < time() - ABANDONED_UPLOAD_SECONDS) {
            @unlink($stale);
        }
    }
}
