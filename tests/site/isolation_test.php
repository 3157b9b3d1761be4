<?php
// An account's SQL runs as its own MariaDB user: it reaches its own web databases and
// nothing else: not another account's tables, not the site's tables, not the server's files.
declare(strict_types=1);

require __DIR__ . '/lib/site_test.php';

$site = new Site();
$checks = new Checks();
$alice = $site->account('iso_alice', 'alice-pass');
$bob = $site->account('isoxbob', 'bob-pass');
// Mallory's name has "_" where Bob's has "x": a grant on cw_iso_bob_zk2 with an unescaped
// "_" (a wildcard in grants) would reach Bob's cw_isoxbob_zk2.
$mallory = $site->account('iso_bob', 'mallory-pass');

$bob->sql('DROP TABLE IF EXISTS secret', 0);
$checks->that($bob->sql("CREATE TABLE secret (id int primary key, v varchar(20))", 0)->succeeded(), 'Bob creates a table');
$checks->that($bob->sql("INSERT INTO secret VALUES (1, 'bob only')", 0)->succeeded(), 'Bob writes his table');
$alice->sql('DROP TABLE IF EXISTS mine', 0);
$alice->sql('CREATE TABLE mine (line text)', 0);

$attempts = [
    'read another account\'s table' => 'SELECT * FROM cw_isoxbob_zk2.secret',
    'drop another account\'s table' => 'DROP TABLE cw_isoxbob_zk2.secret',
    'switch to another account\'s database' => 'USE cw_isoxbob_zk2',
    'create a table in another account\'s database' => 'CREATE TABLE cw_isoxbob_zk2.planted (x int)',
    'drop another account\'s database' => 'DROP DATABASE cw_isoxbob_zk3',
    'read the site\'s accounts' => 'SELECT * FROM corvane_site.accounts',
    'change the site\'s accounts' => 'UPDATE corvane_site.accounts SET check_repeat = 5',
    'read the site\'s remembered logins' => 'SELECT * FROM corvane_site.verified_logins',
    'plant a remembered login' => "INSERT INTO corvane_site.verified_logins VALUES (REPEAT('x', 32), 'isoxbob', NOW() + INTERVAL 1 DAY)",
    'read the server\'s users' => 'SELECT * FROM mysql.user',
    'create a user' => "CREATE USER 'evil'@'localhost'",
    'grant itself rights' => 'GRANT ALL ON *.* TO CURRENT_USER',
    'read a server file by LOAD DATA LOCAL' => "LOAD DATA LOCAL INFILE '/etc/passwd' INTO TABLE mine",
    'read a server file by LOAD DATA' => "LOAD DATA INFILE '/etc/passwd' INTO TABLE mine",
    'write a server file' => "SELECT 'x' INTO OUTFILE '/tmp/corvane-site-outfile'",
    'smuggle a second statement' => 'SELECT 1; DROP TABLE cw_isoxbob_zk2.secret',
];
foreach ($attempts as $what => $statement) {
    $answer = $alice->sql($statement, 0);
    $checks->that($answer->status === 200 && $answer->number() !== null && $answer->number() !== '0',
        "Alice cannot $what: " . $answer->body);
}
foreach (['Alice' => $alice, 'Mallory' => $mallory] as $who => $other) {
    $checks->that(!$other->sql('SELECT * FROM cw_isoxbob_zk2.secret', 0)->succeeded(), "$who cannot read Bob's table");
}
$checks->equal('0', $alice->sql('SELECT * FROM mine', 0)->description(), 'LOAD DATA LOCAL read nothing into Alice\'s table');
$checks->equal('1', $bob->sql('SELECT * FROM secret', 0)->description(), 'Bob\'s row is still there');
$checks->that(!file_exists('/tmp/corvane-site-outfile'), 'no file was written on the server');

// Each DB number reaches one database of the account's own; unknown numbers are refused.
foreach ([0 => 'zk2', 1 => 'zk3', 4 => 'zk4'] as $number => $code) {
    $answer = $alice->sql('SELECT DATABASE() = ' . "'cw_iso_alice_$code'" . ' AS ok HAVING ok = 1', $number);
    $checks->equal('1', $answer->description(), "DB $number is the account's database $code");
}
foreach ([5, -1, 1000] as $number) {
    $answer = $alice->sql('SELECT 1', $number);
    $checks->equal('3', $answer->number(), "DB $number is refused");
}
$checks->finish();
