<?php
// Another process (another worker of the server, a user on the machine) changes the file store
// between two requests that one PHP process serves: the later request finds each path as it
// is now. A file that became a folder is reached inside, a folder that became a link out of
// the account stays refused, and a path that vanished is answered as any missing file.
declare(strict_types=1);

require __DIR__ . '/lib/site_test.php';

$site = new Site();
$checks = new Checks();
$site->account('fresh_paths', 'fresh-pass');
// A server of one process: what it resolved for the first request is there for the second.
[$server, $base] = start_plain_server($site->runDir);
$owner = new Account(new Site($base), 'fresh_paths', 'fresh-pass');
$store = $site->runDir . '/accounts/fresh_paths/files';
$outside = sys_get_temp_dir() . '/fresh_paths_outside_' . getmypid();

$remove = static function (string $path) use (&$remove): void {
    if (is_link($path) || is_file($path)) {
        unlink($path);
    } elseif (is_dir($path)) {
        array_map($remove, glob("$path/{,.}[!.]*", GLOB_BRACE) ?: []);
        rmdir($path);
    }
};
// Lays out $folder of the store as name => bytes, or name => ['link' => target].
$lay = static function (string $folder, array $layout) use ($store, $remove): void {
    $remove("$store/$folder");
    foreach ($layout as $name => $content) {
        $path = "$store/$folder/$name";
        @mkdir(dirname($path), 0700, true);
        is_array($content) ? symlink($content['link'], $path) : file_put_contents($path, $content);
    }
};
$remove($outside);
mkdir($outside, 0700, true);
file_put_contents("$outside/x.txt", 'outside the account');
$upload = static fn (string $file): array => ['putfile.php', ['file' => $file, 'opertype' => 'new',
    'offset' => '0', 'filelen' => '3', 'filedata' => base64_encode('new')]];

// [what, the layout the server sees first, the layout another process leaves, the request,
//  its answer's number (null: a listing), the stored path it must leave holding these bytes
//  (null: no file there)]
$cases = [
    ['a file replaced by a folder, read inside', ['k' => 'file'], ['k/w.txt' => 'inside'],
        ['getfile.php', ['file' => 'k/w.txt', 'offset' => '0', 'bufflen' => '100']], '0', null],
    ['a file replaced by a folder, written inside', ['k' => 'file'], ['k/w.txt' => 'inside'],
        $upload('k/v.txt'), '0', ['k/v.txt', 'new']],
    ['a file replaced by a folder, deleted inside', ['k' => 'file'], ['k/w.txt' => 'inside'],
        ['unlink.php', ['file' => 'k/w.txt']], '0', ['k/w.txt', null]],
    ['a file replaced by a folder, listed', ['k' => 'file'], ['k/w.txt' => 'inside'],
        ['ls.php', ['dir' => 'k']], null, null],
    ['a folder removed', ['gone/x.txt' => 'x'], [],
        ['getfile.php', ['file' => 'gone/x.txt', 'offset' => '0', 'bufflen' => '100']], '3', null],
    ['a folder replaced by a file', ['f/x.txt' => 'x'], ['f' => 'file'],
        ['getfile.php', ['file' => 'f/x.txt', 'offset' => '0', 'bufflen' => '100']], '3', null],
    ['a folder replaced by a link to another folder of the account', ['sub/x.txt' => 'x'],
        ['other/w.txt' => 'inside', 'sub' => ['link' => 'other']],
        ['getfile.php', ['file' => 'sub/w.txt', 'offset' => '0', 'bufflen' => '100']], '0', null],
    ['a folder replaced by a link out of the account, read', ['sub/x.txt' => 'x'],
        ['sub' => ['link' => $outside]],
        ['getfile.php', ['file' => 'sub/x.txt', 'offset' => '0', 'bufflen' => '100']], '2', null],
    ['a folder replaced by a link out of the account, written', ['sub/x.txt' => 'x'],
        ['sub' => ['link' => $outside]], $upload('sub/y.txt'), '2', ['sub/y.txt', null]],
    ['a folder replaced by a link out of the account, deleted', ['sub/x.txt' => 'x'],
        ['sub' => ['link' => $outside]], ['unlink.php', ['file' => 'sub/x.txt']], '2',
        ['sub/x.txt', 'outside the account']],
];
foreach ($cases as $i => [$what, $before, $after, [$script, $fields], $number, $leaves]) {
    $folder = "fresh$i";
    $lay($folder, $before);
    foreach ($before as $name => $content) {
        $owner->post('getfile.php', ['file' => "$folder/$name", 'offset' => '0', 'bufflen' => '100']);
    }
    $owner->post('ls.php', ['dir' => $folder]);
    $lay($folder, $after);
    $fields[isset($fields['dir']) ? 'dir' : 'file'] = "$folder/" . ($fields['dir'] ?? $fields['file']);
    $answer = $owner->post($script, $fields);
    $checks->equal($number, $answer->number(), "$what: the answer ({$answer->description()})");
    if ($script === 'getfile.php' && $number === '0' && $answer->succeeded()) {
        $checks->equal('inside', base64_decode((string) $answer->description()), "$what: the bytes");
    }
    if ($script === 'ls.php') {
        $checks->that(str_contains($answer->body, 'w.txt'), "$what: the listing names the file inside");
    }
    if ($leaves !== null) {
        clearstatcache();
        $path = "$store/$folder/{$leaves[0]}";
        $checks->equal($leaves[1], is_file($path) ? file_get_contents($path) : null, "$what: {$leaves[0]}");
    }
}

// Reads of a file inside a level that another process keeps turning from a file into a folder
// and back, served by every worker of the fixture's server side by side: none is refused as an
// invalid path, and each read that succeeds gives the file's bytes. Each state holds a few
// milliseconds, and each file appears whole (written apart, then renamed into place).
$fixtureOwner = new Account($site, 'fresh_paths', 'fresh-pass');
$lay('flip', []);
mkdir("$store/flip");
$flipper = proc_open([PHP_BINARY, '-r', '[, $k, $seconds] = $argv; $end = microtime(true) + $seconds;
    $whole = static function (string $path, string $bytes): void {
        file_put_contents("$path.new", $bytes);
        rename("$path.new", $path);
    };
    while (microtime(true) < $end) {
        $whole(dirname($k) . "/file", "file");
        rename(dirname($k) . "/file", $k);
        usleep(5000);
        unlink($k);
        mkdir($k);
        $whole("$k/w.txt", "inside");
        usleep(5000);
        unlink("$k/w.txt");
        rmdir($k);
    }', "$store/flip/k", '2'], [], $pipes);
$answers = [];
$bodies = array_fill(0, 8, $fixtureOwner->body(['file' => 'flip/k/w.txt', 'offset' => '0', 'bufflen' => '100']));
$started = microtime(true);
while (microtime(true) - $started < 2) {
    foreach ($site->postAtOnce('/sync/getfile.php', $bodies) as $answer) {
        $read = $answer->succeeded() ? base64_decode((string) $answer->description()) : 'inside';
        $key = $answer->number() === '2' || $read !== 'inside' ? "{$answer->number()} {$answer->description()}" : 'sound';
        $answers[$key] = ($answers[$key] ?? 0) + 1;
    }
}
proc_close($flipper);
$checks->that(($answers['sound'] ?? 0) > 0, 'reads inside a level turning from a file into a folder are served');
unset($answers['sound']);
$checks->equal([], $answers, 'reads inside a level turning from a file into a folder are never refused as invalid');

$checks->equal(['x.txt'], array_values(array_diff(scandir($outside), ['.', '..'])),
    'nothing outside the account is written or deleted');

proc_terminate($server);
proc_close($server);
$remove($outside);
$checks->finish();
