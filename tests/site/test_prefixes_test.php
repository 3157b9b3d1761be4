<?php
// The address prefixes that make the site misbehave for the client's tests (/fault-…,
// /inplace, /lostlast, /unnamed): a site started the ordinary way answers them 404, and the
// fixture's site, started for tests, acts on them only for a request whose login holds.
declare(strict_types=1);

require __DIR__ . '/lib/site_test.php';

$site = new Site();
$checks = new Checks();
$owner = $site->account('prefix_owner', 'prefix-pass');
$intruder = new Account($site, 'prefix_owner', 'wrong-pass');
[$server, $plainBase] = start_plain_server($site->runDir);
$plainOwner = new Account(new Site($plainBase), 'prefix_owner', 'prefix-pass');
$checks->that($plainOwner->post('check.php')->succeeded(), 'the site started without the switch answers');

$completing = fn (string $file) => ['file' => $file, 'opertype' => 'new', 'offset' => '0', 'filelen' => '4',
    'upload' => bin2hex(random_bytes(8)), 'filedata' => base64_encode('data')];
// prefix => script and its fields
$prefixed = [
    '/lostlast' => ['putfile.php', $completing('lost.txt')],
    '/unnamed' => ['putfile.php', $completing('unnamed.txt')],
    '/inplace' => ['putfile.php', $completing('inplace.txt')],
    '/fault-ls-nonxml' => ['ls.php', ['dir' => '']],
    '/fault-ls-http500-after' => ['ls.php', ['dir' => '']],
    '/fault-check-stall' => ['check.php', []],
    '/fault-ls-00/lostlast/unnamed' => ['ls.php', ['dir' => '']],
];
foreach (['lost.txt', 'unnamed.txt', 'inplace.txt'] as $earlier) {
    $owner->post('unlink.php', ['file' => $earlier]);
}
// Other tests send /lostlast uploads to the same site at the same time: look only for the
// marks this test's own requests would leave, named as the site names them.
$marks = $site->runDir . '/lostlast';
$markOf = fn (array $fields) => "$marks/" . hash('sha256', serialize([$fields['ACCOUNT'] ?? '',
    $fields['file'] ?? '', $fields['filelen'], $fields['upload'] ?? '', substr($fields['filedata'], 0, 64)]));
$refusedMarks = [];
foreach ($prefixed as $prefix => [$script, $fields]) {
    $plain = $plainOwner->site->post($prefix . '/sync/' . $script, ['ACCOUNT' => 'prefix_owner',
        'PASSWD' => 'prefix-pass', 'DB' => '1'] + $fields);
    $checks->equal(404, $plain->status, "$prefix on a site started without the switch is answered 404");

    $started = microtime(true);
    $wrong = ['ACCOUNT' => 'prefix_owner', 'PASSWD' => 'wrong-pass', 'DB' => '1'] + $fields;
    if (isset($fields['filedata'])) {
        $refusedMarks[] = $markOf($wrong);
    }
    $refused = $site->post($prefix . '/sync/' . $script, $wrong);
    $checks->that($refused->status === 200 && $refused->number() === '1',
        "$prefix with a wrong password gets the login's refusal: {$refused->status} {$refused->body}");
    // A stall holds a request 25 seconds.
    $checks->that(microtime(true) - $started < 20, "$prefix with a wrong password is not held");
}
$checks->equal([], array_values(array_filter($refusedMarks, 'file_exists')),
    'requests with a wrong password leave no mark');
$listing = $owner->post('ls.php', ['dir' => ''])->body;
$checks->that(!str_contains($listing, '.txt'), 'requests with a wrong password or without the switch store nothing');

// With the login the site started for tests acts on them.
$checks->that(str_contains($site->post('/fault-ls-nonxml/sync/ls.php', ['ACCOUNT' => 'prefix_owner',
    'PASSWD' => 'prefix-pass', 'DB' => '1', 'dir' => ''])->body, 'Service Temporarily Unavailable'),
    'a fault prefix with the login makes the script fail');
$fields = ['ACCOUNT' => 'prefix_owner', 'PASSWD' => 'prefix-pass', 'DB' => '1'] + $completing('lost.txt');
$checks->that(!file_exists($markOf($fields)), 'this upload has not been sent with the login before');
$site->post('/lostlast/sync/putfile.php', $fields);
$second = $site->post('/lostlast/sync/putfile.php', $fields);
// The cut-off answer still carries the whole envelope; only its announced length is wrong.
$checks->that(file_exists($markOf($fields)) && $second->succeeded(),
    '/lostlast with the login cuts off the answer to the upload\'s first completing part only: '
    . "{$second->status} {$second->body}");

proc_terminate($server);
proc_close($server);
$checks->finish();
