<?php
// The site's version, the login check with its "repeat" answer, the list of web databases
// and the e-commerce model documents, and nothing else of the site folder on the web.
declare(strict_types=1);

require __DIR__ . '/lib/site_test.php';

$site = new Site();
$checks = new Checks();

// Version: the site's own, or the one an address prefix asks for.
foreach (['/version' => '5.0', '/v4/version' => '4.0', '/v10.1/version' => '10.1', '/v5/sync/../version' => null] as $path => $text) {
    $answer = $site->get($path);
    if ($text === null) {
        $checks->equal(404, $answer->status, "$path is not served");
    } else {
        $checks->equal([200, $text], [$answer->status, $answer->body], "GET $path");
    }
}
$checks->that($site->post('/v4/sync/check.php', 'ACCOUNT=demo&PASSWD=x&DB=1')->number() === '1',
    'the scripts answer behind a version prefix too');

// The login check: "repeat" answers only to a correct login, as many times as switched on.
$site->account('protocol_user', "p\xc3\xa4ss w\xc3\xb6rd\xe2\x82\xac&="); // typed in UTF-8
$user = new Account($site, 'protocol_user', "p\xe4ss w\xf6rd\x80&="); // the client sends Windows-1252
$checks->that($user->post('check.php')->succeeded(), 'a password with accents, euro, blank, & and = logs in');
$site->serve('repeat-check', 'protocol_user', '1');
$wrong = new Account($site, 'protocol_user', 'wrong');
$checks->equal('1', $wrong->post('check.php')->number(), 'a wrong login is refused while a repeat is pending');
$checks->equal(['7', '0', '0'], [$user->post('check.php')->number(), $user->post('check.php')->number(),
    $user->post('check.php')->number()], 'one "repeat", then acceptance');
$checks->that(!$site->post('/sync/check.php', '')->succeeded(), 'the bodiless first send over https is answered harmlessly');

// Web databases: children with name, code and optional model, no whitespace nodes.
$menus = $user->post('getmenus.php')->body;
$checks->equal('<?xml version="1.0" encoding="UTF-8"?><response>'
    . '<database name="Negozio" code="zk2" model="Ebusiness9"/><database name="Sede" code="zk3"/>'
    . '<database name="Archivio" code="zk4"/></response>', $menus, 'getmenus lists the account\'s web databases');

// Model documents: through getxmlfile (account's own first) and by GET from /sync/.
$attributes = '#^<\?xml[^>]*\?>\s*<tables name="[^"]+" DataXML="[^"]*" Version="[^"]*" DllName="[^"]*" DllClass="[^"]*" model="(database|text)">#';
foreach (['Ebusiness9.xml', 'EbusinessA.xml', 'EbusinessA9.xml', 'EbusinessTxt.xml'] as $name) {
    $got = $site->get("/sync/$name");
    $checks->that($got->status === 200 && preg_match($attributes, $got->body) === 1, "GET /sync/$name serves the model document");
    $checks->equal($got->body, $user->post('getxmlfile.php', ['file' => $name])->body, "getxmlfile serves $name");
}
$checks->that(str_contains($site->get('/sync/ebusiness9.xml')->body, '<tables '), 'model names are found in any letter case');
$checks->that(str_contains($site->get('/sync/TablesModified.xml')->body, '<modified '), 'TablesModified.xml is served');
$custom = $site->runDir . '/accounts/protocol_user/models/Bottega.xml';
file_put_contents($custom, '<?xml version="1.0"?><tables name="Bottega" DataXML="1" Version="" DllName="" DllClass=""/>');
$checks->that(str_contains($user->post('getxmlfile.php', ['file' => 'Bottega.xml'])->body, 'name="Bottega"'),
    'getxmlfile serves the account\'s own model');
$checks->equal(404, $site->get('/sync/Bottega.xml')->status, 'an account\'s model is not public');
foreach (['Nessuno.xml', '../site.json', '../../site.json', 'Ebusiness9'] as $name) {
    $answer = $user->post('getxmlfile.php', ['file' => $name]);
    $checks->that($answer->number() === '3' && !str_contains($answer->body, '<tables'), "getxmlfile of $name answers a failure envelope");
}

// Nothing but the scripts, the version and the model documents is reachable.
foreach (['/', '/router.php', '/lib/config.php', '/lib/admin.php', '/schema/site.sql', '/models/Ebusiness9.xml',
    '/sync/nosuch.php', '/sync/../lib/auth.php', '/sync/%2e%2e/lib/auth.php', '/serve'] as $path) {
    $checks->equal(404, $site->get($path)->status, "GET $path is not served");
}
$checks->equal('2', $site->get('/sync/check.php')->number(), 'a script refuses GET');
$checks->finish();
