<?php
// getdata writes each number of a web table with the digits that give back the value the
// column holds: a FLOAT, which MariaDB itself writes with 6 significant digits (16777216 as
// 16777200, 99999.99 as 100000), comes back with as many as it needs, and no more.
declare(strict_types=1);

require __DIR__ . '/lib/site_test.php';

$site = new Site();
$checks = new Checks();
$shop = $site->account('float_shop', 'float-pass');
const DB = 1;

$shop->sql('DROP TABLE IF EXISTS items', DB);
$created = $shop->sql("CREATE TABLE `items` (SyncStatus char(1) not null default 'A', id int not null, "
    . 'single_value float, scaled float(9,2), double_value double, primary key (id))', DB);
$checks->that($created->succeeded(), 'the web table is created: ' . $created->body);

// What a web application writes, and the text a FLOAT holding it comes back as: the fewest
// digits that give the FLOAT's value back. A FLOAT(9,2) (up to 9999999.99) holds the same.
$cases = [
    1 => ['16777216', '16777216'],
    2 => ['99999.99', '99999.99'],
    3 => ['1234567.89', '1234567.9'],
    4 => ['0.1', '0.1'],
    5 => ['-3.4028234e38', '-3.4028235e38'],
    6 => ['1.5e-7', '1.5e-7'],
    7 => ['16777217', '16777216'],
    8 => ['-2.5', '-2.5'],
];
$fitsScaled = static fn (string $written): bool => abs((float) $written) < 1e7 && abs((float) $written) >= 0.01;
foreach ($cases as $id => [$written]) {
    $scaled = $fitsScaled($written) ? $written : 'NULL';
    $answer = $shop->sql("INSERT INTO items VALUES ('U', $id, $written, $scaled, $written)", DB);
    $checks->that($answer->succeeded(), "row $id is written: " . $answer->body);
}

$answer = $shop->post('getdata.php', ['table' => '`items`', 'date_format' => 'yyyy-mm-dd hh:nn:ss'], DB,
    '?sColumns=SyncStatus,id,single_value,scaled,double_value');
$checks->that($answer->succeeded(), 'getdata succeeds: ' . $answer->body);
$fetched = [];
foreach (parse_exchange(gzdecode((string) $shop->getFile('tmpdb.txt.gz', ['IsSync' => '1']))) as $fields) {
    $fetched[(int) $fields[1]] = $fields;
}
foreach ($cases as $id => [$written, $single]) {
    $row = $fetched[$id] ?? [];
    $checks->equal($single, $row[2] ?? 'no row', "row $id: the FLOAT written as $written");
    $checks->equal($fitsScaled($written) ? $single : null, array_key_exists(3, $row) ? $row[3] : 'no row', "row $id: the FLOAT(9,2) written as $written");
    $checks->equal((float) $written, (float) ($row[4] ?? 'NaN'), "row $id: the DOUBLE written as $written");
}
// Each FLOAT's text gives back the very value the column holds, as the double that holds it.
$db = $site->database('cw_float_shop_zk3');
foreach ($db->query('SELECT id, CAST(single_value AS DOUBLE) FROM items')->fetchAll(PDO::FETCH_NUM) as [$id, $exact]) {
    $text = $fetched[(int) $id][2] ?? 'none';
    $checks->equal(bin2hex(pack('g', (float) $exact)), bin2hex(pack('g', (float) $text)), "row $id: $text gives back the FLOAT $exact");
}
$checks->finish();
