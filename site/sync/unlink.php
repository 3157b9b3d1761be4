<?php
// Deletes one file of the account's file store, or with IsSync=1 of its sync area (a run's
// exchange file). The site's library folder is never reachable from here.
declare(strict_types=1);

require_once __DIR__ . '/../lib/paths.php';

require_post();
$login = authenticate();
$requested = required_form_field('file');
$root = form_field('IsSync') === '1' ? sync_area($login) : files_area($login);
$file = confined_path($root, $requested);
if (!is_file($file) || is_link($file)) {
    refuse(ANSWER_NOT_FOUND, 'File not found: ' . $requested);
}
if (!@unlink($file)) {
    refuse(ANSWER_FILE_ERROR, 'Cannot delete file ' . $requested);
}
succeed();
