<?php
// A block of a file asked with the version its listing showed (if_modif, if_size) comes from
// that version or not at all, and its answer names the version it was read from; a block asked
// without one comes from whatever the file holds, answered as older clients expect.
declare(strict_types=1);

require __DIR__ . '/lib/site_test.php';

$site = new Site();
$checks = new Checks();
$owner = $site->account('listed_reader', 'reader-pass');
$store = $site->runDir . '/accounts/listed_reader/files';
$owner->post('rmdir.php', ['dir' => 'letture']);

$listed = static fn (string $name): array => listed_version_of("$store/$name");
$otherClient = static fn (string $name, string $bytes): Answer => $owner->upload($name, $bytes);
$block = static fn (string $name, int $offset, array $condition): Answer => $owner->post('getfile.php',
    ['offset' => (string) $offset, 'bufflen' => '4', 'file' => $name] + $condition);
$echoed = static fn (Answer $answer): ?string =>
    preg_match('#</description><version modif="(\d+)" size="(\d+)"/></response>$#', $answer->body, $m) ? "$m[1] $m[2]" : null;

// [what, the condition sent, what happens to the file after listing, at which offset, the
// answer, the block]
$cases = [
    ['the listed version', 'both', null, 4, '0', 'ione'],
    ['the listed time alone', 'time', null, 0, '0', 'vers'],
    ['the end of the listed version', 'both', null, 12, '0', ''],
    ['no condition, file changed', null, 'changed', 4, '0', 'ged '],
    ['a file changed since listed', 'both', 'changed', 4, '8', null],
    ['a file changed since, time alone', 'time', 'changed', 4, '8', null],
    ['the end of a file grown since listed', 'both', 'changed', 12, '8', null],
    ['a file of the listed time, another size', 'both', 'same time', 0, '8', null],
    ['a file deleted since listed', 'both', 'deleted', 0, '8', null],
    ['no condition, file deleted', null, 'deleted', 0, '3', null],
];
foreach ($cases as $i => [$what, $condition, $after, $offset, $number, $bytes]) {
    $name = "letture/file$i.txt";
    $otherClient($name, 'versione uno');
    $version = $listed($name);
    if ($after === 'changed') {
        $otherClient($name, 'changed by the other client');
    } elseif ($after === 'same time') {
        file_put_contents("$store/$name", 'versione due, più lunga');
        touch("$store/$name", (int) $version['if_modif']);
    } elseif ($after === 'deleted') {
        unlink("$store/$name");
    }
    $sent = $condition === null ? [] : ['if_modif' => $version['if_modif']]
        + ($condition === 'both' ? ['if_size' => $version['if_size']] : []);
    $answer = $block($name, $offset, $sent);
    $checks->equal($number, $answer->number(), "$what: the answer");
    if ($bytes !== null) {
        $checks->equal($bytes, base64_decode((string) $answer->description(), true), "$what: the block");
    }
    if ($number === '0') {
        $checks->equal($condition === null ? null : $version['if_modif'] . ' ' . $version['if_size'], $echoed($answer),
            "$what: the version the answer names");
    }
    if ($condition === null && $number === '0') {
        $checks->that(str_ends_with($answer->body, '</description></response>'), "$what: the answer as older clients know it");
    }
}
$checks->equal('2', $block('letture/file0.txt', 0, ['if_modif' => 'ieri'])->number(),
    'a time that is no number is refused as a bad request');

// Block after block, as a client fetches: another client's version put in place between two
// blocks stops the fetch at the next one, whichever the lengths.
foreach (['as long' => 'another one', 'longer' => 'a much longer new version'] as $what => $replacement) {
    $name = 'letture/a blocchi.txt';
    $otherClient($name, 'one version');
    $version = $listed($name);
    $checks->equal('0', $block($name, 0, $version)->number(), "fetching, a new version $what: the first block");
    $otherClient($name, $replacement);
    $checks->equal('8', $block($name, 4, $version)->number(), "fetching, a new version $what: the next block");
    $checks->that($owner->getFile($name, $version) === null, "fetching, a new version $what: no whole file from the listed version");
}

$owner->post('rmdir.php', ['dir' => 'letture']);
$checks->finish();
