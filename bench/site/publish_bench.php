<?php
// Publishing and fetching 100,000 rows of 10 columns through the reference site, timed
// step by step: upload of the compressed exchange file in 2 MiB parts, publish (first as
// new rows, then as changes of every row), getdata of every row changed on the web and
// download of its file. Needs a running site in CORVANE_SITE_DIR (bench/site/run starts one).
declare(strict_types=1);

require __DIR__ . '/../../tests/site/lib/site_test.php';

const ROWS = 100000;
const DB = 1;

$site = new Site();
$bench = $site->account('bench_site', 'bench-pass');
$bench->sql('DROP TABLE IF EXISTS bench_rows', DB);
$bench->sql("CREATE TABLE bench_rows (SyncStatus char(1) not null default 'A', id int not null, code varchar(20),"
    . ' name varchar(100), qty int, price double, born datetime, note text, city varchar(50), flag tinyint,'
    . ' weight double, primary key (id))', DB);
$columns = 'SyncStatus,born,city,code,flag,id,name,note,price,qty,weight';

function exchange_rows(string $state, string $suffix): string
{
    $text = '';
    for ($id = 1; $id <= ROWS; $id++) {
        $text .= exchange_line([$state, '2024-' . ($id % 12 + 1) . '-' . ($id % 28 + 1) . ' 10:30:0',
            "Citt\xe0 " . $id % 97, 'C' . $id, (string) ($id % 2 ? -1 : 0), (string) $id, "Articolo $id $suffix",
            $id % 10 === 0 ? null : "nota \"$id\"\twith tab", (string) ($id / 8), (string) ($id % 500), (string) ($id * 0.5)]);
    }
    return gzencode($text, 6);
}

function timed(string $label, callable $step): mixed
{
    $start = microtime(true);
    $result = $step();
    printf("%-46s %6.2f s\n", $label, microtime(true) - $start);
    return $result;
}

function publish_rows(Account $bench, string $file, string $columns): void
{
    timed(sprintf('upload %.1f MB (2 MiB parts)', strlen($file) / 1e6),
        fn () => $bench->putFile('tmpdb.txt.gz', $file, 2097152, ['IsSync' => '1'])->succeeded() || exit(1));
    $answer = timed('publish ' . ROWS . ' rows x 10 columns', fn () => $bench->post('publish.php', ['table' => '`bench_rows`'],
        DB, '?sColumns=' . $columns));
    if (!$answer->succeeded() || $answer->description() !== (string) ROWS) {
        fwrite(STDERR, "publish failed: {$answer->body}\n");
        exit(1);
    }
}

printf("%d rows x 10 columns\n", ROWS);
publish_rows($bench, exchange_rows('A', 'first'), $columns);
publish_rows($bench, exchange_rows('U', 'changed'), $columns);
$bench->sql("UPDATE bench_rows SET SyncStatus = 'U'", DB);
$answer = timed('getdata of ' . ROWS . ' changed rows', fn () => $bench->post('getdata.php',
    ['table' => '`bench_rows`', 'date_format' => 'yyyy-mm-dd hh:nn:ss'], DB, '?sColumns=' . $columns));
$file = timed('download of the fetched file (2 MiB blocks)', fn () => $bench->getFile('tmpdb.txt.gz', ['IsSync' => '1']));
if (!$answer->succeeded() || $file === null || substr_count(gzdecode($file), "\t\r\n") !== ROWS) {
    fwrite(STDERR, "getdata failed: {$answer->body}\n");
    exit(1);
}
