<?php
// One block of a file as Base64: `bufflen` bytes from `offset`. At or after the end of the
// file the description is empty. IsSync=1 reads the account's sync area, IsSync=
// fromSyncFolder the site's library folder, no IsSync the account's file store.
//
// A client that fetches a file block by block names the version its listing showed with every
// block (listed_version.php): each block then comes from that version or not at all, so the
// blocks of two versions never make one file. Such an answer names the version the block was
// read from (<version modif="…" size="…"/> after the description); a file deleted since is
// answered as changed.
declare(strict_types=1);

require_once __DIR__ . '/../lib/listed_version.php';
require_once __DIR__ . '/../lib/paths.php';

const MAX_BLOCK = 16 * 1024 * 1024;

require_post();
$login = authenticate();
$requested = required_form_field('file');
$offset = integer_field(form_field('offset'), 'offset');
$length = integer_field(form_field('bufflen'), 'bufflen');
if ($offset < 0 || $length < 1 || $length > MAX_BLOCK) {
    refuse(ANSWER_BAD_REQUEST, 'Invalid offset or bufflen');
}
$version = listed_version();
$file = confined_path(area_for_is_sync($login, form_field('IsSync')), $requested);
if (!is_file($file)) {
    refuse_unless_listed_version($file, $requested, $version);
    refuse(ANSWER_NOT_FOUND, 'File not found: ' . $requested);
}
$handle = @fopen($file, 'rb');
if ($handle === false) {
    refuse_unless_listed_version($file, $requested, $version);
    refuse_unless_gone($file, $requested, 'Cannot read file ');
}
// The file opened: another request may put a new version in its place meanwhile, and the
// block comes from this one.
$status = fstat($handle);
if ($version !== null && !status_is_listed_version($status, $version)) {
    fclose($handle);
    refuse(ANSWER_CHANGED, 'Changed since listed: ' . $requested);
}
$block = '';
if ($offset < $status['size']) {
    if (fseek($handle, $offset) !== 0) {
        refuse(ANSWER_FILE_ERROR, 'Cannot read file ' . $requested);
    }
    while (strlen($block) < $length && !feof($handle)) {
        $chunk = fread($handle, $length - strlen($block));
        if ($chunk === false) {
            refuse(ANSWER_FILE_ERROR, 'Cannot read file ' . $requested);
        }
        $block .= $chunk;
    }
}
fclose($handle);
succeed(base64_encode($block),
    $version === null ? [] : ['version' => ['modif' => $status['mtime'], 'size' => $status['size']]]);
