<?php
// Every request carries ACCOUNT, PASSWD and DB; only logins verified a short while ago are
// remembered (login_cache.php).
declare(strict_types=1);

require_once __DIR__ . '/request.php';
require_once __DIR__ . '/database.php';
require_once __DIR__ . '/login_cache.php';

final class Login
{
    public function __construct(
        public readonly string $account,
        public readonly int $dbNumber,
        public readonly int $checkRepeat,
    ) {
    }

    public function folder(): string
    {
        return account_folder($this->account);
    }
}

/** Checks the request's login; a wrong or missing one ends the request with a failure. */
function authenticate(): Login
{
    $account = form_field('ACCOUNT');
    $password = form_field('PASSWD');
    $row = null;
    if ($account !== null && $password !== null && preg_match(ACCOUNT_NAME_PATTERN, $account)) {
        try {
            $query = site_db()->prepare('SELECT name, password_hash, check_repeat FROM accounts WHERE name = ?');
            $query->execute([$account]);
            $row = $query->fetch(PDO::FETCH_ASSOC) ?: null;
        } catch (PDOException $e) {
            error_log('corvane site: account lookup failed: ' . $e->getMessage());
            refuse(ANSWER_DATABASE_ERROR, 'The site cannot check the login now');
        }
    }
    $valid = false;
    if ($row !== null) {
        $token = verified_login_token($row['name'], $row['password_hash'], (string) $password);
        try {
            $valid = login_recently_verified($token);
        } catch (PDOException $e) {
            error_log('corvane site: verified login lookup failed: ' . $e->getMessage());
        }
        if (!$valid && password_verify((string) $password, $row['password_hash'])) {
            $valid = true;
            remember_verified_login($token, $row['name']);
        }
    } else {
        // Verify against a dummy hash for unknown accounts so they take as long as a wrong password.
        password_verify((string) $password, '$2y$10$UOPhZ.ePUKa84joICkz9KuLS9w1C966nCQN.jrMeJqmqnuDrr.W5m');
    }
    if (!$valid) {
        refuse(ANSWER_LOGIN_FAILED, 'Login failed');
    }
    $db = form_field('DB');
    $number = $db !== null && preg_match('/^\s*-?\d{1,6}\s*$/', $db) ? (int) trim($db) : -1;
    return new Login($row['name'], $number, (int) $row['check_repeat']);
}

/** The code N of the web database "zkN" the request's DB number names, if the account has it. */
function requested_web_database(Login $login): int
{
    $code = web_database_code($login->dbNumber);
    if ($code !== null) {
        $query = site_db()->prepare('SELECT 1 FROM web_databases WHERE account = ? AND code = ?');
        $query->execute([$login->account, $code]);
        if ($query->fetchColumn() !== false) {
            return $code;
        }
    }
    refuse(ANSWER_NOT_FOUND, 'Unknown web database ' . $login->dbNumber);
}

function open_account_db(Login $login, ?string $loadFolder = null): PDO
{
    $code = requested_web_database($login);
    try {
        return account_db($login->account, $code, $loadFolder);
    } catch (PDOException $e) {
        refuse(ANSWER_DATABASE_ERROR, database_error_text($e));
    }
}
