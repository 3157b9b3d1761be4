<?php
// Deletes one file of the account's file store.
declare(strict_types=1);

require_once __DIR__ . '/../lib/paths.php';

require_post();
$login = authenticate();
$requested = required_form_field('file');
$file = confined_path(files_area($login), $requested);
if (!is_file($file) || is_link($file)) {
    refuse(ANSWER_NOT_FOUND, 'File not found: ' . $requested);
}
if (!@unlink($file)) {
    refuse(ANSWER_FILE_ERROR, 'Cannot delete file ' . $requested);
}
succeed();
