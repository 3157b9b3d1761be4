<?php
// A deletion or an upload that names the version its listing showed (if_modif, if_size) is
// carried out only while the file is still that version; one that names none is carried out
// whatever the file holds, as older clients expect.
declare(strict_types=1);

require __DIR__ . '/lib/site_test.php';

$site = new Site();
$checks = new Checks();
$owner = $site->account('listed_owner', 'listed-pass');
$store = $site->runDir . '/accounts/listed_owner/files';
$owner->post('rmdir.php', ['dir' => 'versioni']);

// The version of a stored file as a listing gives it.
$listed = static fn (string $name): array => listed_version_of("$store/$name");
// Another client's upload: a later second than the version it replaces, and other bytes.
$otherClient = static fn (string $name, string $bytes): Answer => $owner->upload($name, $bytes);
$exists = static function (string $name) use ($store): bool {
    clearstatcache();
    return is_file("$store/$name");
};

// Deletions, as [what, the condition sent, whether the file changed before the request, deleted].
$cases = [
    ['no condition, file changed', null, true, true],
    ['the listed version', 'both', false, true],
    ['the listed time alone', 'time', false, true],
    ['a file changed since listed', 'both', true, false],
    ['a file changed since, time alone', 'time', true, false],
];
foreach ($cases as $i => [$what, $condition, $changed, $deleted]) {
    $name = "versioni/cancella$i.txt";
    $otherClient($name, 'first');
    $version = $listed($name);
    if ($changed) {
        $otherClient($name, 'edited by the other client');
    }
    $fields = ['file' => $name];
    if ($condition !== null) {
        $fields['if_modif'] = $version['if_modif'];
        if ($condition === 'both') {
            $fields['if_size'] = $version['if_size'];
        }
    }
    $answer = $owner->post('unlink.php', $fields);
    $checks->equal($deleted ? '0' : '8', $answer->number(), "unlink, $what: the answer");
    $checks->equal(!$deleted, $exists($name), "unlink, $what: the file stays only when changed");
}
$name = 'versioni/stessa-ora.txt';
$otherClient($name, 'four');
$version = $listed($name);
file_put_contents("$store/$name", 'other size');
touch("$store/$name", (int) $version['if_modif']);
$checks->equal('8', $owner->post('unlink.php', ['file' => $name] + $version)->number(),
    'a file of the listed time but another size is not deleted');
$checks->equal('3', $owner->post('unlink.php', ['file' => 'versioni/manca.txt', 'if_modif' => '1'])->number(),
    'a missing file is still answered as not found');
$checks->equal('2', $owner->post('unlink.php', ['file' => $name, 'if_modif' => 'ieri'])->number(),
    'a time that is no number is refused as a bad request');

// Uploads in parts and in one part, the condition sent with every part.
foreach ([['in two parts', 3], ['in one part', 100]] as [$what, $partSize]) {
    $name = 'versioni/carica-' . strlen($what) . '.txt';
    $otherClient($name, 'first');
    $version = $listed($name);
    $upload = static fn (array $condition): Answer => $owner->putFile($name, 'from this client', $partSize,
        ['filelen' => '16', 'upload' => 'u' . random_int(1, PHP_INT_MAX)] + $condition);
    $checks->that($upload($version)->succeeded(), "upload $what over the listed version is put in place");
    $checks->equal('from this client', $owner->getFile($name), "upload $what: the new bytes are in place");
    $stale = $version;
    $otherClient($name, 'edited by the other client');
    $refused = $upload($stale);
    $checks->equal('8', $refused->number(), "upload $what over a file changed since listed is refused");
    $checks->equal('edited by the other client', $owner->getFile($name), "upload $what: the other client's version stays");
    $checks->equal([], glob($site->runDir . '/accounts/listed_owner/uploads/*.part') ?: [],
        "upload $what: a refused upload leaves no parts behind");
    $checks->that($upload([])->succeeded(), "upload $what without a condition replaces whatever is there");
    unlink("$store/$name");
    $checks->equal('8', $upload($stale)->number(), "upload $what over a file deleted since listed is refused");
    $checks->that(!$exists($name), "upload $what: the deleted file stays deleted");
}
// An upload of a name its listing did not show (if_absent=1) is put in place only while nothing
// stands there: not over a file another client made meanwhile, nor where a folder took the name.
// [what, part size, what another client put there first: null, 'file' or 'folder']
$absentCases = [
    ['in two parts, nothing there', 3, null],
    ['in one part, nothing there', 100, null],
    ['in two parts over a file made since', 3, 'file'],
    ['in one part over a file made since', 100, 'file'],
    ['in two parts where a folder was made since', 3, 'folder'],
    ['in one part where a folder was made since', 100, 'folder'],
];
foreach ($absentCases as $i => [$what, $partSize, $before]) {
    $name = "versioni/nuovo-$i.txt";
    if ($before === 'file') {
        $otherClient($name, 'made by the other client');
    } elseif ($before === 'folder') {
        $otherClient("$name/dentro.txt", 'inside the other client\'s folder');
    }
    $answer = $owner->putFile($name, 'from this client', $partSize,
        ['filelen' => '16', 'upload' => 'n' . random_int(1, PHP_INT_MAX), 'if_absent' => '1']);
    $checks->equal($before === null ? '0' : '8', $answer->number(), "new name $what: the answer");
    if ($before !== 'folder') {
        $checks->equal($before === 'file' ? 'made by the other client' : 'from this client', $owner->getFile($name),
            "new name $what: the file");
    } else {
        $checks->equal('inside the other client\'s folder', $owner->getFile("$name/dentro.txt"),
            "new name $what: the folder keeps what it holds");
    }
}
$checks->equal([], glob($site->runDir . '/accounts/listed_owner/uploads/*.part') ?: [],
    'refused uploads of a new name leave no parts behind');
$name = 'versioni/nuovo-diretto.txt';
$otherClient($name, 'made by the other client');
$checks->equal('8', $owner->post('putfile.php', ['file' => $name, 'opertype' => 'new',
    'filedata' => base64_encode('mine'), 'if_absent' => '1'])->number(), 'a straight write of a new name over a file made since is refused');
$checks->equal('made by the other client', $owner->getFile($name), 'the straight write of a new name left the file as it was');
foreach ([['if_absent' => '0'], ['if_absent' => '1', 'if_modif' => '1']] as $fields) {
    $checks->equal('2', $owner->post('putfile.php', ['file' => 'versioni/nuovo-strano.txt', 'opertype' => 'new',
        'filedata' => base64_encode('mine')] + $fields)->number(), 'if_absent ' . json_encode($fields) . ' is refused as a bad request');
}
// A listed file replaced by a folder since is changed too; a client that names nothing is told
// as before that a folder is no file name.
$name = 'versioni/diventata-cartella';
$otherClient($name, 'first');
$version = $listed($name);
unlink("$store/$name");
$otherClient("$name/dentro.txt", 'inside');
$checks->equal('8', $owner->putFile($name, 'mine', 100, ['filelen' => '4'] + $version)->number(),
    'an upload over a file replaced by a folder since is refused as changed');
$checks->equal('2', $owner->putFile($name, 'mine', 100, ['filelen' => '4'])->number(),
    'an upload without a condition where a folder stands is refused as before');
$checks->equal('inside', $owner->getFile("$name/dentro.txt"), 'the folder that took the name keeps what it holds');

// A client that does not announce the length writes straight into the file: the first part checks.
$name = 'versioni/diretta.txt';
$otherClient($name, 'first');
$version = $listed($name);
$otherClient($name, 'edited');
$checks->equal('8', $owner->post('putfile.php', ['file' => $name, 'opertype' => 'new',
    'filedata' => base64_encode('mine')] + $version)->number(), 'a straight write over a changed file is refused');
$checks->equal('edited', $owner->getFile($name), 'the straight write left the file as it was');

// A file replaced by a folder in the one request (make_folder=1): the name never lists as
// deleted. Every server process has read the file first; what the folder then holds reads
// through each of them.
$name = 'versioni/sostituito';
$otherClient($name, 'file');
$reads = 32;
for ($i = 0; $i < $reads; ++$i) {
    $owner->getFile($name);
}
$checks->equal('0', $owner->post('unlink.php', ['file' => $name, 'make_folder' => '1'] + $listed($name))->number(),
    'a file replaced by a folder: the answer');
clearstatcache();
$checks->that(is_dir("$store/$name"), 'a file replaced by a folder: the folder has its name');
$otherClient("$name/dentro.txt", 'inside');
$read = 0;
for ($i = 0; $i < $reads; ++$i) {
    $read += $owner->getFile("$name/dentro.txt") === 'inside' ? 1 : 0;
}
$checks->equal($reads, $read, 'a file in the folder that replaced a file reads through every server process');
$name = 'versioni/cambiato';
$otherClient($name, 'first');
$version = $listed($name);
$otherClient($name, 'edited by the other client');
$checks->equal('8', $owner->post('unlink.php', ['file' => $name, 'make_folder' => '1'] + $version)->number(),
    'a file changed since listed is not replaced by a folder');
$checks->equal('edited by the other client', $owner->getFile($name), 'the changed file stays as it is');

// Several files in one request (unlink_many.php), each with its own listed version, answered
// file by file in the order asked: deleted, changed since listed, not there, refused.
$outside = $site->runDir . '/accounts/listed_outside.txt';
file_put_contents($outside, 'not in the store');
@unlink("$store/versioni/fuori");
symlink($outside, "$store/versioni/fuori");
// [what, name, the condition sent, whether the file changed before the request, answer]
$many = [
    ['the listed version', 'versioni/molti-0.txt', 'both', false, '0'],
    ['the listed time alone', 'versioni/molti-1.txt', 'time', false, '0'],
    ['no condition, file changed', 'versioni/molti-2.txt', null, true, '0'],
    ['a file changed since listed', 'versioni/molti-3.txt', 'both', true, '8'],
    ['a file not there', 'versioni/molti-mancante.txt', 'none-stored', false, '3'],
    ['a path leaving the store', '../listed_outside.txt', null, false, '2'],
    ['a link leading out of the store', 'versioni/fuori', null, false, '2'],
];
$fields = ['count' => (string) count($many)];
foreach ($many as $i => [$what, $name, $condition, $changed, $expected]) {
    $fields["file_$i"] = $name;
    if ($condition === 'none-stored') {
        $fields["if_modif_$i"] = '1';
        continue;
    }
    if (str_starts_with($name, '..') || $name === 'versioni/fuori') {
        continue;
    }
    $otherClient($name, 'first');
    $version = $listed($name);
    if ($changed) {
        $otherClient($name, 'edited by the other client');
    }
    if ($condition !== null) {
        $fields["if_modif_$i"] = $version['if_modif'];
        if ($condition === 'both') {
            $fields["if_size_$i"] = $version['if_size'];
        }
    }
}
$stranger = new Account($site, 'listed_owner', 'not-the-password');
$checks->equal('1', $stranger->post('unlink_many.php', $fields)->number(), 'unlink_many without the login is refused');
$checks->that($exists('versioni/molti-0.txt'), 'unlink_many without the login deletes nothing');
$answer = $owner->post('unlink_many.php', $fields);
$checks->equal('0', $answer->number(), 'unlink_many: the request is answered');
$checks->equal(implode(' ', array_column($many, 4)), $answer->description(), 'unlink_many: one answer per file, in order');
foreach ($many as [$what, $name, $condition, $changed, $expected]) {
    if ($expected === '0' || $expected === '8') {
        $checks->equal($expected === '8', $exists($name), "unlink_many, $what: the file stays only when changed");
    }
}
$checks->equal('edited by the other client', $owner->getFile('versioni/molti-3.txt'), 'unlink_many: the changed file is as the other client left it');
clearstatcache();
$checks->equal('not in the store', file_get_contents($outside), 'unlink_many: the file outside the store stays');
$checks->that(is_link("$store/versioni/fuori"), 'unlink_many: the link stays');
foreach ([['0', 'no file'], ['101', 'more files than one request takes'], ['due', 'a count that is no number']] as [$count, $what]) {
    $checks->equal('2', $owner->post('unlink_many.php', ['count' => $count, 'file_0' => 'versioni/molti-3.txt'])->number(),
        "unlink_many with $what is refused");
}
$checks->that($exists('versioni/molti-3.txt'), 'a refused unlink_many deletes nothing');
unlink("$store/versioni/fuori");
unlink($outside);

// A condition the site cannot read is refused as a bad request and changes nothing: never
// taken for no condition (a field sent as a list reads as no value), nor for a condition it
// does not say (a size without a time, if_absent beside a size).
$name = 'versioni/illeggibile.txt';
$otherClient($name, 'made by the other client');
$version = $listed($name);
$malformed = [
    ['if_absent as a list', ['if_absent[]' => '1']],
    ['if_modif as a list', ['if_modif[]' => $version['if_modif']]],
    ['if_size as a list', ['if_modif' => $version['if_modif'], 'if_size[]' => $version['if_size']]],
    ['if_size without if_modif', ['if_size' => $version['if_size']]],
    ['if_absent beside if_size', ['if_absent' => '1', 'if_size' => $version['if_size']]],
];
foreach ($malformed as [$what, $condition]) {
    $ways = [
        ['a straight write', 100, []],
        ['an upload in parts', 2, ['filelen' => '4', 'upload' => 'm' . random_int(1, PHP_INT_MAX)]],
    ];
    foreach ($ways as [$how, $partSize, $extra]) {
        $checks->equal('2', $owner->putFile($name, 'mine', $partSize, $extra + $condition)->number(),
            "$how with $what: refused as a bad request");
    }
    $checks->equal('2', $owner->post('unlink.php', ['file' => $name] + $condition)->number(),
        "unlink with $what: refused as a bad request");
    $checks->equal('made by the other client', $owner->getFile($name), "$what: the file stays as it was");
}

// A straight write of a new name checks that nothing stands there under the lock uploads are
// put in place under: a file another client puts there while the write waits for the lock keeps
// its place.
$name = 'versioni/nuovo-in-attesa.txt';
$staging = $site->runDir . '/accounts/listed_owner/uploads';
@mkdir($staging, 0700, true);
$lock = fopen($staging, 'r');
flock($lock, LOCK_EX);
[$pending] = $site->sendPost('/sync/putfile.php', $owner->body(['file' => $name, 'opertype' => 'new',
    'filedata' => base64_encode('mine'), 'if_absent' => '1']));
$checks->that(wait_for_lock_waiter($staging, $pending), 'the straight write of a new name waits for the lock');
file_put_contents("$store/$name", 'made by the other client');
flock($lock, LOCK_UN);
fclose($lock);
$checks->equal('8', read_answer($pending)->number(), 'a new name made while the straight write waited: the answer');
$checks->equal('made by the other client', $owner->getFile($name), 'the file made while the straight write waited stays');

$owner->post('rmdir.php', ['dir' => 'versioni']);
$checks->finish();
