<?php
// Form fields and query values of a request. The client sends form fields URL-encoded in
// Windows-1252 and some query values unencoded; PHP hands both over as raw bytes.
declare(strict_types=1);

require_once __DIR__ . '/response.php';

function require_post(): void
{
    if (($_SERVER['REQUEST_METHOD'] ?? '') !== 'POST') {
        refuse(ANSWER_BAD_REQUEST, 'POST expected');
    }
}

function form_field(string $name): ?string
{
    $value = $_POST[$name] ?? null;
    return is_string($value) ? $value : null;
}

function required_form_field(string $name): string
{
    $value = form_field($name);
    if ($value === null) {
        refuse(ANSWER_BAD_REQUEST, "Missing field $name");
    }
    return $value;
}

function query_field(string $name): ?string
{
    $value = $_GET[$name] ?? null;
    return is_string($value) ? $value : null;
}

/** A whole number field; refuses anything else. */
function integer_field(?string $value, string $name): int
{
    if ($value === null || !preg_match('/^\s*-?\d{1,18}\s*$/', $value)) {
        refuse(ANSWER_BAD_REQUEST, "Invalid number in field $name");
    }
    return (int) trim($value);
}

/**
 * Base64 that may have travelled without URL encoding: form decoding has then turned
 * every "+" into a blank. Base64 holds no blanks, so mapping them back is exact.
 */
function base64_field(string $value, string $name): string
{
    $decoded = base64_decode(strtr($value, ' ', '+'), true);
    if ($decoded === false) {
        refuse(ANSWER_BAD_REQUEST, "Invalid Base64 in field $name");
    }
    return $decoded;
}
