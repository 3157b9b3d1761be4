<?php
// Tables and columns whose names hold what a statement could read as something else than a
// name ("--", "/*", "?", "#"): publish, getdata and a contacts series publish work on them
// as on any other name, the values bound where they belong.
declare(strict_types=1);

require __DIR__ . '/lib/site_test.php';

$site = new Site();
$checks = new Checks();
$shop = $site->account('odd_names_shop', 'odd-pass');
const SHOP = 0;

$names = ['a--b', 'c/*d', 'e?f', 'g#h', 'i/*j*/k', 'l--m/*n', 'o?p--'];

/** The odd name quoted for a statement. */
function quoted(string $name): string
{
    return '`' . $name . '`';
}

foreach ($names as $name) {
    $table = quoted($name);
    foreach ([
        "DROP TABLE IF EXISTS $table",
        "CREATE TABLE $table (SyncStatus char(1) not null default 'A', id int not null, $table varchar(50),"
            . ' c_serie varchar(10), c_gentype varchar(10), primary key (id))',
        "DELETE FROM zk_contacts_syncseries WHERE cs_serie = 'ODD'",
        "INSERT INTO zk_contacts_syncseries (cs_serie, cs_fields, cs_type) VALUES ('ODD', '$name', 'company')",
    ] as $statement) {
        $checks->that($shop->sql($statement, SHOP)->succeeded(), "$name: set-up: $statement");
    }
    $columns = 'sColumns=' . rawurlencode("SyncStatus,id,$name");

    $shop->putFile('tmpdb.txt.gz', gzencode(exchange_line(['A', '1', 'uno']) . exchange_line(['A', '2', 'due'])),
        2097152, ['IsSync' => '1']);
    $answer = $shop->post('publish.php', ['table' => $table], SHOP, "?$columns");
    $checks->that($answer->succeeded(), "$name: publish succeeds: " . $answer->body);

    $shop->sql("UPDATE $table SET SyncStatus = 'V', $table = 'dal web' WHERE id = 2", SHOP);
    $answer = $shop->post('getdata.php', ['table' => $table, 'pervers5' => '1'], SHOP, "?$columns");
    $checks->that($answer->succeeded(), "$name: getdata succeeds: " . $answer->body);
    $file = $answer->succeeded() ? $shop->getFile('tmpdb.txt.gz', ['IsSync' => '1']) : null;
    $checks->equal([['U', '2', 'dal web']], $file === null ? null : parse_exchange(gzdecode($file)),
        "$name: getdata gives the web's change");

    // A contacts series keyed on the odd column: the series and kind are bound values.
    $shop->putFile('tmpdb.txt.gz', gzencode(exchange_line(['A', '3', 'tre'])), 2097152, ['IsSync' => '1']);
    $answer = $shop->post('publish.php', ['table' => $table], SHOP, "?$columns&zksync=1&c_serie=ODD&c_type=company");
    $checks->that($answer->succeeded(), "$name: a series publish succeeds: " . $answer->body);
    $shop->sql("UPDATE $table SET SyncStatus = IF(id = 3, 'V', 'S')", SHOP);
    $answer = $shop->post('getdata.php', ['table' => $table, 'pervers5' => '1'], SHOP,
        '?sColumns=' . rawurlencode("SyncStatus,id,$name,c_serie,c_gentype"));
    $file = $answer->succeeded() ? $shop->getFile('tmpdb.txt.gz', ['IsSync' => '1']) : null;
    $checks->equal([['U', '3', 'tre', 'ODD', 'company']], $file === null ? null : parse_exchange(gzdecode($file)),
        "$name: the series' row carries its series and kind");
}

$checks->finish();
