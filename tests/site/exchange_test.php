<?php
// Publish takes an exchange file into a web table and getdata gives the table's changed
// rows back in the same layout: values survive byte for byte in the column order of the
// request, published rows do not come back, and the web application's letters of both
// site generations reach the client as "A", "U", "D".
declare(strict_types=1);

require __DIR__ . '/lib/site_test.php';

$site = new Site();
$checks = new Checks();
$shop = $site->account('exchange_shop', 'shop-pass');
const DB = 1;

$shop->sql('DROP TABLE IF EXISTS items', DB);
$created = $shop->sql("CREATE TABLE `items` (SyncStatus char(1) not null default 'A', \r\n"
    . ' id int not null, name varchar(100), note text, price double, born datetime, flag tinyint, primary key (id))', DB);
$checks->that($created->succeeded(), 'the web table is created: ' . $created->body);

// Values as the client writes them: Windows-1252 text with every awkward character.
$rows = [
    1 => ['name' => "caf\xe9 \x80 10", 'note' => "tab\there\r\nnext line", 'price' => '12.5', 'born' => '2005-03-07 09:05:00', 'flag' => '-1'],
    2 => ['name' => 'say "hi"', 'note' => 'back\\slash \\N \\t', 'price' => '-0.25', 'born' => '2004-12-31 23:59:07', 'flag' => '0'],
    3 => ['name' => null, 'note' => null, 'price' => null, 'born' => null, 'flag' => null],
    4 => ['name' => '', 'note' => "\"\t\\\r\n", 'price' => '1234567.875', 'born' => '1999-01-02 00:00:00', 'flag' => '1'],
];
$order = ['price', 'name', 'id', 'note', 'born', 'flag'];

function exchange_file_of(array $rows, array $order, string $state): string
{
    $text = '';
    foreach ($rows as $id => $row) {
        $fields = [$state];
        foreach ($order as $column) {
            $fields[] = $column === 'id' ? (string) $id : $row[$column];
        }
        $text .= exchange_line($fields);
    }
    return gzencode($text);
}

function publish(Account $shop, string $file, string $columns, string $query = '', string $remote = 'tmpdb.txt.gz'): Answer
{
    $shop->putFile($remote, $file, 2097152, ['IsSync' => '1']);
    $sColumns = $columns === '' ? '' : 'sColumns=' . $columns;
    $separator = $sColumns !== '' && $query !== '' ? '&' : '';
    $path = $sColumns . $separator . $query;
    return $shop->post('publish.php', ['table' => '`items`'], DB, $path === '' ? '' : '?' . $path);
}

/** getdata, then the file it wrote, parsed. */
function fetch(Account $shop, string $columns, array $body = [], string $slot = ''): ?array
{
    $query = '?sColumns=' . $columns . ($slot === '' ? '' : '&second_param=' . $slot);
    $answer = $shop->post('getdata.php', ['table' => '`items`', 'date_format' => 'yyyy-mm-dd hh:nn:ss'] + $body, DB, $query);
    if (!$answer->succeeded()) {
        return null;
    }
    $file = $shop->getFile(($slot === '' ? 'tmpdb.txt' : $slot) . '.gz', ['IsSync' => '1']);
    return $file === null ? null : parse_exchange(gzdecode($file));
}

function by_id(?array $fetched, int $idPosition): array
{
    $rows = [];
    foreach ($fetched ?? [] as $fields) {
        $rows[(int) $fields[$idPosition]] = $fields;
    }
    ksort($rows);
    return $rows;
}

// Publish in an unusual column order; the client's bracketed form is accepted too.
$answer = publish($shop, exchange_file_of($rows, $order, 'A'), '[SyncStatus],%20[price],[name],[id],[note],[born],[flag]');
$checks->that($answer->succeeded(), 'publish succeeds: ' . $answer->body);
$checks->equal('4', $answer->description(), 'publish reports the rows it took');
$checks->equal([], fetch($shop, 'SyncStatus,id'), 'published rows are stored as synchronised and do not come back');

// The web application changes every row; getdata hands them back in another column order.
$shop->sql("UPDATE items SET SyncStatus = 'U'", DB);
$fetchOrder = ['note', 'id', 'flag', 'born', 'name', 'price'];
$fetched = by_id(fetch($shop, 'SyncStatus,' . implode(',', $fetchOrder)), 2);
foreach ($rows as $id => $row) {
    $expected = ['U'];
    foreach ($fetchOrder as $column) {
        $expected[] = $column === 'id' ? (string) $id : $row[$column];
    }
    $checks->equal($expected, $fetched[$id] ?? null, "row $id round-trips byte for byte in the requested order");
}

// Letters: "A"/"U"/"D" on an older site, "B"/"V"/"E" on a version-5 site, both sent as A/U/D.
$shop->sql("UPDATE items SET SyncStatus = CASE id WHEN 1 THEN 'A' WHEN 2 THEN 'D' WHEN 3 THEN 'S' ELSE 'V' END", DB);
$old = by_id(fetch($shop, 'SyncStatus,id'), 1);
$checks->equal([1 => ['A', '1'], 2 => ['D', '2']], $old, 'an older client gets the rows in A, U, D');
$shop->sql("UPDATE items SET SyncStatus = CASE id WHEN 1 THEN 'B' WHEN 2 THEN 'E' WHEN 3 THEN 'S' ELSE 'V' END", DB);
$new = by_id(fetch($shop, 'SyncStatus,id', ['pervers5' => '1']), 1);
$checks->equal([1 => ['A', '1'], 2 => ['D', '2'], 4 => ['U', '4']], $new, 'a version-5 client gets B, V, E as A, U, D');
// A version-5 site reads the older letters too, for the same changes (a row inserted without
// a mark takes the table's default "A"); any other letter comes only when asked, as it is.
$shop->sql("UPDATE items SET SyncStatus = CASE id WHEN 1 THEN 'U' WHEN 2 THEN 'D' WHEN 3 THEN 'S' ELSE 'X' END", DB);
$shop->sql("INSERT INTO items (id, name) VALUES (5, 'no mark')", DB);
$checks->equal([1 => ['U', '1'], 2 => ['D', '2'], 5 => ['A', '5']], by_id(fetch($shop, 'SyncStatus,id', ['pervers5' => '1']), 1),
    'a version-5 client gets A, U, D as they are');
$checks->equal([1 => ['U', '1'], 2 => ['D', '2'], 4 => ['X', '4'], 5 => ['A', '5']],
    by_id(fetch($shop, 'SyncStatus,id', ['pervers5' => '1', 'othermarks' => '1']), 1),
    'a client that asks for other marks gets them with their own letter');
$shop->sql("UPDATE items SET SyncStatus = 'B' WHERE id = 1", DB);
$checks->equal([1 => ['B', '1'], 2 => ['D', '2'], 4 => ['X', '4'], 5 => ['A', '5']],
    by_id(fetch($shop, 'SyncStatus,id', ['othermarks' => '1']), 1),
    'an older client gets a version-5 letter as one its site does not read');
$shop->sql('DELETE FROM items WHERE id = 5', DB);

// Dates follow the request's pattern.
$answer = $shop->post('getdata.php', ['table' => '`items`', 'date_format' => 'dd/mm/yyyy', 'pervers5' => '1'], DB, '?sColumns=SyncStatus,id,born');
$dates = by_id(parse_exchange(gzdecode((string) $shop->getFile('tmpdb.txt.gz', ['IsSync' => '1']))), 1);
$checks->equal(['A', '1', '07/03/2005'], $dates[1] ?? null, 'a date is written in the pattern dd/mm/yyyy');

// An unattended run publishes and fetches through its run folder; "D" deletes by key;
// without a column list the file holds the table's columns by name.
$byName = ['born', 'flag', 'id', 'name', 'note', 'price'];
$answer = publish($shop, exchange_file_of([2 => $rows[2]], $byName, 'D') . '', '', 'second_param=sync2/tmpdb.txt&my_tmp=__tmp_tmp_tmp__2', 'sync2/tmpdb.txt.gz');
$checks->that($answer->succeeded(), 'an unattended publish of a plain sync succeeds: ' . $answer->body);
$checks->equal('0', $shop->sql('SELECT * FROM items WHERE id = 2', DB)->description(), 'a row published as D is deleted');
$updated = $rows[1];
$updated['name'] = 'changed';
publish($shop, exchange_file_of([1 => $updated], $byName, 'U'), '', 'second_param=sync2/tmpdb.txt', 'sync2/tmpdb.txt.gz');
$shop->sql("UPDATE items SET SyncStatus = 'U' WHERE id = 1", DB);
$checks->equal([['U', '1', 'changed']], fetch($shop, 'SyncStatus,id,name', [], 'sync2/tmpdb.txt'),
    'a row published as U replaces the web row; the run folder holds the fetch');

// Bad requests change nothing.
$before = $shop->sql('SELECT * FROM items', DB)->description();
$bad = [
    'an unknown column' => [exchange_file_of($rows, $order, 'A'), 'SyncStatus,price,name,id,note,born,nosuch'],
    'a short line' => [gzencode("\"A\"\t\"1\"\t\r\n"), 'SyncStatus,' . implode(',', $order)],
    'an unknown state' => [exchange_file_of($rows, $order, 'X'), 'SyncStatus,' . implode(',', $order)],
    'a text in a number column' => [gzencode(exchange_line(['A', 'abc', 'n', '9', null, null, null])), 'SyncStatus,' . implode(',', $order)],
];
foreach ($bad as $what => [$file, $columns]) {
    $answer = publish($shop, $file, $columns);
    $checks->that($answer->status === 200 && $answer->number() !== '0', "publish of $what fails: " . $answer->body);
}
$checks->equal($before, $shop->sql('SELECT * FROM items', DB)->description(), 'failed publishes left the table as it was');
$refused = [
    'table injection' => $shop->post('publish.php', ['table' => '`items`; DROP TABLE items'], DB),
    'column injection' => $shop->post('getdata.php', ['table' => '`items`'], DB, '?sColumns=SyncStatus,id%20FROM%20items;--'),
    'run folder outside' => $shop->post('getdata.php', ['table' => '`items`'], DB, '?sColumns=SyncStatus,id&second_param=../../x'),
    'missing table' => $shop->post('getdata.php', ['table' => '`nosuch`'], DB),
    'work table injection' => $shop->post('publish.php', ['table' => '`items`'], DB, '?my_tmp=a%60b'),
];
foreach ($refused as $what => $answer) {
    $checks->that($answer->status === 200 && in_array($answer->number(), ['2', '3'], true), "$what is refused: " . $answer->body);
}
$checks->that($shop->sql('SELECT * FROM items', DB)->succeeded(), 'the web table still exists');
$checks->finish();
