<?php
// File areas of an account: "files" (the folder sync's store), "sync" (the exchange files
// of database syncs, with the run folders syncN/), and the site's library folder. A path
// from a request never leaves its area.
declare(strict_types=1);

require_once __DIR__ . '/auth.php';

function files_area(Login $login): string
{
    return area_root($login->folder() . '/files');
}

function sync_area(Login $login): string
{
    return area_root($login->folder() . '/sync');
}

function library_area(): string
{
    return area_root((string) site_config()['library_dir']);
}

/** The area named by a request's IsSync field: "1" the sync area, "fromSyncFolder" the library. */
function area_for_is_sync(Login $login, ?string $isSync): string
{
    return match ($isSync) {
        null, '', '0' => files_area($login),
        'fromSyncFolder' => library_area(),
        default => sync_area($login),
    };
}

function area_root(string $folder): string
{
    if (!is_dir($folder) && !@mkdir($folder, 0700, true) && !is_dir($folder)) {
        refuse(ANSWER_FILE_ERROR, 'The site cannot open its file area');
    }
    return realpath($folder);
}

/**
 * The path a request names, inside $root. Leading slashes name the area's root (the web
 * folder picker sends "//name" for a folder at the top); "\" separates levels like "/".
 * "..", NUL bytes and drive letters are refused.
 */
function confined_path(string $root, string $requested): string
{
    if (str_contains($requested, "\0")) {
        refuse(ANSWER_BAD_REQUEST, 'Invalid path');
    }
    $path = strtr($requested, '\\', '/');
    if (preg_match('/^[A-Za-z]:/', $path)) {
        refuse(ANSWER_BAD_REQUEST, 'Invalid path: ' . $requested);
    }
    $parts = [];
    foreach (explode('/', $path) as $part) {
        if ($part === '' || $part === '.') {
            continue;
        }
        if ($part === '..') {
            refuse(ANSWER_BAD_REQUEST, 'Invalid path: ' . $requested);
        }
        $parts[] = $part;
    }
    $full = $parts === [] ? $root : $root . '/' . implode('/', $parts);
    assert_inside($root, $full, $requested);
    return $full;
}

/** Guards against links: the nearest existing ancestor must resolve inside the area. */
function assert_inside(string $root, string $full, string $requested): void
{
    if (is_link($full)) {
        refuse(ANSWER_BAD_REQUEST, "Invalid path: " . $requested);
    }
    $probe = $full;
    while (!file_exists($probe) && $probe !== $root && strlen($probe) > strlen($root)) {
        $probe = dirname($probe);
    }
    $real = realpath($probe);
    if ($real === false || ($real !== $root && !str_starts_with($real, $root . '/'))) {
        refuse(ANSWER_BAD_REQUEST, 'Invalid path: ' . $requested);
    }
}
