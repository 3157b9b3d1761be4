<?php
// The part that completes an upload may reach the site again while the site still serves it
// (the client sent it again after its answer was late). The upload is put in place once and
// whole: every copy is answered with the time the upload was given, and the web file is never
// anything but the whole upload. A one-request upload sent again long after it was put in
// place never replaces a newer version.
declare(strict_types=1);

require __DIR__ . '/lib/site_test.php';

$site = new Site();
$checks = new Checks();
$owner = $site->account('repeat_owner', 'repeat-pass');
$files = $site->runDir . '/accounts/repeat_owner/files';
$staging = $site->runDir . '/accounts/repeat_owner/uploads';
// An earlier run of this test may have left some.
array_map('unlink', glob($staging . '/*') ?: []);
array_map('unlink', glob($files . '/*') ?: []);

/** The fields of one part of the named upload $upload of $file, $length bytes in all. */
function part(string $file, string $upload, string $operation, int $offset, string $bytes, int $length): array
{
    return ['file' => $file, 'opertype' => $operation, 'offset' => (string) $offset, 'filelen' => (string) $length,
        'upload' => $upload, 'filedata' => base64_encode($bytes)];
}

/** What the answers say, each copy's in a word: the time given, or the refusal. */
function told(array $answers): array
{
    return array_values(array_unique(array_map(
        static fn (Answer $a): string => $a->succeeded() ? (string) $a->description()
            : 'refused ' . $a->status . '/' . $a->number() . ' ' . $a->description(),
        $answers
    )));
}

// The last part of uploads of one and of two parts, sent twice and four times at once, over an
// earlier version of the file. Each case runs its trials within its share of time.
const PART_BYTES = 524288;
const TRIALS = 20;
const SECONDS_PER_CASE = 60;
foreach ([[1, 2], [1, 4], [2, 2], [2, 4]] as [$parts, $copies]) {
    $what = "an upload of $parts part(s) whose last part arrives $copies times at once";
    $ran = 0;
    $wrong = [];
    for ($until = time() + SECONDS_PER_CASE; $ran < TRIALS && time() < $until; $ran++) {
        $file = "p{$parts}-c{$copies}-{$ran}.bin";
        $owner->putFile($file, 'the earlier version', 100);
        $bytes = random_bytes(PART_BYTES * $parts - 1000);
        $upload = bin2hex(random_bytes(16));
        $lastAt = PART_BYTES * ($parts - 1);
        if ($parts > 1) {
            $owner->post('putfile.php', part($file, $upload, 'new', 0, substr($bytes, 0, $lastAt), strlen($bytes)));
        }
        $last = part($file, $upload, $parts > 1 ? 'add' : 'new', $lastAt, substr($bytes, $lastAt), strlen($bytes));
        $answers = $site->postAtOnce('/sync/putfile.php', array_fill(0, $copies, $owner->body($last)));
        clearstatcache();
        $web = (string) @file_get_contents("$files/$file");
        $problems = [];
        if ($web !== $bytes) {
            $problems[] = 'the web file holds ' . strlen($web) . ' bytes of ' . strlen($bytes)
                . ($web === substr($bytes, 0, strlen($web)) ? '' : ', not the upload\'s');
        }
        if (told($answers) !== [(string) @filemtime("$files/$file")]) {
            $problems[] = 'the copies were answered ' . implode(' | ', told($answers))
                . ', the web file has time ' . @filemtime("$files/$file");
        }
        if (glob($staging . '/*') !== []) {
            $problems[] = 'the staging folder still holds ' . implode(' ', array_map('basename', glob($staging . '/*')));
            array_map('unlink', glob($staging . '/*') ?: []);
        }
        if ($problems !== []) {
            $wrong[] = "trial $ran: " . implode('; ', $problems);
        }
        @unlink("$files/$file");
    }
    $incomplete = count(array_filter($wrong, static fn (string $w): bool => str_contains($w, 'the web file holds')));
    echo "$what: " . count($wrong) . " of $ran trials went wrong, $incomplete of them leaving the web file incomplete\n";
    $checks->that($ran >= 5, "$what: only $ran trials ran in the time given");
    $checks->equal([], array_slice($wrong, 0, 3), "$what: " . count($wrong) . " of $ran trials went wrong");
}

// A one-request upload sent again a day after it was put in place, when another upload has put
// a newer version in place since: the newer version stays, and the upload sent again is
// answered as it was the first time.
$notes = $site->database('corvane_site');
$older = bin2hex(random_bytes(16));
$first = $owner->post('putfile.php', part('kept.txt', $older, 'new', 0, 'the older version', 17));
$newer = $owner->putFile('kept.txt', 'the newer version!', 100, ['filelen' => '18', 'offset' => '0',
    'upload' => bin2hex(random_bytes(16))]);
$checks->that($first->succeeded() && $newer->succeeded(), 'two versions of a file are put in place one after the other');
// What the site notes of the older upload ages as a day goes by.
$notes->prepare('UPDATE placed_uploads SET expires = expires - INTERVAL 1 DAY WHERE account = ? AND upload = ?')
    ->execute(['repeat_owner', $older]);
$again = $owner->post('putfile.php', part('kept.txt', $older, 'new', 0, 'the older version', 17));
$checks->equal('the newer version!', $owner->getFile('kept.txt'), 'an upload sent again a day later does not replace a newer version');
$checks->equal(told([$first]), told([$again]), 'it is answered as it was the first time');
$checks->equal((string) filemtime("$files/kept.txt"), $newer->description(), 'the newer version keeps its time');
$checks->equal([], glob($staging . '/*'), 'the upload sent again leaves nothing in the staging folder');
$checks->finish();
