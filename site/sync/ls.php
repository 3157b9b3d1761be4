<?php
// Lists a folder of the account's file store at every depth, parents before children, as
// a rowset in the ADO XML persistence format: fname (relative to the folder, levels joined
// by "/"), dtype (1 folder, 0 file, 2 a link, which is not followed), last_modif (seconds
// since 1970), size (bytes, 0 for a folder), and fname_hex for a name holding a byte above
// 127 or a control character. show_only_dirs=1 lists folders only. A failure is answered with
// the <response> envelope. Names are kept in the code page on the disk; a name another program
// stored in UTF-8 is listed as that text (listed_level). Some code-page names are valid UTF-8
// too ("É" followed by "–" is the UTF-8 of "ɖ"): fname alone cannot tell which was meant, so
// fname_hex gives the stored bytes, levels joined by "/", and the client, which knows the
// names it sent, reads them.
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
answer_document(folder_listing_rowset(list_folder($folder, '', '', $onlyFolders)));

/**
 * @return array<int, array{0: string, 1: int, 2: int, 3: int, 4: ?string}> [name as UTF-8 text,
 * dtype, last_modif, size, stored bytes where fname alone may not give them back]
 * $prefix is the listed text of $folder's path below the listed folder, $bytesPrefix its bytes.
 */
function list_folder(string $folder, string $prefix, string $bytesPrefix, bool $onlyFolders): array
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
        // of files asks the disk once for each. An entry gone since the folder was read is
        // not listed; a link is listed as one (dtype 2), never followed.
        $status = @lstat($path);
        if ($status === false) {
            continue;
        }
        $name = $prefix . listed_level($folder, $entry);
        $bytes = $bytesPrefix . $entry;
        $hex = preg_match('/[\x00-\x1F\x80-\xFF]/', $bytes) === 1 ? bin2hex($bytes) : null;
        if (($status['mode'] & 0170000) === 0120000) {
            if (!$onlyFolders) {
                $rows[] = [$name, 2, $status['mtime'], 0, $hex];
            }
            continue;
        }
        $isFolder = ($status['mode'] & 0170000) === 0040000;
        if ($isFolder || !$onlyFolders) {
            $rows[] = [$name, $isFolder ? 1 : 0, $status['mtime'], $isFolder ? 0 : $status['size'], $hex];
        }
        if ($isFolder) {
            array_push($rows, ...list_folder($path, $name . '/', $bytes . '/', $onlyFolders));
        }
    }
    return $rows;
}
