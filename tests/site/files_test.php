<?php
// Files travel in parts and come back byte for byte; folders list, grow and shrink; every
// path stays inside the account's own areas.
declare(strict_types=1);

require __DIR__ . '/lib/site_test.php';
require_once __DIR__ . '/../../site/lib/text.php';

$site = new Site();
$checks = new Checks();
$owner = $site->account('files_owner', 'files-pass');
$neighbour = $site->account('files_neighbour', 'neighbour-pass');
$owner->post('rmdir.php', ['dir' => 'docs']);
// The site gathers the parts of uploads here; an earlier run of this test may have left some.
$staging = $site->runDir . '/accounts/files_owner/uploads';
array_map('unlink', glob($staging . '/*') ?: []);
$staged = static fn (): array => array_map('basename', glob($staging . '/*') ?: []);
$neighbour->putFile('private.txt', 'neighbour data', 2097152);

// A file of more than 4 MiB in 2 MiB parts, then read back in 2 MiB blocks.
$big = random_bytes(4 * 1048576 + 12345);
$checks->that($owner->putFile('big.bin', $big, 2097152)->succeeded(), 'a 4 MiB file is stored in 2 MiB parts');
$checks->that($owner->getFile('big.bin') === $big, 'the 4 MiB file comes back byte for byte');
$end = $owner->post('getfile.php', ['offset' => (string) strlen($big), 'bufflen' => '2097152', 'file' => 'big.bin']);
$checks->that($end->succeeded() && $end->description() === '', 'a block at the end of the file is empty');

// The client may send Base64 without URL encoding: its "+" arrive as blanks.
$plus = str_repeat("\xfb\xef\xbe", 1000);
$raw = 'ACCOUNT=files_owner&PASSWD=files-pass&DB=1&file=plus.bin&opertype=new&filedata=' . base64_encode($plus);
$checks->that(str_contains($raw, '+') && $site->post('/sync/putfile.php', $raw)->succeeded(), 'unescaped Base64 is accepted');
$checks->that($owner->getFile('plus.bin') === $plus, 'unescaped Base64 is stored unchanged');

// "new" empties an existing file, an empty part creates an empty file, "add" needs a file.
$owner->putFile('small.txt', 'first version, longer', 5);
$checks->that($owner->putFile('small.txt', 'second', 4)->succeeded(), 'a file is rewritten');
$checks->equal('second', $owner->getFile('small.txt'), '"new" replaces the old content');
$checks->that($owner->post('putfile.php', ['file' => 'empty.txt', 'opertype' => 'new', 'filedata' => ''])->succeeded(),
    'an empty part creates a file');
$checks->equal('', $owner->getFile('empty.txt'), 'the empty file reads back empty');
$checks->equal('3', $owner->post('putfile.php', ['file' => 'missing.txt', 'opertype' => 'add',
    'filedata' => base64_encode('x')])->number(), '"add" to a missing file is refused');

// A client announcing the length: the parts gather apart and the file changes only with the
// last one, so an upload stopped half-way leaves the previous version whole.
$owner->putFile('whole.txt', 'previous version', 100);
$part = fn (string $op, int $offset, string $bytes) => $owner->post('putfile.php', ['file' => 'whole.txt',
    'opertype' => $op, 'offset' => (string) $offset, 'filelen' => '12', 'filedata' => base64_encode($bytes)]);
$checks->that($part('new', 0, 'new ')->succeeded() && $part('add', 4, 'vers')->succeeded(), 'the first parts are stored');
$checks->equal('previous version', $owner->getFile('whole.txt'), 'until the last part the previous version stays');
$checks->that(!str_contains($owner->post('ls.php', ['dir' => ''])->body, '.part'), 'the gathered parts are not listed');
$checks->that($part('add', 4, 'vers')->succeeded(), 'a part sent again at its offset is taken once');
$last = $part('add', 8, 'ion!');
$checks->equal('new version!', $owner->getFile('whole.txt'), 'the last part puts the whole file in place');
$checks->equal((string) filemtime($site->runDir . '/accounts/files_owner/files/whole.txt'), $last->description(),
    'the last part answers the time of the file in place');
$checks->equal('2', $part('new', 0, 'far too long!')->number(), 'parts beyond the announced length are refused');
$checks->equal('new version!', $owner->getFile('whole.txt'), 'a refused upload leaves the file as it was');
$checks->equal('3', $part('add', 4, 'vers')->number(), '"add" to an upload never begun is refused');
$checks->equal('2', $part('new', 4, 'x')->number(), 'a first part must begin at 0');
$empty = $owner->post('putfile.php', ['file' => 'whole-empty.txt', 'opertype' => 'new', 'offset' => '0', 'filelen' => '0',
    'filedata' => '']);
$checks->that($empty->succeeded() && $owner->getFile('whole-empty.txt') === '', 'an empty announced file is put in place at once');

// Two named uploads of one file at once: each gathers its own parts and puts its own whole
// version in place; a part sent again after the upload was put in place is answered as
// before; each version put in place has a later second than the one it replaces.
$named = fn (string $upload, string $op, int $offset, string $bytes, int $length, string $file = 'shared.txt') => $owner->post('putfile.php', [
    'file' => $file, 'opertype' => $op, 'offset' => (string) $offset, 'filelen' => (string) $length,
    'upload' => $upload, 'filedata' => base64_encode($bytes)]);
// Upload names are the client's, new for every upload.
[$runA, $runB, $runC] = [bin2hex(random_bytes(8)), bin2hex(random_bytes(8)), bin2hex(random_bytes(8))];
$owner->putFile('shared.txt', 'previous', 100);
$before = filemtime($site->runDir . '/accounts/files_owner/files/shared.txt');
$checks->that($named($runA, 'new', 0, 'AAAA', 8)->succeeded() && $named($runB, 'new', 0, 'BBBBBB', 12)->succeeded(),
    'two uploads of one file begin');
$lastA = $named($runA, 'add', 4, 'aaaa', 8);
$checks->equal('AAAAaaaa', $owner->getFile('shared.txt'), 'the upload that ends first puts its own version in place');
$checks->that($lastA->succeeded() && (int) $lastA->description() > $before, 'that version has a later second than the one it replaced');
$again = $named($runA, 'add', 4, 'aaaa', 8);
$checks->that($again->succeeded() && $again->description() === $lastA->description(),
    'its last part sent again is answered with the time it was put in place');
$checks->equal('AAAAaaaa', $owner->getFile('shared.txt'), 'the part sent again changes nothing');
$lastB = $named($runB, 'add', 6, 'bbbbbb', 12);
$checks->that($lastB->succeeded(), 'the other upload goes on with its own parts');
$checks->equal('BBBBBBbbbbbb', $owner->getFile('shared.txt'), 'and puts its own version in place');
$checks->that((int) $lastB->description() > (int) $lastA->description(), 'with a second of its own');
$checks->equal('3', $named($runC, 'add', 4, 'cccc', 8)->number(), 'a part of an upload never begun is refused');
$checks->equal('2', $named('bad/id', 'new', 0, 'x', 1)->number(), 'an upload id is letters, digits, "-" and "_"');
$checks->equal('2', $named("ab\n", 'new', 0, 'x', 1)->number(), 'an upload id ends with its last letter, not a line end');
$checks->equal([], $staged(), 'uploads put in place leave nothing in the staging folder');

// What an upload stopped half-way leaves is dropped when the next upload in parts of that file
// is put in place; an upload that goes on meanwhile, named or not, is still under way and stays,
// and so does every upload beside a one-request upload, which falls between two parts.
$cases = [
    // what, the other upload's name, whether a part of it arrives after the next one began,
    // whether the next upload is in parts, whether the other upload stays
    ['a stopped named upload is dropped', bin2hex(random_bytes(8)), false, true, false],
    ['a stopped unnamed upload is dropped', null, false, true, false],
    ['a named upload under way stays', bin2hex(random_bytes(8)), true, true, true],
    ['an upload beside a one-request upload stays', bin2hex(random_bytes(8)), false, false, true],
];
foreach ($cases as [$what, $other, $goesOn, $nextInParts, $stays]) {
    $fields = fn (string $op, int $offset, string $bytes) => ['file' => 'left.txt', 'opertype' => $op,
        'offset' => (string) $offset, 'filelen' => '12', 'filedata' => base64_encode($bytes)]
        + ($other === null ? [] : ['upload' => $other]);
    $owner->post('putfile.php', $fields('new', 0, 'left'));
    // Its first part arrived a while before the next upload begins.
    foreach (glob($staging . '/*.part') ?: [] as $part) {
        touch($part, time() - 10);
    }
    $next = bin2hex(random_bytes(8));
    $nextLength = $nextInParts ? 8 : 4;
    $begun = $named($next, 'new', 0, 'NEXT', $nextLength, 'left.txt');
    if ($goesOn) {
        $owner->post('putfile.php', $fields('add', 4, 'over'));
    }
    $placed = $nextInParts ? $named($next, 'add', 4, 'next', $nextLength, 'left.txt') : $begun;
    $checks->that($placed->succeeded(), "$what: the next upload is put in place");
    $checks->equal($stays ? 1 : 0, count($staged()), "$what: the staging folder holds it or nothing");
    $rest = $owner->post('putfile.php', $fields('add', $goesOn ? 8 : 4, $goesOn ? 'here' : 'overhere'));
    $checks->equal($stays ? '0' : '3', $rest->number(), "$what: its last part is taken or refused");
    $checks->equal($stays ? 'leftoverhere' : 'NEXTnext', $owner->getFile('left.txt'),
        "$what: the web file is the last whole upload");
    array_map('unlink', glob($staging . '/*') ?: []);
}
$checks->equal([], $staged(), 'nothing is left in the staging folder');

// The sync area is apart from the file store; a run folder is created on demand.
$exchange = gzencode("line\r\n");
$checks->that($owner->putFile('sync3/tmpdb.txt.gz', $exchange, 1048576, ['IsSync' => '1'])->succeeded(),
    'an exchange file is stored in a run folder of the sync area');
$checks->that($owner->getFile('sync3/tmpdb.txt.gz', ['IsSync' => '1']) === $exchange, 'the exchange file reads back');
$checks->that($owner->getFile('sync3/tmpdb.txt.gz') === null, 'the sync area is not the file store');
$checks->equal('3', $owner->post('unlink.php', ['file' => 'sync3/tmpdb.txt.gz'])->number(),
    'unlink without IsSync does not reach the sync area');
$checks->that($owner->post('unlink.php', ['file' => 'sync3/tmpdb.txt.gz', 'IsSync' => '1'])->succeeded(),
    'a run removes its exchange file from the sync area');
$checks->that($owner->getFile('sync3/tmpdb.txt.gz', ['IsSync' => '1']) === null, 'the removed exchange file is gone');
// A run killed inside the upload of its exchange file: the next run deletes the file, and what
// the upload left goes with it.
$owner->post('putfile.php', ['file' => 'sync3/tmpdb.txt.gz', 'opertype' => 'new', 'offset' => '0', 'filelen' => '10',
    'upload' => bin2hex(random_bytes(8)), 'filedata' => base64_encode('half'), 'IsSync' => '1']);
$checks->equal(1, count($staged()), 'an upload of an exchange file stopped half-way leaves its parts');
$checks->equal('3', $owner->post('unlink.php', ['file' => 'sync3/tmpdb.txt.gz', 'IsSync' => '1'])->number(),
    'an exchange file never put in place is not found');
$checks->equal([], $staged(), 'its delete drops what its upload left');

// The site's library folder is read-only and shared.
file_put_contents($site->runDir . '/library/libsite_files_test.so', 'library bytes');
$checks->equal('library bytes', $owner->getFile('libsite_files_test.so', ['IsSync' => 'fromSyncFolder']),
    'the library is read from the site\'s library folder');
$checks->equal('2', $owner->post('putfile.php', ['file' => 'x.so', 'opertype' => 'new', 'filedata' => '',
    'IsSync' => 'fromSyncFolder'])->number(), 'the library folder cannot be written');
$owner->post('unlink.php', ['file' => 'libsite_files_test.so', 'IsSync' => 'fromSyncFolder']);
$checks->that(is_file($site->runDir . '/library/libsite_files_test.so'), 'the library folder cannot be emptied by unlink');

// Folders: nested creation, listing at every depth with parents first, removal of a tree.
$made = $owner->post('mkdir.php', ['dir' => '//docs/sub']);
$checks->that($made->succeeded() && ctype_digit((string) $made->description()), 'mkdir answers a time: ' . $made->body);
$stored = $owner->putFile("docs/a&b \xe9.txt", 'accented', 2097152);
$owner->putFile('docs/x&amp;y.txt', 'amp', 10);
$listing = $owner->post('ls.php', ['dir' => '']);
preg_match_all("#<z:row fname='([^']*)' dtype='(\d)' last_modif='(\d+)' size='(\d+)'( fname_hex='[0-9a-f]*')?/>#", $listing->body, $rows, PREG_SET_ORDER);
$entries = [];
foreach ($rows as [, $name, $type, $time, $size]) {
    // The client reads a listed "&amp;" as "&" after the XML's own decoding.
    $entries[str_replace('&amp;', '&', html_entity_decode($name, ENT_XML1 | ENT_QUOTES, 'UTF-8'))] = [(int) $type, $time, (int) $size];
}
$names = array_keys($entries);
$checks->that(str_contains($listing->body, "<s:Schema id='RowsetSchema'>"), 'the listing is an ADO XML rowset');
$checks->that(array_search('docs', $names, true) < array_search('docs/sub', $names, true), 'a folder is listed before its content');
$checks->equal([1, 0, 1], [$entries['docs'][0] ?? null, $entries["docs/a&b é.txt"][0] ?? null, $entries['docs/sub'][0] ?? null],
    'folders and files are told apart, names in UTF-8 with & written as &amp;');
$checks->equal($stored->description(), $entries["docs/a&b é.txt"][1] ?? null, 'putfile answers the time the listing shows');
$checks->that(isset($entries['docs/x&amp;y.txt']), 'a name holding "&amp;" is read back whole');
$storedBytes = array_column(array_map(fn ($row) => [$row[1], $row[5] ?? ''], $rows), 1, 0);
$checks->equal(['docs' => '', 'docs/a&amp;amp;b é.txt' => " fname_hex='" . bin2hex("docs/a&b \xe9.txt") . "'", 'docs/sub' => ''],
    array_intersect_key($storedBytes, array_flip(['docs', 'docs/a&amp;amp;b é.txt', 'docs/sub'])),
    'a name with a byte above 127 is also given by its stored bytes, a plain one is not');
$checks->equal([8, 0], [$entries["docs/a&b é.txt"][2] ?? null, $entries['docs'][2] ?? null], 'the listing gives a file its size and a folder 0');
// Names holding a TAB, LF or CR are listed with each of them as a character reference: an
// XML parser reads one written as it is as a blank, and the name would come back another.
$controls = ["docs/tab\tx", "docs/nl\nx", "docs/cr\rx", "docs/my\tdir/in.txt"];
foreach ($controls as $name) {
    $owner->putFile($name, 'control', 100);
}
preg_match_all("#<z:row fname='([^']*)'#", $owner->post('ls.php', ['dir' => ''])->body, $listed);
$checks->that(!preg_grep("/[\t\n\r]/", $listed[1]), 'no TAB, LF or CR stands raw in a listed name');
$parsed = array_map(fn ($n) => utf8_to_cp1252(html_entity_decode($n, ENT_XML1 | ENT_QUOTES, 'UTF-8')), $listed[1]);
$checks->equal($controls, array_values(array_intersect($controls, $parsed)), 'names with TAB, LF and CR are listed whole');
$checks->that(in_array("docs/my\tdir", $parsed, true), 'a folder named with a TAB is listed whole');
foreach ($controls as $name) {
    $owner->post('unlink.php', ['file' => $name]);
}
$owner->post('rmdir.php', ['dir' => "docs/my\tdir"]);
$folders = $owner->post('ls.php', ['dir' => 'docs', 'show_only_dirs' => '1'])->body;
$checks->that(str_contains($folders, "fname='sub'") && !str_contains($folders, '.txt'), 'show_only_dirs lists folders only, relative to dir');
$checks->that($owner->post('unlink.php', ['file' => "docs/a&b \xe9.txt"])->succeeded(), 'a file is deleted');
$checks->equal('3', $owner->post('unlink.php', ['file' => 'docs/sub'])->number(), 'unlink does not remove a folder');
$owner->putFile('docs/sub/deep.txt', 'deep', 10);
// Asked to go only when empty, a folder holding anything stays whole, and says why.
foreach (['docs/sub' => 'a file', 'docs' => 'a folder'] as $folder => $what) {
    $checks->equal('6', $owner->post('rmdir.php', ['dir' => $folder, 'empty' => '1'])->number(),
        "a folder holding $what is not removed when it is to go only when empty");
}
$checks->equal('deep', $owner->getFile('docs/sub/deep.txt'), 'what the folder holds stays');
$owner->post('mkdir.php', ['dir' => 'docs/vuota']);
$checks->that($owner->post('rmdir.php', ['dir' => 'docs/vuota', 'empty' => '1'])->succeeded()
    && !str_contains($owner->post('ls.php', ['dir' => 'docs'])->body, 'vuota'), 'an empty folder is removed when it is to go only when empty');
$checks->equal('3', $owner->post('rmdir.php', ['dir' => 'docs/vuota', 'empty' => '1'])->number(), 'a missing folder is not found');
$checks->that($owner->post('rmdir.php', ['dir' => 'docs'])->succeeded(), 'a folder is removed with its content');
$checks->that(!str_contains($owner->post('ls.php', ['dir' => ''])->body, 'docs'), 'the removed folder is gone');
$checks->equal('2', $owner->post('rmdir.php', ['dir' => ''])->number(), 'the root folder cannot be removed');
$checks->equal('3', $owner->post('ls.php', ['dir' => 'nowhere'])->number(), 'listing a missing folder is a failure envelope');

// A name another program stored in UTF-8 is listed as that text and reached by its code-page
// form; a link is listed as one (dtype 2) and never followed.
$ownerFiles = $site->runDir . '/accounts/files_owner/files';
file_put_contents("$ownerFiles/caf\xC3\xA9.txt", 'utf8');
symlink("$ownerFiles/caf\xC3\xA9.txt", "$ownerFiles/link");
$utf8Listing = $owner->post('ls.php', ['dir' => ''])->body;
$checks->that(str_contains($utf8Listing, "fname='café.txt'"), 'a UTF-8 name is listed as its text');
$checks->that(str_contains($utf8Listing, "fname='link' dtype='2'"), 'a link is listed as one');
$checks->equal('utf8', $owner->getFile("caf\xe9.txt"), 'the code-page form of a UTF-8 name reaches it');
$checks->that($owner->post('unlink.php', ['file' => "caf\xe9.txt"])->succeeded() && !file_exists("$ownerFiles/caf\xC3\xA9.txt"),
    'and removes it');
unlink("$ownerFiles/link");

// Paths that try to leave the account's areas.
$escapes = ['../files_neighbour/files/private.txt', 'a/../../files_neighbour/files/private.txt',
    '..\\files_neighbour\\files\\private.txt', "big.bin\0.txt", 'C:/Windows/win.ini', '../../site.json',
    '/../../site.json'];
foreach ($escapes as $path) {
    $label = addcslashes($path, "\0");
    foreach (['' => 'file store', '1' => 'sync area', 'fromSyncFolder' => 'library'] as $isSync => $area) {
        $extra = $isSync === '' ? [] : ['IsSync' => $isSync];
        $read = $owner->post('getfile.php', ['offset' => '0', 'bufflen' => '100', 'file' => $path] + $extra);
        $checks->equal('2', $read->number(), "getfile of $label in the $area is refused");
    }
    $checks->equal('2', $owner->post('putfile.php', ['file' => $path, 'opertype' => 'new', 'filedata' => 'eA=='])->number(),
        "putfile of $label is refused");
    $checks->equal('2', $owner->post('unlink.php', ['file' => $path])->number(), "unlink of $label is refused");
    foreach (['ls.php', 'mkdir.php', 'rmdir.php'] as $script) {
        $checks->equal('2', $owner->post($script, ['dir' => $path])->number(), "$script of $label is refused");
    }
}
$checks->equal('3', $owner->post('getfile.php', ['offset' => '0', 'bufflen' => '100', 'file' => '/etc/passwd'])->number(),
    'a leading slash names the store\'s root, not the server\'s');
$checks->equal('neighbour data', $neighbour->getFile('private.txt'), 'the neighbour\'s file is untouched');
$checks->finish();
