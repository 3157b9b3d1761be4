<?php
// Administration of the site's MariaDB, run by site/serve as the server's owner (socket
// authentication, no password):
//   php admin.php schema                   site tables and the site user
//   php admin.php account NAME             create an account or reset its password
//                                          (password in CORVANE_ACCOUNT_PASSWORD)
//   php admin.php repeat-check NAME COUNT  next COUNT correct logins answer "repeat"
declare(strict_types=1);

require_once __DIR__ . '/config.php';
require_once __DIR__ . '/accounts.php';
require_once __DIR__ . '/text.php';

if (PHP_SAPI !== 'cli') {
    http_response_code(404);
    exit;
}

try {
    exit(run_admin_command(array_slice($argv, 1)));
} catch (PDOException $e) {
    fwrite(STDERR, 'site: database error: ' . $e->getMessage() . "\n");
    exit(1);
}

function run_admin_command(array $args): int
{
    $command = $args[0] ?? '';
    if ($command === 'schema' && count($args) === 1) {
        install_site_schema(admin_db());
        return 0;
    }
    if ($command === 'account' && count($args) === 2 && is_string(getenv('CORVANE_ACCOUNT_PASSWORD'))) {
        return create_account(admin_db(), $args[1], (string) getenv('CORVANE_ACCOUNT_PASSWORD'));
    }
    if ($command === 'repeat-check' && count($args) === 3 && ctype_digit($args[2])) {
        $update = admin_db()->prepare('UPDATE corvane_site.accounts SET check_repeat = ? WHERE name = ?');
        $update->execute([(int) $args[2], $args[1]]);
        if ($update->rowCount() === 0 && !account_exists(admin_db(), $args[1])) {
            fwrite(STDERR, "site: no account {$args[1]}\n");
            return 1;
        }
        return 0;
    }
    fwrite(STDERR, "site: unknown administration command\n");
    return 2;
}

function admin_db(): PDO
{
    static $db = null;
    $user = posix_getpwuid(posix_geteuid())['name'];
    return $db ??= new PDO('mysql:unix_socket=' . site_config()['socket'] . ';charset=latin1', $user, '', [
        PDO::ATTR_ERRMODE => PDO::ERRMODE_EXCEPTION,
    ]);
}

function run_sql_file(PDO $db, string $file): void
{
    $text = preg_replace('/^\s*--.*$/m', '', (string) file_get_contents($file));
    foreach (preg_split('/;\s*$/m', $text) as $statement) {
        if (trim($statement) !== '') {
            $db->exec($statement);
        }
    }
}

function install_site_schema(PDO $db): void
{
    run_sql_file($db, dirname(__DIR__) . '/schema/site.sql');
    $user = $db->quote(SITE_DB_USER) . "@'localhost'";
    $password = $db->quote((string) site_config()['site_db_password']);
    $db->exec("CREATE USER IF NOT EXISTS $user IDENTIFIED BY $password");
    $db->exec("ALTER USER $user IDENTIFIED BY $password");
    $db->exec("GRANT SELECT ON corvane_site.* TO $user");
    $db->exec("GRANT UPDATE (check_repeat) ON corvane_site.accounts TO $user");
    $db->exec("GRANT INSERT, UPDATE, DELETE ON corvane_site.verified_logins TO $user");
    $db->exec("GRANT INSERT, UPDATE, DELETE ON corvane_site.placed_uploads TO $user");
}

function account_exists(PDO $db, string $name): bool
{
    $query = $db->prepare('SELECT 1 FROM corvane_site.accounts WHERE name = ?');
    $query->execute([$name]);
    return $query->fetchColumn() !== false;
}

function create_account(PDO $db, string $name, string $password): int
{
    if (!preg_match(ACCOUNT_NAME_PATTERN, $name)) {
        fwrite(STDERR, "site: an account name is 1 to 24 letters, digits or underscores\n");
        return 2;
    }
    $clash = $db->prepare('SELECT name FROM corvane_site.accounts WHERE name_key = ? AND name <> ?');
    $clash->execute([account_key($name), $name]);
    if (($other = $clash->fetchColumn()) !== false) {
        fwrite(STDERR, "site: account $other already exists\n");
        return 1;
    }
    // The client sends its password in Windows-1252: hash those bytes.
    $hash = password_hash(utf8_to_cp1252($password) ?? $password, PASSWORD_DEFAULT);
    $db->prepare('INSERT INTO corvane_site.accounts (name, name_key, password_hash) VALUES (?, ?, ?)'
        . ' ON DUPLICATE KEY UPDATE password_hash = VALUES(password_hash), check_repeat = 0')
        ->execute([$name, account_key($name), $hash]);
    // The new hash already matches no remembered login; drop them all the same.
    $db->prepare('DELETE FROM corvane_site.verified_logins WHERE account = ?')->execute([$name]);

    $user = $db->quote(account_db_user($name)) . "@'localhost'";
    $userPassword = $db->quote(account_db_password($name));
    $db->exec("CREATE USER IF NOT EXISTS $user IDENTIFIED BY $userPassword");
    $db->exec("ALTER USER $user IDENTIFIED BY $userPassword");
    foreach (ACCOUNT_WEB_DATABASES as $code => [$label, $model]) {
        $database = account_database_name($name, $code);
        $db->prepare('INSERT IGNORE INTO corvane_site.web_databases (account, code, name, model) VALUES (?, ?, ?, ?)')
            ->execute([$name, $code, $label, $model]);
        $db->exec("CREATE DATABASE IF NOT EXISTS `$database` CHARACTER SET latin1 COLLATE latin1_swedish_ci");
        // "_" is a wildcard in a grant's database name: escape it so the grant names one database.
        $grantName = str_replace('_', '\\_', $database);
        $db->exec("GRANT ALL PRIVILEGES ON `$grantName`.* TO $user");
        if ($code === 2) {
            $db->exec("USE `$database`");
            run_sql_file($db, dirname(__DIR__) . '/schema/shop.sql');
        }
    }
    foreach (['files', 'sync', 'models'] as $area) {
        $folder = account_folder($name) . '/' . $area;
        if (!is_dir($folder) && !mkdir($folder, 0700, true)) {
            fwrite(STDERR, "site: cannot create $folder\n");
            return 1;
        }
    }
    return 0;
}
