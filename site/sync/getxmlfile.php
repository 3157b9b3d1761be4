<?php
// An e-commerce model document by name: the account's own (its folder's models/) first,
// then the site's. A name that names no document gets a <response> answer, which makes
// the client fall back to reading the document straight from /sync/.
declare(strict_types=1);

require_once __DIR__ . '/../lib/auth.php';
require_once __DIR__ . '/../lib/models.php';

require_post();
$login = authenticate();
$name = trim(required_form_field('file'));
$document = find_model_document([$login->folder() . '/models', site_models_folder()], $name);
if ($document === null) {
    refuse(ANSWER_NOT_FOUND, 'Model document not found: ' . $name);
}
answer_document((string) file_get_contents($document));
