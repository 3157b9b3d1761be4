<?php
// Creates a folder (with any missing parents) in the account's file store and answers its
// modification time in seconds since 1970. An existing folder is not an error.
declare(strict_types=1);

require_once __DIR__ . '/../lib/paths.php';

require_post();
$login = authenticate();
$root = files_area($login);
$requested = required_form_field('dir');
$folder = confined_path($root, $requested);
if ($folder === $root) {
    refuse(ANSWER_BAD_REQUEST, 'Invalid folder name');
}
if (!is_dir($folder) && !@mkdir($folder, 0700, true) && !is_dir($folder)) {
    refuse(ANSWER_FILE_ERROR, 'Cannot create folder ' . $requested);
}
clearstatcache();
succeed((string) filemtime($folder));
