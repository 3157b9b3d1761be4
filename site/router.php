<?php
// Front door of the PHP server: only the scripts under /sync/, the site's version and the
// e-commerce model documents are reachable; nothing else of the site folder is served.
// An address prefix /vX.Y (for example http://127.0.0.1:PORT/v4) makes the site answer as
// version X.Y for that request, so clients of both generations can be tested side by side.
declare(strict_types=1);

require_once __DIR__ . '/lib/config.php';
require_once __DIR__ . '/lib/test_prefixes.php';

const SYNC_SCRIPTS = [
    'do_sql_cmd', 'check', 'ls', 'mkdir', 'rmdir', 'unlink', 'unlink_many', 'getfile', 'putfile',
    'getdata', 'publish', 'getmenus', 'getxmlfile',
    'zkGetTables', 'zkGetTableStruct', 'zkContactSeries',
];

$path = rawurldecode((string) parse_url($_SERVER['REQUEST_URI'] ?? '/', PHP_URL_PATH));
// Test prefixes (test_prefixes.php) are known only to a site started for tests.
$asked = site_started_for_tests() ? take_test_prefixes($path) : [];
if (preg_match('#^/v(\d{1,3}(?:\.\d{1,3})?)(/.*)$#D', $path, $m)) {
    $GLOBALS['corvane_version_override'] = str_contains($m[1], '.') ? $m[1] : $m[1] . '.0';
    $path = $m[2];
}

if ($path === '/version') {
    header('Content-Type: text/plain; charset=UTF-8');
    echo site_version();
    return true;
}

if (preg_match('#^/sync/([A-Za-z_]+)\.php$#D', $path, $m) && in_array($m[1], SYNC_SCRIPTS, true)) {
    $fault = apply_test_prefixes($asked, $m[1]);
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

if (preg_match('#^/sync/([A-Za-z0-9_-]+\.xml)$#D', $path, $m) && ($_SERVER['REQUEST_METHOD'] ?? '') === 'GET') {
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
