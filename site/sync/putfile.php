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
//
// An upload put in place leaves nothing behind in the staging folder (the time it was given is
// noted in the site's database for a while). What a stopped or failed upload leaves there is
// dropped when the next upload in parts of that file is put in place, or after a day.
//
// A part may reach the site again while the site still serves it (the client sent it again
// after its answer was late). Its parts are written under a lock of their own, which placing
// the upload takes too, so a copy never writes into a file already put in place; a copy that
// finds its upload put in place is answered as the first. Only a whole upload, as long as
// announced, is ever put in place.
//
// An upload may replace the file only as a listing showed it (listed_version.php, the version
// sent with its parts, or that nothing stood there): checked when the upload is put in place,
// or, without filelen, when its first part is written, under the lock either way. A file
// changed, made or replaced by a folder since keeps its place, and the gathered parts are
// dropped; a folder refuses every part at once.
declare(strict_types=1);

require_once __DIR__ . '/../lib/listed_version.php';
require_once __DIR__ . '/../lib/paths.php';
require_once __DIR__ . '/../lib/placed_uploads.php';
require_once __DIR__ . '/../lib/staging.php';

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
$version = listed_version();
if ($file === $root) {
    refuse(ANSWER_BAD_REQUEST, 'Invalid file name ' . $requested);
}
if (is_dir($file)) {
    // A client that named what its listing showed there is told that the name changed since.
    refuse_unless_listed_version($file, $requested, $version);
    refuse(ANSWER_BAD_REQUEST, 'Invalid file name ' . $requested);
}
$announced = form_field('filelen');
if ($announced === null) {
    store_straight(staging_folder($login), $file, $requested, $operation, $data,
        $operation === 'new' ? $version : null);
}
$length = integer_field($announced, 'filelen');
$offset = form_field('offset') === null ? null : integer_field(form_field('offset'), 'offset');
if ($length < 0 || ($offset !== null && $offset < 0)) {
    refuse(ANSWER_BAD_REQUEST, 'Invalid filelen or offset');
}
$upload = form_field('upload');
if ($upload !== null && preg_match('/^[A-Za-z0-9_-]{1,64}$/D', $upload) !== 1) {
    refuse(ANSWER_BAD_REQUEST, 'Invalid upload');
}
$end = ($offset ?? 0) + strlen($data);
if ($upload !== null && $end === $length) {
    answer_if_placed($login, $file, $upload, $length);
}
$staging = staging_folder($login);
$partial = staging_path($staging, $file, $upload);
if ($operation === 'new' && $end < $length) {
    forget_abandoned_uploads($staging);
}
$stored = store_part($partial, $requested, $operation, $offset, $data);
if ($stored === null) {
    answer_gone_upload($login, $staging, $file, $requested, $upload, $length);
}
[$written, $modified] = $stored;
if ($written > $length) {
    @unlink($partial);
    refuse(ANSWER_BAD_REQUEST, "The parts of $requested exceed its length $length");
}
if ($written < $length) {
    succeed((string) $modified);
}
succeed((string) put_in_place($login, $staging, $partial, $file, $requested, $upload, $length, $operation === 'add', $version));

/**
 * Creates the folders the file goes into, only once the file is about to be written: an upload
 * refused because the file changed since listed leaves no folder behind, where another client
 * may have just removed the folder with the file.
 */
function make_folder_of(string $file, string $requested): void
{
    $folder = dirname($file);
    if (!is_dir($folder) && !@mkdir($folder, 0700, true) && !is_dir($folder)) {
        refuse(ANSWER_FILE_ERROR, 'Cannot create the folder of ' . $requested);
    }
}

/**
 * A part written into the file itself, for a client that does not announce the length: under
 * the lock uploads are put in place under, so that nothing lands between the check of the
 * version the first part names ($version) and the write.
 */
function store_straight(string $staging, string $file, string $requested, string $operation,
    string $data, ?array $version): never
{
    $lock = lock_staging_folder($staging, $requested);
    refuse_unless_listed_version($file, $requested, $version);
    if ($operation === 'add' && !is_file($file)) {
        refuse(ANSWER_NOT_FOUND, 'File not found: ' . $requested);
    }
    make_folder_of($file, $requested);
    $handle = @fopen($file, $operation === 'new' ? 'wb' : 'ab');
    $written = $handle === false ? false : fwrite($handle, $data);
    $closed = $handle !== false && fclose($handle);
    if ($written !== strlen($data) || !$closed) {
        refuse(ANSWER_FILE_ERROR, 'Cannot write file ' . $requested);
    }
    clearstatcache();
    $modified = filemtime($file);
    fclose($lock);
    succeed((string) $modified);
}

/**
 * Renames the complete upload over $file and answers its time. Uploads are put in place one
 * at a time (the staging folder is the lock), and each gets a later second than the version
 * it replaces: two versions never share a time. An upload in parts ($inParts) then drops the
 * other uploads of the file that no part has reached since it began: a run stopped or failed
 * in the middle of one leaves it so, and a late part of one would only replace this version
 * with an older begun one. An upload that is still under way writes its parts meanwhile and
 * stays; a one-request upload drops nothing, since it may have come between two parts of
 * another.
 *
 * A named upload is noted before the lock is let go, so that another copy of its last part,
 * waiting for the lock, finds it put in place and is answered as this one. Gathered parts
 * that no longer add up to the announced length (a late copy of an earlier part cut them short
 * after the last one was written) are refused, never put in place.
 */
function put_in_place(
    Login $login,
    string $staging,
    string $partial,
    string $file,
    string $requested,
    ?string $upload,
    int $length,
    bool $inParts,
    ?array $version,
): int {
    $lock = lock_staging_folder($staging, $requested);
    $placed = $upload === null ? null : placed_upload_time($login, $file, $upload, $length);
    if ($placed !== null) {
        // A copy of a part of the upload wrote these after the upload was put in place.
        @unlink($partial);
        succeed((string) $placed);
    }
    $gathered = open_staged($partial, false, $requested);
    if ($gathered === null) {
        refuse(ANSWER_NOT_FOUND, 'Upload not begun: ' . $requested);
    }
    $parts = fstat($gathered);
    if ($parts['size'] !== $length) {
        refuse(ANSWER_BAD_REQUEST, "The parts of $requested do not make up its length $length");
    }
    if ($version !== null && !is_listed_version($file, $version)) {
        // Another client's version took the place meanwhile: these parts never will.
        fclose($gathered);
        @unlink($partial);
        refuse(ANSWER_CHANGED, 'Changed since listed: ' . $requested);
    }
    clearstatcache();
    // Created by the first part and never read since, the staging file keeps the time of
    // that part as its access time.
    $begun = $parts['atime'];
    $previous = is_file($file) ? filemtime($file) : false;
    $time = max(time(), $parts['mtime']);
    if ($previous !== false && $time <= $previous) {
        $time = $previous + 1;
    }
    make_folder_of($file, $requested);
    // touch() creates a file where there is none: it must have set the time of the parts held.
    if (!@touch($partial, $time) || !still_staged($partial, $gathered) || !@rename($partial, $file)) {
        refuse(ANSWER_FILE_ERROR, 'Cannot write file ' . $requested);
    }
    if ($upload !== null) {
        remember_placed_upload($login, $file, $upload, $length, $time);
    }
    if ($inParts) {
        drop_staged_uploads($staging, $file, $begun);
    }
    fclose($gathered);
    flock($lock, LOCK_UN);
    fclose($lock);
    return $time;
}

/** A part that completed an upload already put in place is answered with the time it was given. */
function answer_if_placed(Login $login, string $file, string $upload, int $length): void
{
    $placed = placed_upload_time($login, $file, $upload, $length);
    if ($placed !== null) {
        succeed((string) $placed);
    }
}

/**
 * A part whose upload is no longer gathered: put in place by another copy of its last part,
 * or dropped, or never begun. Answered with the time the upload was given once its placement
 * is noted, refused otherwise.
 */
function answer_gone_upload(
    Login $login,
    string $staging,
    string $file,
    string $requested,
    ?string $upload,
    int $length,
): never {
    if ($upload !== null) {
        // A placement under way notes its upload before it lets go of the lock.
        $lock = lock_staging_folder($staging, $requested);
        answer_if_placed($login, $file, $upload, $length);
        fclose($lock);
    }
    refuse(ANSWER_NOT_FOUND, 'Upload not begun: ' . $requested);
}

/**
 * Writes a part at $offset ("new" begins the upload again; "add" without an offset goes after
 * what is there) holding the gathered parts' lock: the size after it and the time it was
 * written, or null when the upload is no longer gathered.
 *
 * @return array{int, int}|null
 */
function store_part(string $partial, string $requested, string $operation, ?int $offset, string $data): ?array
{
    if ($operation === 'new' && $offset !== null && $offset !== 0) {
        refuse(ANSWER_BAD_REQUEST, 'The first part of ' . $requested . ' must begin at 0');
    }
    $handle = open_staged($partial, $operation === 'new', $requested);
    if ($handle === null) {
        return null;
    }
    $size = fstat($handle)['size'];
    $at = $operation === 'new' ? 0 : ($offset ?? $size);
    if ($at > $size) {
        fclose($handle);
        refuse(ANSWER_BAD_REQUEST, "A part of $requested is missing before offset $at");
    }
    $ok = ftruncate($handle, $at) && fseek($handle, $at) === 0 && fwrite($handle, $data) === strlen($data);
    $ok = fflush($handle) && $ok;
    $written = fstat($handle);
    $ok = fclose($handle) && $ok && $written !== false;
    if (!$ok) {
        refuse(ANSWER_FILE_ERROR, 'Cannot write file ' . $requested);
    }
    return [$at + strlen($data), $written['mtime']];
}

/**
 * Drops what uploads nobody finished left for a day: of a file that was never sent again in
 * parts. Looked at when an upload in parts begins. (.placed and .lock are the notes earlier
 * versions of the site kept beside them.)
 */
function forget_abandoned_uploads(string $folder): void
{
    foreach (glob($folder . '/*.{part,placed,lock}', GLOB_BRACE | GLOB_NOSORT) ?: [] as $stale) {
        $modified = @filemtime($stale);
        if ($modified !== false && $modified < time() - ABANDONED_UPLOAD_SECONDS) {
            @unlink($stale);
        }
    }
}
