<?php
// The account's staging folder, where the parts of uploads gather outside every area until
// the last one puts the file in place: <SHA-256 of the file's path>[-<upload>].part, one file
// per named upload (putfile.php).
declare(strict_types=1);

require_once __DIR__ . '/auth.php';

/** Where the staging folder of the account is, whether it is there or not. */
function staging_folder_path(Login $login): string
{
    return $login->folder() . '/uploads';
}

/** The staging folder of the account, created on demand. */
function staging_folder(Login $login): string
{
    $folder = staging_folder_path($login);
    if (!is_dir($folder) && !@mkdir($folder, 0700, true) && !is_dir($folder)) {
        refuse(ANSWER_FILE_ERROR, 'The site cannot open its upload folder');
    }
    return $folder;
}

/** Where the parts of the upload $upload (null: an unnamed one) of $file gather. */
function staging_path(string $folder, string $file, ?string $upload): string
{
    return $folder . '/' . hash('sha256', $file) . ($upload === null ? '' : '-' . $upload) . '.part';
}

/**
 * Drops the parts gathered for uploads of $file, named or not, that no part has reached since
 * the second $since (every one when null).
 */
function drop_staged_uploads(string $folder, string $file, ?int $since): void
{
    $pattern = $folder . '/' . hash('sha256', $file) . '{,-*}.part';
    foreach (glob($pattern, GLOB_BRACE | GLOB_NOSORT) ?: [] as $staged) {
        $written = @filemtime($staged);
        if ($written !== false && ($since === null || $written < $since)) {
            @unlink($staged);
        }
    }
}

/**
 * Takes the staging folder's lock, under which uploads are put in place one at a time; held
 * until the handle is closed, at the latest when the request ends.
 *
 * @return resource
 */
function lock_staging_folder(string $folder, string $requested)
{
    $lock = @fopen($folder, 'r');
    if ($lock === false || !flock($lock, LOCK_EX)) {
        refuse(ANSWER_FILE_ERROR, 'Cannot write file ' . $requested);
    }
    return $lock;
}

/**
 * Opens the parts gathered at $path and holds the file's own lock, which keeps a part from
 * being written while the upload is put in place: created when $create, null when there is
 * nothing there to open. Null too when the upload was put in place (or dropped) between the
 * opening and the lock: what the handle holds is then the web file, or nobody's.
 *
 * @return resource|null
 */
function open_staged(string $path, bool $create, string $requested)
{
    $handle = @fopen($path, $create ? 'c+b' : 'r+b');
    if ($handle === false) {
        if ($create) {
            refuse(ANSWER_FILE_ERROR, 'Cannot write file ' . $requested);
        }
        return null;
    }
    if (!flock($handle, LOCK_EX)) {
        fclose($handle);
        refuse(ANSWER_FILE_ERROR, 'Cannot write file ' . $requested);
    }
    if (!still_staged($path, $handle)) {
        fclose($handle);
        return null;
    }
    return $handle;
}

/** Whether $path still names the file open as $handle. */
function still_staged(string $path, $handle): bool
{
    clearstatcache(true, $path);
    $named = @stat($path);
    $open = fstat($handle);
    return $named !== false && $open !== false && $named['dev'] === $open['dev'] && $named['ino'] === $open['ino'];
}
