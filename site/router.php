<?php
// Front door of the PHP server: only the scripts under /sync/, the site's version and the
// e-commerce model documents are reachable; nothing else of the site folder is served.
// An address prefix /vX.Y (for example http://127.0.0.1:PORT/v4) makes the site answer as
// version X.Y for that request, so clients of both generations can be tested side by side.
declare(strict_types=1);

require_once __DIR__ . '/lib/config.php';

const SYNC_SCRIPTS = [
    'do_sql_cmd', 'check', 'ls', 'mkdir', 'rmdir', 'unlink', 'getfile', 'putfile',
    'getdata', 'publish', 'getmenus', 'getxmlfile',
    'zkGetTables', 'zkGetTableStruct', 'zkContactSeries',
];

$path = rawurldecode((string) parse_url($_SERVER['REQUEST_URI'] ?? '/', PHP_URL_PATH));
// Tests only: an address prefix /fault-SCRIPT-KIND makes every request to SCRIPT fail as a
// broken site would; KIND "nonxml" answers a page that is no XML, "00" an envelope whose
// number is "00", "dberror" a database error, "fileerror" a file error, "http500" and
// "http404" an HTTP error status with an empty page, "stall" keeps the request waiting for
// 25 seconds before the script runs, as a site that does not answer. KIND followed by
// "-after" lets the script do its work first and replaces only its answer. Prefixes of
// faults of different scripts may follow one another.
$faults = [];
while (preg_match('#^/fault-([A-Za-z_]+)-(nonxml|00|dberror|fileerror|http500|http404|stall)(-after)?(/.*)$#', $path, $m)) {
    $faults[$m[1]] = ['kind' => $m[2], 'after' => $m[3] !== ''];
    $path = $m[4];
}
// Tests only: an address prefix /inplace makes putfile write every part straight into its
// file, as a site does that knows nothing of the announced length.
if (preg_match('#^/inplace(/.*)$#', $path, $m)) {
    if (str_ends_with($m[1], '/sync/putfile.php')) {
        unset($_POST['filelen'], $_POST['offset']);
    }
    $path = $m[1];
}
// Tests only: an address prefix /lostlast cuts off the answer to the part that completes an
// upload, once per upload, after the site has stored it: the client sees the connection
// close as when a network drops an answer, and sends the part again.
if (preg_match('#^/lostlast(/.*)$#', $path, $m)) {
    if (str_ends_with($m[1], '/sync/putfile.php') && isset($_POST['filelen'], $_POST['filedata'])) {
        $end = (int) ($_POST['offset'] ?? 0) + strlen((string) base64_decode(strtr($_POST['filedata'], ' ', '+')));
        $marks = dirname((string) getenv('CORVANE_SITE_CONFIG')) . '/lostlast';
        @mkdir($marks, 0700);
        $once = $marks . '/' . hash('sha256', serialize([
            $_POST['ACCOUNT'] ?? '', $_POST['file'] ?? '', $_POST['filelen'], $_POST['upload'] ?? '',
            substr($_POST['filedata'], 0, 64)]));
        if ($end === (int) $_POST['filelen'] && @fopen($once, 'x') !== false) {
            header('Content-Length: 1000000');
        }
    }
    $path = $m[1];
}
// Tests only: an address prefix /unnamed makes putfile ignore the name of an upload, as a
// site does that knows nothing of it.
if (preg_match('#^/unnamed(/.*)$#', $path, $m)) {
    if (str_ends_with($m[1], '/sync/putfile.php')) {
        unset($_POST['upload']);
    }
    $path = $m[1];
}
if (preg_match('#^/v(\d{1,3}(?:\.\d{1,3})?)(/.*)$#', $path, $m)) {
    $GLOBALS['corvane_version_override'] = str_contains($m[1], '.') ? $m[1] : $m[1] . '.0';
    $path = $m[2];
}

if ($path === '/version') {
    header('Content-Type: text/plain; charset=UTF-8');
    echo site_version();
    return true;
}

if (preg_match('#^/sync/([A-Za-z_]+)\.php$#', $path, $m) && in_array($m[1], SYNC_SCRIPTS, true)) {
    $fault = $faults[$m[1]] ?? null;
    if ($fault !== null && $fault['kind'] === 'stall') {
        sleep(25);
        $fault = null;
    }
    if ($fault !== null && str_starts_with($fault['kind'], 'http')) {
        http_response_code((int) substr($fault['kind'], 4));
        return true;
    }
    if ($fault !== null) {
        $broken = match ($fault['kind']) {
            'nonxml' => '<html><body>Service Temporarily Unavailable</body></html>',
            '00' => '<?xml version="1.0" encoding="UTF-8"?><response><number>00</number><description></description></response>',
            'dberror' => '<?xml version="1.0" encoding="UTF-8"?><response><number>4</number><description>Deadlock found when trying to get lock</description></response>',
            'fileerror' => '<?xml version="1.0" encoding="UTF-8"?><response><number>5</number><description>Cannot write file</description></response>',
        };
        if (!$fault['after']) {
            header('Content-Type: text/xml; charset=UTF-8');
            echo $broken;
            return true;
        }
        $sent = false;
        ob_start(static function (string $answer) use ($broken, &$sent): string {
            $out = $sent ? '' : $broken;
            $sent = true;
            return $out;
        });
    }
    require __DIR__ . '/sync/' . $m[1] . '.php';
    return true;
}

if (preg_match('#^/sync/([A-Za-z0-9_-]+\.xml)$#', $path, $m) && ($_SERVER['REQUEST_METHOD'] ?? '') === 'GET') {
    require_once __DIR__ . '/lib/models.php';
    $document = find_model_document([site_models_folder()], $m[1]);
    if ($document !== null) {
        header('Content-Type: text/xml');
        readfile($document);
        return true;
    }
}

http_response_code(404);
return true;
