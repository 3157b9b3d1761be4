<?php
// Accounts, their web databases and the MariaDB names derived from them. Shared by the
// scripts (which only read) and by the administration tool (which creates).
declare(strict_types=1);

const ACCOUNT_NAME_PATTERN = '/^[A-Za-z0-9_]{1,24}$/D';
const SITE_DATABASE = 'corvane_site';
const SITE_DB_USER = 'cw_site';

/** The web databases every account gets: code number => [name, model document or null]. */
const ACCOUNT_WEB_DATABASES = [
    2 => ['Negozio', 'Ebusiness9'],
    3 => ['Sede', null],
    4 => ['Archivio', null],
];

function account_key(string $name): string
{
    return strtolower($name);
}

/** MariaDB database of an account's web database "zkN". */
function account_database_name(string $name, int $code): string
{
    return 'cw_' . account_key($name) . '_zk' . $code;
}

function account_db_user(string $name): string
{
    return 'cw_' . account_key($name);
}

/** The account's MariaDB password, derived from the site secret so it is stored nowhere. */
function account_db_password(string $name): string
{
    return hash_hmac('sha256', 'account-db:' . account_key($name), (string) site_config()['secret']);
}

/** The DB number of a request to the code of the web database: 0 is zk2, 1 is zk3, N is zkN. */
function web_database_code(int $number): ?int
{
    return match (true) {
        $number === 0 => 2,
        $number === 1 => 3,
        $number >= 2 && $number <= 999 => $number,
        default => null,
    };
}

function account_folder(string $name): string
{
    return rtrim((string) site_config()['accounts_dir'], '/') . '/' . account_key($name);
}
