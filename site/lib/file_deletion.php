<?php
// Deleting one file of the account's file store as a client asks it (unlink.php, and each
// file of unlink_many.php). Every refusal ends the request, or only the item where the
// request answers item by item.
//
// A file of the store may be deleted only as a listing showed it (listed_version.php): checked
// and deleted under the lock uploads are put in place under, so that no upload lands between.
declare(strict_types=1);

require_once __DIR__ . '/listed_version.php';
require_once __DIR__ . '/paths.php';
require_once __DIR__ . '/staging.php';

/**
 * Deletes the file $requested of the area $root; only while it is $version where given. With
 * $makeFolder a folder takes the file's name.
 */
function delete_requested_file(Login $login, string $root, string $requested, ?array $version,
    bool $makeFolder = false): void
{
    $file = confined_path($root, $requested);
    if (!is_file($file) || is_link($file)) {
        refuse(ANSWER_NOT_FOUND, 'File not found: ' . $requested);
    }
    $lock = null;
    if ($version !== null) {
        $lock = lock_staging_folder(staging_folder($login), $requested);
        refuse_unless_listed_version($file, $requested, $version);
    }
    if (!@unlink($file)) {
        refuse_unless_gone($file, $requested, 'Cannot delete file ');
    }
    if ($makeFolder && !@mkdir($file, 0700) && !is_dir($file)) {
        refuse(ANSWER_FILE_ERROR, 'Cannot create folder ' . $requested);
    }
    if ($lock !== null) {
        fclose($lock);
    }
}
