<?php
// Deletes several files of the account's file store in one request, each as unlink.php
// deletes one: file_0 … file_<count-1>, each with its own listed version where named
// (if_modif_<i>, if_size_<i>). The answer's description holds one number per file, in the
// order asked, separated by blanks: what unlink.php would have answered for that file alone
// (0 deleted, 8 changed since listed, 3 not there, any other refused). A refusal of the
// request itself (login, a count out of bounds) deletes nothing.
declare(strict_types=1);

require_once __DIR__ . '/../lib/file_deletion.php';

// Few enough that a request stays small and its answer comes soon.
const MOST_FILES_DELETED_AT_ONCE = 100;

require_post();
$login = authenticate();
$count = integer_field(required_form_field('count'), 'count');
if ($count < 1 || $count > MOST_FILES_DELETED_AT_ONCE) {
    refuse(ANSWER_BAD_REQUEST, 'Invalid number in field count');
}
$files = [];
for ($i = 0; $i < $count; ++$i) {
    $files[] = [required_form_field("file_$i"), listed_version("_$i")];
}
$root = files_area($login);
$answers = [];
foreach ($files as [$requested, $version]) {
    $answers[] = answer_of_item(static fn () => delete_requested_file($login, $root, $requested, $version));
}
succeed(implode(' ', $answers));
