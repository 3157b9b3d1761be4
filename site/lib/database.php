<?php
// Connections. The site's own tables are read as the site user; everything an account
// asks for runs as the account's own MariaDB user, whose rights end at its web databases.
declare(strict_types=1);

require_once __DIR__ . '/config.php';
require_once __DIR__ . '/accounts.php';

function connect_mariadb(string $user, string $password, ?string $database, array $options = []): PDO
{
    $dsn = 'mysql:unix_socket=' . site_config()['socket'] . ';charset=latin1';
    if ($database !== null) {
        $dsn .= ';dbname=' . $database;
    }
    return new PDO($dsn, $user, $password, $options + [
        PDO::ATTR_ERRMODE => PDO::ERRMODE_EXCEPTION,
        // Values as the server writes them: text, never converted through PHP numbers.
        PDO::ATTR_EMULATE_PREPARES => true,
        PDO::ATTR_STRINGIFY_FETCHES => true,
        PDO::MYSQL_ATTR_MULTI_STATEMENTS => false,
    ]);
}

function site_db(): PDO
{
    static $db = null;
    return $db ??= connect_mariadb(SITE_DB_USER, (string) site_config()['site_db_password'], SITE_DATABASE);
}

/**
 * The account's web database as the account's user. $loadFolder, when given, is the only
 * folder from which LOAD DATA LOCAL may read; without it the connection reads no local file.
 */
function account_db(string $account, int $code, ?string $loadFolder = null): PDO
{
    $options = $loadFolder === null ? [] : [PDO::MYSQL_ATTR_LOCAL_INFILE_DIRECTORY => $loadFolder];
    return connect_mariadb(
        account_db_user($account),
        account_db_password($account),
        account_database_name($account, $code),
        $options
    );
}

/** A MariaDB error as the client's description shows it: the server's text and its number. */
function database_error_text(PDOException $e): string
{
    $info = $e->errorInfo;
    if (is_array($info) && isset($info[2])) {
        return $info[2] . ' (' . $info[1] . ')';
    }
    return $e->getMessage();
}
