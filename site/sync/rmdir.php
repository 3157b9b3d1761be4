<?php
// Removes a folder of the account's file store with everything in it; with empty=1 only when
// it holds nothing, answering ANSWER_NOT_EMPTY otherwise: a client that removed the items it
// knows of leaves whatever another client put there meanwhile. The store's root itself cannot
// be removed.
declare(strict_types=1);

require_once __DIR__ . '/../lib/paths.php';

require_post();
$login = authenticate();
$root = files_area($login);
$requested = required_form_field('dir');
$folder = confined_path($root, $requested);
if ($folder === $root) {
    refuse(ANSWER_BAD_REQUEST, 'The root folder cannot be removed');
}
if (!is_dir($folder) || is_link($folder)) {
    refuse(ANSWER_NOT_FOUND, 'Folder not found: ' . $requested);
}
if (form_field('empty') === '1') {
    // One call of the system, which refuses a folder that holds anything: an item arriving
    // while the folder goes either keeps it or was never in it.
    if (!@rmdir($folder)) {
        if (is_dir($folder) && count(scandir($folder) ?: []) > 2) {
            refuse(ANSWER_NOT_EMPTY, 'Folder not empty: ' . $requested);
        }
        refuse(ANSWER_FILE_ERROR, 'Cannot remove folder ' . $requested);
    }
    succeed();
}
if (!remove_tree($folder)) {
    refuse(ANSWER_FILE_ERROR, 'Cannot remove folder ' . $requested);
}
succeed();

function remove_tree(string $folder): bool
{
    foreach (scandir($folder) ?: [] as $entry) {
        if ($entry === '.' || $entry === '..') {
            continue;
        }
        $path = "$folder/$entry";
        $removed = is_dir($path) && !is_link($path) ? remove_tree($path) : @unlink($path);
        if (!$removed) {
            return false;
        }
    }
    return @rmdir($folder);
}
