<?php
// Address prefixes that make the site misbehave on purpose, for the client's tests. Only a
// site started for tests (`site/serve DIR --for-tests`) knows them: on any other site such an
// address names nothing and is answered 404. Even then a prefix acts only on a request whose
// login holds: a request without one gets the script's own refusal, the prefix ignored.
//
//   /fault-SCRIPT-KIND  every request to SCRIPT fails as a broken site would: KIND "nonxml"
//       answers a page that is no XML, "00" an envelope whose number is "00", "dberror" a
//       database error, "fileerror" a file error, "http500" and "http404" an HTTP error status
//       with an empty page, "stall" keeps the request waiting for 25 seconds before the script
//       runs, as a site that does not answer. KIND followed by "-after" lets the script do its
//       work first and replaces only its answer. Prefixes of faults of different scripts may
//       follow one another.
//   /inplace   putfile writes every part straight into its file, as a site does that knows
//       nothing of the announced length.
//   /lostlast  the answer to the part that completes an upload is cut off, once per upload,
//       after the site has stored it: the client sees the connection close as when a network
//       drops an answer, and sends the part again.
//   /unnamed   putfile ignores the name of an upload, as a site does that knows nothing of it.
// They come in this order, before a version prefix /vX.Y.
declare(strict_types=1);

require_once __DIR__ . '/auth.php';

/** Whether site/serve started this site for tests. */
function site_started_for_tests(): bool
{
    return getenv('CORVANE_SITE_FOR_TESTS') === '1';
}

/**
 * Takes the test prefixes off the front of $path: what they ask for (an empty array when
 * there are none).
 */
function take_test_prefixes(string &$path): array
{
    $asked = [];
    while (preg_match('#^/fault-([A-Za-z_]+)-(nonxml|00|dberror|fileerror|http500|http404|stall)(-after)?(/.*)$#D', $path, $m)) {
        $asked['faults'][$m[1]] = ['kind' => $m[2], 'after' => $m[3] !== ''];
        $path = $m[4];
    }
    foreach (['inplace', 'lostlast', 'unnamed'] as $prefix) {
        if (preg_match('#^/' . $prefix . '(/.*)$#D', $path, $m)) {
            $asked[$prefix] = true;
            $path = $m[1];
        }
    }
    return $asked;
}

/**
 * Acts on the prefixes $asked for a request to the sync script $script, once its login holds
 * (a wrong one ends the request with the usual refusal): the fault that script is to show, if
 * any.
 */
function apply_test_prefixes(array $asked, string $script): ?array
{
    if ($asked === []) {
        return null;
    }
    require_post();
    authenticate();
    if ($script === 'putfile') {
        if (isset($asked['inplace'])) {
            unset($_POST['filelen'], $_POST['offset']);
        }
        if (isset($asked['lostlast'])) {
            cut_off_last_answer_once();
        }
        if (isset($asked['unnamed'])) {
            unset($_POST['upload']);
        }
    }
    $fault = $asked['faults'][$script] ?? null;
    if ($fault !== null && $fault['kind'] === 'stall') {
        sleep(25);
        return null;
    }
    return $fault;
}

/** The answer to the part that completes an upload is cut off the first time it is sent. */
function cut_off_last_answer_once(): void
{
    if (!isset($_POST['filelen'], $_POST['filedata'])) {
        return;
    }
    $end = (int) ($_POST['offset'] ?? 0) + strlen((string) base64_decode(strtr($_POST['filedata'], ' ', '+')));
    if ($end !== (int) $_POST['filelen']) {
        return;
    }
    $marks = dirname((string) getenv('CORVANE_SITE_CONFIG')) . '/lostlast';
    @mkdir($marks, 0700);
    $once = $marks . '/' . hash('sha256', serialize([
        $_POST['ACCOUNT'] ?? '', $_POST['file'] ?? '', $_POST['filelen'], $_POST['upload'] ?? '',
        substr($_POST['filedata'], 0, 64)]));
    if (@fopen($once, 'x') !== false) {
        header('Content-Length: 1000000');
    }
}
