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

/**
 * $sql with each question mark outside a quoted name or text replaced, in order, by the next
 * of $values as the connection quotes it (null as NULL): what PDO's emulated placeholders
 * send, without PDO's parser, which knows no backquoted names and reads "--" or "/*" inside
 * one as a comment that hides the placeholders after it, and "?" as a placeholder. A
 * statement that names tables or columns is bound here and run with query() or exec(),
 * which send it as it is.
 */
function bound_statement(PDO $db, string $sql, array $values): string
{
    $values = array_values($values);
    $next = 0;
    $bound = preg_replace_callback(
        '/`(?:[^`]++|``)*+`|\'(?:[^\'\\\\]++|\\\\.|\'\')*+\'|"(?:[^"\\\\]++|\\\\.|"")*+"|\?/s',
        static function (array $match) use ($db, $values, &$next): string {
            if ($match[0] !== '?') {
                return $match[0];
            }
            if ($next >= count($values)) {
                throw new LogicException('The statement has more placeholders than values');
            }
            $value = $values[$next++];
            return $value === null ? 'NULL' : $db->quote((string) $value);
        },
        $sql
    );
    if ($bound === null || $next !== count($values)) {
        throw new LogicException("The statement's placeholders do not match its " . count($values) . ' values');
    }
    return $bound;
}
