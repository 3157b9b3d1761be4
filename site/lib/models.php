<?php
// The e-commerce model documents: the site's own in site/models, and an account's custom
// ones in its folder's models/. Names are plain file names, looked up without regard to case.
declare(strict_types=1);

require_once __DIR__ . '/config.php';

function site_models_folder(): string
{
    return dirname(__DIR__) . '/models';
}

/** @param string[] $folders searched in order */
function find_model_document(array $folders, string $name): ?string
{
    if (!preg_match('/^[A-Za-z0-9_-]+\.xml$/D', $name)) {
        return null;
    }
    foreach ($folders as $folder) {
        foreach (is_dir($folder) ? scandir($folder) : [] as $entry) {
            if (strcasecmp($entry, $name) === 0 && is_file("$folder/$entry")) {
                return "$folder/$entry";
            }
        }
    }
    return null;
}
