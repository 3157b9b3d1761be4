<?php
// File areas of an account: "files" (the folder sync's store), "sync" (the exchange files
// of database syncs, with the run folders syncN/), and the site's library folder. A path
// from a request never leaves its area.
declare(strict_types=1);

require_once __DIR__ . '/auth.php';
require_once __DIR__ . '/text.php';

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
    // What this process resolved for an earlier request may be stale: other processes
    // (this server's other workers, another client's requests) change the store meanwhile,
    // and PHP keeps resolved paths for minutes, so a level once seen as a file would still
    // be read as one after it became a folder, or as a folder after it became a link.
    clearstatcache(true);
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
    $full = $root;
    foreach ($parts as $part) {
        $full = stored_level($full, $part);
    }
    assert_inside($root, $full, $requested);
    return $full;
}

/**
 * The path in $folder of the level a request names by its code-page bytes: those bytes, or,
 * when nothing is stored under them, the same text in UTF-8 where another program stored it
 * so (listed_level lists it by that text).
 */
function stored_level(string $folder, string $level): string
{
    $path = "$folder/$level";
    if (@lstat($path) !== false) {
        return $path;
    }
    $asUtf8 = cp1252_to_utf8($level);
    return $asUtf8 !== $level && @lstat("$folder/$asUtf8") !== false ? "$folder/$asUtf8" : $path;
}

/**
 * The text a folder listing gives the entry $entry of $folder: its code-page bytes read as
 * Windows-1252, or, for a name stored in UTF-8 by another program, that text, which a request
 * in the code page reaches through stored_level. A UTF-8 name whose code-page form is stored
 * too is listed by its bytes read as Windows-1252, so that every listed name reaches its own
 * entry; one holding characters the code page lacks is listed as it is, and the client,
 * which cannot ask for it, leaves it on the web.
 */
function listed_level(string $folder, string $entry): string
{
    if (preg_match('/[\x80-\xFF]/', $entry) === 1 && preg_match('//u', $entry) === 1) {
        $codePage = utf8_to_cp1252($entry);
        if ($codePage === null || @lstat("$folder/$codePage") === false) {
            return $entry;
        }
    }
    return cp1252_to_utf8($entry);
}

/**
 * Guards against links: a level of the path that is a link must resolve inside the area, and
 * the level named last must not be one. Each level is looked at as it is now, from the root
 * down: a level that is missing, or vanishes while it is looked at, ends the check, and the
 * script answers the path as it answers any missing one.
 */
function assert_inside(string $root, string $full, string $requested): void
{
    if ($full === $root) {
        return;
    }
    $levels = explode('/', substr($full, strlen($root) + 1));
    $path = $root;
    foreach ($levels as $i => $level) {
        $path .= '/' . $level;
        $status = @lstat($path);
        if ($status === false) {
            return;
        }
        if (($status['mode'] & 0170000) !== 0120000) {
            continue;
        }
        if ($i === count($levels) - 1) {
            refuse(ANSWER_BAD_REQUEST, 'Invalid path: ' . $requested);
        }
        $real = realpath($path);
        if ($real === false && @lstat($path) === false) {
            return;
        }
        if ($real === false || ($real !== $root && !str_starts_with($real, $root . '/'))) {
            refuse(ANSWER_BAD_REQUEST, 'Invalid path: ' . $requested);
        }
    }
}

/**
 * Ends a request whose file could not be opened or deleted: a file deleted or replaced by a
 * folder since the script looked at it is answered as any missing file, else $failure.
 */
function refuse_unless_gone(string $file, string $requested, string $failure): never
{
    clearstatcache();
    if (!is_file($file)) {
        refuse(ANSWER_NOT_FOUND, 'File not found: ' . $requested);
    }
    refuse(ANSWER_FILE_ERROR, $failure . $requested);
}
