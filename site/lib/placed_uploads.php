<?php
// Notes of the named uploads put in place (putfile.php): a part of one that reaches the site
// again, because its answer was lost or late, is answered with the time the upload was given
// instead of putting it in place a second time, over what another upload may have put there
// since. `file` is the SHA-256 of the file's path on the site's disk.
declare(strict_types=1);

require_once __DIR__ . '/auth.php';

// A note is kept this long. The client sends a part again within seconds, or once its operator
// says so, which may be days later; a note forgotten by then would let the resent upload, an
// older version, replace whatever was put in place since.
const PLACED_UPLOAD_SECONDS = 30 * 86400;
// One placement in this many drops the notes that expired.
const PLACED_UPLOAD_PURGE_ODDS = 100;

/** The time the upload $upload of $file ($length bytes) was given when put in place, or null. */
function placed_upload_time(Login $login, string $file, string $upload, int $length): ?int
{
    try {
        $query = site_db()->prepare('SELECT file, length, placed FROM placed_uploads'
            . ' WHERE account = ? AND upload = ? AND expires > NOW()');
        $query->execute([$login->account, $upload]);
        $row = $query->fetch(PDO::FETCH_ASSOC);
    } catch (PDOException $e) {
        error_log('corvane site: placed upload lookup failed: ' . $e->getMessage());
        refuse(ANSWER_DATABASE_ERROR, 'The site cannot check the upload now');
    }
    if ($row === false || $row['file'] !== hash('sha256', $file, true) || (int) $row['length'] !== $length) {
        return null;
    }
    return (int) $row['placed'];
}

/** Notes the upload put in place; a failure only leaves a lost answer to the client's own check. */
function remember_placed_upload(Login $login, string $file, string $upload, int $length, int $time): void
{
    try {
        $db = site_db();
        // As PHP drops old sessions: now and then, each time at little cost.
        if (random_int(1, PLACED_UPLOAD_PURGE_ODDS) === 1) {
            $db->prepare('DELETE FROM placed_uploads WHERE expires <= NOW()')->execute();
        }
        $db->prepare('INSERT INTO placed_uploads (account, upload, file, length, placed, expires)'
            . ' VALUES (?, ?, ?, ?, ?, NOW() + INTERVAL ' . PLACED_UPLOAD_SECONDS . ' SECOND)'
            . ' ON DUPLICATE KEY UPDATE file = VALUES(file), length = VALUES(length),'
            . ' placed = VALUES(placed), expires = VALUES(expires)')
            ->execute([$login->account, $upload, hash('sha256', $file, true), $length, $time]);
    } catch (PDOException $e) {
        error_log('corvane site: cannot note a placed upload: ' . $e->getMessage());
    }
}
