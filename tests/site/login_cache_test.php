<?php
// A login the site has verified lately answers in a few milliseconds, while the stored
// hash stays slow to attack; a wrong password never counts as good, and a changed password
// counts from the moment it is set.
declare(strict_types=1);

require __DIR__ . '/lib/site_test.php';

/** Median time in milliseconds of `$times` check.php requests of `$account`, and their answers. */
function timed_checks(Account $account, int $times): array
{
    $durations = [];
    $numbers = [];
    for ($i = 0; $i < $times; $i++) {
        $start = hrtime(true);
        $numbers[] = $account->post('check.php')->number();
        $durations[] = (hrtime(true) - $start) / 1e6;
    }
    sort($durations);
    return [$durations[intdiv($times, 2)], array_values(array_unique($numbers))];
}

$site = new Site();
$checks = new Checks();
$owner = $site->account('cache_owner', 'prima-parola');
$wrong = new Account($site, 'cache_owner', 'parola-sbagliata');

// Wrong passwords, many times over, before and after a good login: refused every time.
// case => [account sending, expected answer numbers]
$sequence = [
    'wrong password first' => [$wrong, ['1']],
    'right password' => [$owner, ['0']],
    'right password again' => [$owner, ['0']],
    'wrong password after a good login' => [$wrong, ['1']],
    'password with a suffix' => [new Account($site, 'cache_owner', 'prima-parola '), ['1']],
    'password prefix' => [new Account($site, 'cache_owner', 'prima-parol'), ['1']],
    'same password, other account name case' => [new Account($site, 'CACHE_OWNER', 'prima-parola'), ['1']],
];
foreach ($sequence as $case => [$account, $expected]) {
    [, $numbers] = timed_checks($account, 3);
    $checks->equal($expected, $numbers, $case);
}

// A known login is answered without verifying the hash again: far quicker than a request
// that must verify it (a wrong password always must).
[$knownMs, $knownNumbers] = timed_checks($owner, 15);
[$wrongMs, $wrongNumbers] = timed_checks($wrong, 5);
$checks->equal(['0'], $knownNumbers, 'the known login keeps succeeding');
$checks->equal(['1'], $wrongNumbers, 'the wrong password keeps failing');
$checks->that($knownMs * 3 < $wrongMs,
    sprintf('a known login (median %.1f ms) is answered well under a hash check (median %.1f ms)', $knownMs, $wrongMs));
$checks->that($knownMs < 25, sprintf('a known login is answered in a few ms (median %.1f ms)', $knownMs));
fprintf(STDERR, "known login %.1f ms, hash check %.1f ms\n", $knownMs, $wrongMs);

// A changed password: the old one is refused at once, the new one works at once, and going
// back to the old password works again (a new hash, nothing left over from before).
$site->serve('account', 'cache_owner', 'seconda-parola');
$changed = new Account($site, 'cache_owner', 'seconda-parola');
[, $numbers] = timed_checks($owner, 2);
$checks->equal(['1'], $numbers, 'the old password is refused right after the change');
[, $numbers] = timed_checks($changed, 2);
$checks->equal(['0'], $numbers, 'the new password works right after the change');
$site->serve('account', 'cache_owner', 'prima-parola');
[, $numbers] = timed_checks($changed, 2);
$checks->equal(['1'], $numbers, 'the second password is refused once the first is set again');
[, $numbers] = timed_checks($owner, 2);
$checks->equal(['0'], $numbers, 'the first password works again');

// The cache holds no password: not in clear, not as the account's stored hash.
$stored = shell_exec('mariadb --no-defaults --socket=' . escapeshellarg(trim((string) file_get_contents($site->runDir . '/socket')))
    . ' --user=' . escapeshellarg(trim((string) file_get_contents($site->runDir . '/admin-user')))
    . ' -N -e ' . escapeshellarg('SELECT * FROM corvane_site.verified_logins') . ' 2>&1');
$checks->that(is_string($stored) && $stored !== '' && !str_contains($stored, 'ERROR'), "the cache table is readable: $stored");
$checks->that(!str_contains((string) $stored, 'prima-parola') && !str_contains((string) $stored, 'seconda-parola'),
    'no password is stored in the cache');
$checks->finish();
