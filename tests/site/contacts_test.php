<?php
// The contacts of the web product are published series by series: a sync keys its rows on
// the columns it registered for its series, never on the web table's own counter, and its
// rows carry their series and kind. Companies and persons of different series do not touch
// each other even when their codes are the same.
declare(strict_types=1);

require __DIR__ . '/lib/site_test.php';

$site = new Site();
$checks = new Checks();
$shop = $site->account('contacts_shop', 'contacts-pass');
const SHOP = 0;

$web = $site->database('cw_contacts_shop_zk2');

/** Every contact as "serie|kind|code|name|link|state", ordered by the web's own key. */
function contacts(PDO $web): array
{
    $rows = $web->query('SELECT c_serie, c_gentype, c_code, c_name, tsync1, SyncStatus FROM zk_contacts ORDER BY c_id')
        ->fetchAll(PDO::FETCH_NUM);
    return array_map(static fn (array $r): string => implode('|', array_map('strval', $r)), $rows);
}

function publish_contacts(Account $shop, array $lines, string $query): Answer
{
    $text = '';
    foreach ($lines as $fields) {
        $text .= exchange_line($fields);
    }
    $shop->putFile('tmpdb.txt.gz', gzencode($text), 2097152, ['IsSync' => '1']);
    return $shop->post('publish.php', ['table' => '`zk_contacts`'], SHOP,
        '?sColumns=SyncStatus,c_code,c_name,tsync1&zksync=1&' . $query);
}

foreach ([
    'delete from zk_contacts', 'delete from zk_contacts_syncseries',
    "insert into zk_contacts (SyncStatus, c_serie, c_gentype, c_code, c_name) values ('S', 'WEB', 'company', 'C1', 'dal web')",
    // As a sync registers its series at its first run.
    "replace into zk_contacts_syncseries (cs_serie,cs_fields,cs_type) values ('AZ1','c_code','company')",
    "replace into zk_contacts_syncseries (cs_serie,cs_fields,cs_type) values ('PE1','c_code`c_name','person')",
] as $statement) {
    $checks->that($shop->sql($statement, SHOP)->succeeded(), "set-up: $statement");
}

$companies = 'c_serie=AZ1&c_type=company';
$answer = publish_contacts($shop, [['A', 'C1', 'Rossi', 'C1'], ['A', 'C2', 'Bianchi', 'C2']], $companies);
$checks->that($answer->succeeded(), 'a companies series publishes on its own key: ' . $answer->body);
$answer = publish_contacts($shop, [['A', 'C1', 'Mario', 'C1'], ['A', 'C1', 'Anna', 'C2']],
    'c_serie=PE1&c_type=person&c_compserie=AZ1&c_key=padre');
$checks->that($answer->succeeded(), 'a persons series publishes on its own key: ' . $answer->body);
$checks->equal([
    'WEB|company|C1|dal web||S',
    'AZ1|company|C1|Rossi|C1|S', 'AZ1|company|C2|Bianchi|C2|S',
    'PE1|person|C1|Mario|C1|S', 'PE1|person|C1|Anna|C2|S',
], contacts($web), 'new rows carry their series, kind and link; other series keep theirs');

// A change and a deletion reach only the row of their own series.
$answer = publish_contacts($shop, [['U', 'C1', 'Rossi spa', 'C1'], ['D', 'C2', 'Bianchi', 'C2']], $companies);
$checks->that($answer->succeeded(), 'changes of a companies series are published: ' . $answer->body);
$checks->equal([
    'WEB|company|C1|dal web||S',
    'AZ1|company|C1|Rossi spa|C1|S',
    'PE1|person|C1|Mario|C1|S', 'PE1|person|C1|Anna|C2|S',
], contacts($web), 'the changed company is updated in place and the deleted one removed');

// What cannot be published safely is refused and changes nothing.
$before = contacts($web);
$shop->sql("replace into zk_contacts_syncseries (cs_serie,cs_fields,cs_type) values ('AZ9','c_email','company')", SHOP);
$refused = [
    'a series nobody registered' => 'c_serie=NEW&c_type=company',
    'a series registered for the other kind' => 'c_serie=AZ1&c_type=person',
    'a series keyed on a column the file lacks' => 'c_serie=AZ9&c_type=company',
    'a quote in the series' => 'c_serie=AZ1%27%20or%20%271%27=%271&c_type=company',
];
foreach ($refused as $what => $query) {
    $answer = publish_contacts($shop, [['A', 'C7', 'Verdi', 'C7']], $query);
    $checks->that($answer->status === 200 && $answer->number() !== '0' && $answer->description() !== '',
        "$what is refused with a reason: " . $answer->body);
}
$answer = publish_contacts($shop, [['A', 'C8', 'Neri', 'C8'], ['A', 'C8', 'Neri bis', 'C8']], $companies);
$checks->that($answer->status === 200 && $answer->number() !== '0', 'a key given twice is refused: ' . $answer->body);
$checks->equal($before, contacts($web), 'refused publishes left the contacts as they were');

// One code names a series of each kind, each with the key columns its own sync registered.
$shop->sql("replace into zk_contacts_syncseries (cs_serie,cs_fields,cs_type) values ('AZ1','c_name','person')", SHOP);
$answer = publish_contacts($shop, [['A', 'C1', 'Mario', 'C1']], 'c_serie=AZ1&c_type=person');
$checks->that($answer->succeeded(), 'a persons series under a companies code publishes: ' . $answer->body);
$answer = publish_contacts($shop, [['U', 'C1', 'Rossi & C.', 'C1']], $companies);
$checks->that($answer->succeeded(), 'the companies series keeps its own key columns: ' . $answer->body);
$checks->equal([...array_map(static fn (string $r): string => str_replace('Rossi spa', 'Rossi & C.', $r), $before),
    'AZ1|person|C1|Mario|C1|S'], contacts($web), 'each kind of the code changes only its own rows');
$checks->finish();
