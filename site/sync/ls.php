<?php
// Lists a folder of the account's file store at every depth, parents before children, as
// a rowset in the ADO XML persistence format: fname (relative to the folder, levels joined
// by "/"), dtype (1 folder, 0 file), last_modif (seconds since 1970), size (bytes, 0 for a folder). show_only_dirs=1
// lists folders only. A failure is answered with the <response> envelope.
declare(strict_types=1);

require_once __DIR__ . '/../lib/paths.php';
require_once __DIR__ . '/../lib/rowset.php';

require_post();
$login = authenticate();
$root = files_area($login);
$folder = confined_path($root, form_field('dir') ?? '');
if (!is_dir($folder)) {
    refuse(ANSWER_NOT_FOUND, 'Folder not found: ' . (form_field('dir') ?? ''));
}
$onlyFolders = form_field('show_only_dirs') === '1';
answer_document(folder_listing_rowset(list_folder($folder, '', $onlyFolders)));

/** @return array<int, array{0: string, 1: int, 2: int, 3: int}> [name, dtype, last_modif, size] */
function list_folder(string $folder, string $prefix, bool $onlyFolders): array
{
    $entries = scandir($folder);
    if ($entries === false) {
        refuse(ANSWER_FILE_ERROR, 'Cannot read folder ' . $prefix);
    }
    sort($entries, SORT_STRING);
    $rows = [];
    foreach ($entries as $entry) {
        if ($entry === '.' || $entry === '..') {
            continue;
        }
        $path = "$folder/$entry";
        // One lstat says what the entry is, its time and its size: a listing of thousands
        // of files asks the disk once for each. A link is never listed, nor an entry gone
        // since the folder was read.
        $status = @lstat($path);
        if ($status === false || ($status['mode'] & 0170000) === 0120000) {
            continue;
        }
        $isFolder = ($status['mode'] & 0170000) === 0040000;
        if ($isFolder || !$onlyFolders) {
            $rows[] = [$prefix . $entry, $isFolder ? 1 : 0, $status['mtime'], $isFolder ? 0 : $status['size']];
        }
        if ($isFolder) {
            array_push($rows, ...list_folder($path, $prefix . $entry . '/', $onlyFolders));
        }
    }
    return $rows;
}
