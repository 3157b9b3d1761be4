<?php
// A client decides what to do with a file from a listing it read earlier, and another client
// may change the file meanwhile. A request that deletes or replaces a file, or reads a block of
// it, may name the version its listing showed (if_modif, the time in seconds since 1970, and
// if_size, the size in bytes, where the client knows it): the site then acts only while the file
// is still that version, and answers ANSWER_CHANGED otherwise, leaving the file as the other
// client left it. An upload of a name the listing did not show may say so (if_absent=1): it is
// put in place only while nothing stands under that name, so that it never replaces a file or
// folder another client made there meanwhile. A request that names no version is carried out
// whatever the file holds, as older clients expect. A condition the site cannot read (a field
// sent as a list, a size without a time, if_absent beside a version) is refused as a bad
// request, never taken for no condition.
declare(strict_types=1);

require_once __DIR__ . '/request.php';

// The version of a name the listing did not show: nothing there.
const LISTED_NOTHING = [null, null];

/**
 * The version the request names, or null; $suffix ends the field names of one item of a
 * request that names several files (if_modif_3, if_size_3).
 *
 * @return array{?int, ?int}|null [time, size or null], or LISTED_NOTHING
 */
function listed_version(string $suffix = ''): ?array
{
    $absent = condition_field('if_absent' . $suffix);
    $modified = condition_field('if_modif' . $suffix);
    $size = condition_field('if_size' . $suffix);
    if ($absent !== null) {
        if ($absent !== '1' || $modified !== null || $size !== null) {
            refuse(ANSWER_BAD_REQUEST, 'Invalid if_absent' . $suffix);
        }
        return LISTED_NOTHING;
    }
    if ($modified === null) {
        if ($size !== null) {
            refuse(ANSWER_BAD_REQUEST, 'Invalid if_size' . $suffix . ' without if_modif' . $suffix);
        }
        return null;
    }
    return [integer_field($modified, 'if_modif' . $suffix),
        $size === null ? null : integer_field($size, 'if_size' . $suffix)];
}

/** The condition field $name as sent, or null where it was not; one sent as a list is refused. */
function condition_field(string $name): ?string
{
    if (array_key_exists($name, $_POST) && !is_string($_POST[$name])) {
        refuse(ANSWER_BAD_REQUEST, 'Invalid ' . $name);
    }
    return form_field($name);
}

/** Whether $file is a file of the version $version (nothing at all, for LISTED_NOTHING). */
function is_listed_version(string $file, array $version): bool
{
    clearstatcache(true, $file);
    $status = @lstat($file);
    if ($version === LISTED_NOTHING) {
        return $status === false;
    }
    return $status !== false && status_is_listed_version($status, $version);
}

/** Whether $status (of lstat or fstat) is that of a file of the version $version. */
function status_is_listed_version(array $status, array $version): bool
{
    return ($status['mode'] & 0170000) === 0100000 && $status['mtime'] === $version[0]
        && ($version[1] === null || $status['size'] === $version[1]);
}

/** Ends the request with ANSWER_CHANGED unless $file is a file of the version named. */
function refuse_unless_listed_version(string $file, string $requested, ?array $version): void
{
    if ($version !== null && !is_listed_version($file, $version)) {
        refuse(ANSWER_CHANGED, 'Changed since listed: ' . $requested);
    }
}
