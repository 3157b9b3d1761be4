<?php
// Deletes one file of the account's file store, or with IsSync=1 of its sync area (a run's
// exchange file). The site's library folder is never reachable from here. An exchange file
// has one writer, the run that names it, and is deleted by that run or, once it is dead, by a
// later one: whatever its upload left in the staging folder goes with it, there or not.
//
// A file of the store may be deleted only as a listing showed it (listed_version.php): checked
// and deleted under the lock uploads are put in place under, so that no upload lands between.
//
// With make_folder=1 a folder takes the file's name in the same request (a client that
// replaced the file by a folder): another client never lists the name as deleted, which it
// would take for a deletion of the file, though the client that stopped in between meant a
// replacement. An older site leaves the field unread and only deletes the file.
declare(strict_types=1);

require_once __DIR__ . '/../lib/listed_version.php';
require_once __DIR__ . '/../lib/paths.php';
require_once __DIR__ . '/../lib/staging.php';

require_post();
$login = authenticate();
$requested = required_form_field('file');
$exchange = form_field('IsSync') === '1';
$root = $exchange ? sync_area($login) : files_area($login);
$file = confined_path($root, $requested);
if ($exchange && is_dir(staging_folder_path($login))) {
    drop_staged_uploads(staging_folder_path($login), $file, null);
}
if (!is_file($file) || is_link($file)) {
    refuse(ANSWER_NOT_FOUND, 'File not found: ' . $requested);
}
$version = $exchange ? null : listed_version();
if ($version !== null) {
    $lock = lock_staging_folder(staging_folder($login), $requested);
    refuse_unless_listed_version($file, $requested, $version);
}
if (!@unlink($file)) {
    refuse_unless_gone($file, $requested, 'Cannot delete file ');
}
if (!$exchange && form_field('make_folder') === '1' && !@mkdir($file, 0700) && !is_dir($file)) {
    refuse(ANSWER_FILE_ERROR, 'Cannot create folder ' . $requested);
}
succeed();
