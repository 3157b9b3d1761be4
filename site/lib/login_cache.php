<?php
// Logins the site verified a short while ago. A password hash is slow to check on purpose;
// a client sends many requests in a row with the same login, so a verified login is
// remembered for a few minutes under a keyed hash that never holds the password.
declare(strict_types=1);

require_once __DIR__ . '/database.php';

const VERIFIED_LOGIN_SECONDS = 300;

/** The cache key of a login: the account, the hash it is stored under and the password sent. */
function verified_login_token(string $account, string $passwordHash, string $password): string
{
    $key = hash_hmac('sha256', 'verified-login', (string) site_config()['secret'], true);
    return hash_hmac('sha256', $account . "\0" . $passwordHash . "\0" . $password, $key, true);
}

function login_recently_verified(string $token): bool
{
    $query = site_db()->prepare('SELECT 1 FROM verified_logins WHERE token = ? AND expires > NOW()');
    $query->execute([$token]);
    return $query->fetchColumn() !== false;
}

/** Remembers a login whose password was just verified; a failure only costs speed. */
function remember_verified_login(string $token, string $account): void
{
    try {
        $db = site_db();
        $db->prepare('DELETE FROM verified_logins WHERE expires <= NOW()')->execute();
        $db->prepare('INSERT INTO verified_logins (token, account, expires) VALUES (?, ?, NOW() + INTERVAL '
            . VERIFIED_LOGIN_SECONDS . ' SECOND) ON DUPLICATE KEY UPDATE expires = VALUES(expires)')
            ->execute([$token, $account]);
    } catch (PDOException $e) {
        error_log('corvane site: cannot remember a verified login: ' . $e->getMessage());
    }
}
