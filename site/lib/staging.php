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
