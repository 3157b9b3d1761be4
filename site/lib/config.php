<?php
// Site settings written by site/serve into the run folder (site.json, readable by the
// server's own user only). The PHP server finds the file through CORVANE_SITE_CONFIG.
declare(strict_types=1);

function site_config(): array
{
    static $config = null;
    if ($config === null) {
        $path = getenv('CORVANE_SITE_CONFIG');
        $text = is_string($path) && $path !== '' ? @file_get_contents($path) : false;
        $decoded = $text === false ? null : json_decode($text, true);
        if (!is_array($decoded)) {
            error_log('corvane site: no readable configuration in CORVANE_SITE_CONFIG');
            http_response_code(500);
            exit;
        }
        $config = $decoded;
    }
    return $config;
}

/** The version text GET /version answers: the address prefix /vX.Y overrides the site's. */
function site_version(): string
{
    return $GLOBALS['corvane_version_override'] ?? (string) (site_config()['version'] ?? '5.0');
}
