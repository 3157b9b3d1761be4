<?php
// Deletes one file of the account's file store, or with IsSync=1 of its sync area (a run's
// exchange file). The site's library folder is never reachable from here. An exchange file
// has one writer, the run that names it, and is deleted by that run or, once it is dead, by a
// later one: whatever its upload left in the staging folder goes with it, there or not.
//
// A file of the store is deleted only as a listing showed it where the request names that
// version (file_deletion.php).
//
// With make_folder=1 a folder takes the file's name in the same request (a client that
// replaced the file by a folder): another client never lists the name as deleted, which it
// would take for a deletion of the file, though the client that stopped in between meant a
// replacement. An older site leaves the field unread and only deletes the file.
declare(strict_types=1);

require_once __DIR__ . '/../lib/file_deletion.php';

require_post();
$login = authenticate();
$requested = required_form_field('file');
$exchange = form_field('IsSync') === '1';
$root = $exchange ? sync_area($login) : files_area($login);
if ($exchange) {
    $file = confined_path($root, $requested);
    if (is_dir(staging_folder_path($login))) {
        drop_staged_uploads(staging_folder_path($login), $file, null);
    }
}
delete_requested_file($login, $root, $requested, $exchange ? null : listed_version(),
    !$exchange && form_field('make_folder') === '1');
succeed();
