<?php
// Writes the run folder's site.json for site/serve: keeps the secrets of an earlier start,
// takes the rest from the environment. Readable by the owner only.
declare(strict_types=1);

$file = getenv('CORVANE_SITE_CONFIG');
$previous = is_file($file) ? json_decode((string) file_get_contents($file), true) : null;
$previous = is_array($previous) ? $previous : [];
$runDir = (string) getenv('CORVANE_SITE_RUN_DIR');
$config = [
    'socket' => (string) getenv('CORVANE_SITE_SOCKET'),
    'version' => (string) (getenv('CORVANE_SITE_VERSION') ?: '5.0'),
    'accounts_dir' => $runDir . '/accounts',
    'library_dir' => $runDir . '/library',
    'secret' => $previous['secret'] ?? bin2hex(random_bytes(32)),
    'site_db_password' => $previous['site_db_password'] ?? bin2hex(random_bytes(24)),
];
umask(077);
$temporary = $file . '.new';
if (file_put_contents($temporary, json_encode($config, JSON_PRETTY_PRINT | JSON_UNESCAPED_SLASHES) . "\n") === false
    || !chmod($temporary, 0600) || !rename($temporary, $file)) {
    fwrite(STDERR, "site: cannot write $file\n");
    exit(1);
}
