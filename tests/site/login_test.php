<?php
// A correct login works and a wrong one fails on every script, answering nothing but the
// failure and changing nothing.
declare(strict_types=1);

require __DIR__ . '/lib/site_test.php';

$site = new Site();
$checks = new Checks();
$good = $site->account('login_owner', 'right-pass');
$intruders = [
    'wrong password' => new Account($site, 'login_owner', 'wrong-pass'),
    'unknown account' => new Account($site, 'login_nobody', 'right-pass'),
    'empty password' => new Account($site, 'login_owner', ''),
    'account in other case' => new Account($site, 'LOGIN_OWNER', 'right-pass'),
];

// Set-up the scripts below need: a web table and an uploaded exchange file.
$good->sql('DROP TABLE IF EXISTS login_rows', 1);
$good->sql("CREATE TABLE login_rows (SyncStatus char(1) not null default 'A', id int not null primary key)", 1);
$good->post('rmdir.php', ['dir' => 'intruded']);
$good->post('putfile.php', ['file' => 'tmpdb.txt.gz', 'opertype' => 'new', 'IsSync' => '1',
    'filedata' => base64_encode(gzencode(exchange_line(['A', '1'])))]);

// script => [fields, what a success looks like]
$scripts = [
    'do_sql_cmd.php' => [['XMLDATA' => base64_encode('CREATE TABLE intruded (x int)')], 'envelope'],
    'check.php' => [[], 'envelope'],
    'ls.php' => [['dir' => ''], 'rowset'],
    'mkdir.php' => [['dir' => 'intruded'], 'envelope'],
    'rmdir.php' => [['dir' => 'intruded'], 'envelope'],
    'putfile.php' => [['file' => 'intruded.txt', 'opertype' => 'new', 'filedata' => base64_encode('x')], 'envelope'],
    'getfile.php' => [['offset' => '0', 'bufflen' => '2097152', 'file' => 'intruded.txt'], 'envelope'],
    'unlink.php' => [['file' => 'intruded.txt'], 'envelope'],
    'unlink_many.php' => [['count' => '1', 'file_0' => 'intruded.txt'], 'envelope'],
    'getdata.php' => [['table' => '`login_rows`', 'date_format' => 'yyyy-mm-dd'], 'envelope'],
    'publish.php' => [['table' => '`login_rows`'], 'envelope'],
    'getmenus.php' => [[], 'menus'],
    'getxmlfile.php' => [['file' => 'Ebusiness9.xml'], 'model'],
];

foreach ($scripts as $script => [$fields, $success]) {
    foreach ($intruders as $who => $intruder) {
        $answer = $intruder->post($script, $fields);
        $checks->equal('1', $answer->number(), "$script with $who is refused");
        $checks->equal('Login failed', $answer->description(), "$script with $who answers only the failure");
    }
    $bodiless = $site->post('/sync/' . $script, '');
    $checks->equal('1', $bodiless->number(), "$script without a body is refused");
}

// Nothing the intruders sent took effect.
$checks->that(!$good->sql('SELECT * FROM intruded', 1)->succeeded(), 'no table was created by a refused do_sql_cmd');
$listing = $good->post('ls.php', ['dir' => ''])->body;
$checks->that(!str_contains($listing, 'intruded'), 'no folder or file was created by a refused request');
$checks->equal('0', $good->post('getdata.php', ['table' => '`login_rows`'])->number(), 'the web table is untouched');

// The same requests with the right login succeed.
foreach ($scripts as $script => [$fields, $success]) {
    $answer = $good->post($script, $fields);
    $ok = match ($success) {
        'envelope' => $answer->succeeded(),
        'rowset' => $answer->status === 200 && str_contains($answer->body, '<rs:data>') && $answer->number() === null,
        'menus' => $answer->status === 200 && str_contains($answer->body, 'code="zk3"'),
        'model' => $answer->status === 200 && str_contains($answer->body, '<tables '),
    };
    $checks->that($ok, "$script with the right login succeeds: " . substr($answer->body, 0, 300));
}
$good->sql('DROP TABLE IF EXISTS intruded', 1);
$checks->finish();
