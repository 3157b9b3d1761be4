<?php
// Exchange files between the client and the web tables: one line per row, the row state
// first, then one field per column in the order of the request's list; every field is
// quoted text followed by TAB, \N (unquoted) for Null; inside quotes "\" "TAB" and '"'
// are escaped with a backslash; each line ends with TAB CR LF. Text is Windows-1252.
// Files travel gzip-compressed.
declare(strict_types=1);

require_once __DIR__ . '/response.php';
require_once __DIR__ . '/paths.php';

const EXCHANGE_DEFAULT_FILE = 'tmpdb.txt';
const EXCHANGE_DEFAULT_DATE_FORMAT = 'yyyy-mm-dd';

/** The exchange file of a request: `second_param` (the run folder's file) or the default name; ".gz" appended. */
function exchange_file(Login $login, ?string $secondParam): string
{
    $name = $secondParam === null || trim($secondParam) === '' ? EXCHANGE_DEFAULT_FILE : trim($secondParam);
    return confined_path(sync_area($login), $name . '.gz');
}

function exchange_field(?string $text): string
{
    if ($text === null) {
        return "\\N\t";
    }
    return '"' . strtr($text, ['\\' => '\\\\', "\t" => "\\\t", '"' => '\\"']) . "\"\t";
}

/**
 * Turns a date pattern of the client (yyyy, yy, mm, m, dd, d, hh, h, nn, n, ss, s; "mm"
 * right after an hour means minutes) into a list of tokens.
 *
 * @return array<int, array{0: string, 1: string}> [kind, text]
 */
function parse_date_pattern(string $pattern): array
{
    $tokens = [];
    $afterHour = false;
    $length = strlen($pattern);
    for ($i = 0; $i < $length;) {
        if (preg_match('/\G(yyyy|yy|mm|m|dd|d|hh|h|nn|n|ss|s)/i', $pattern, $m, 0, $i)) {
            $token = strtolower($m[1]);
            if (($token === 'mm' || $token === 'm') && $afterHour) {
                $token = $token === 'mm' ? 'nn' : 'n';
            }
            $afterHour = $token === 'hh' || $token === 'h';
            $tokens[] = ['field', $token];
            $i += strlen($m[1]);
        } else {
            if (!ctype_space($pattern[$i]) && $pattern[$i] !== ':') {
                $afterHour = false;
            }
            $tokens[] = ['literal', $pattern[$i]];
            $i++;
        }
    }
    return $tokens;
}

/** A MariaDB date or date-time text ("2005-03-07" or "2005-03-07 09:05:00") in the client's pattern. */
function format_date(string $value, array $pattern): string
{
    if (!preg_match('/^(\d{4})-(\d{2})-(\d{2})(?:[ T](\d{2}):(\d{2}):(\d{2}))?/', $value, $m)) {
        return $value;
    }
    [$year, $month, $day] = [$m[1], $m[2], $m[3]];
    [$hour, $minute, $second] = [$m[4] ?? '00', $m[5] ?? '00', $m[6] ?? '00'];
    $out = '';
    foreach ($pattern as [$kind, $text]) {
        $out .= $kind === 'literal' ? $text : match ($text) {
            'yyyy' => $year,
            'yy' => substr($year, 2),
            'mm' => $month,
            'm' => (string) (int) $month,
            'dd' => $day,
            'd' => (string) (int) $day,
            'hh' => $hour,
            'h' => (string) (int) $hour,
            'nn' => $minute,
            'n' => (string) (int) $minute,
            'ss' => $second,
            's' => (string) (int) $second,
        };
    }
    return $out;
}

/** Gzip writer that replaces the target only once the whole file is written. */
final class GzipExchangeWriter
{
    private $handle;
    private string $temporary;

    public function __construct(private readonly string $target)
    {
        $folder = dirname($target);
        if (!is_dir($folder) && !@mkdir($folder, 0700, true) && !is_dir($folder)) {
            refuse(ANSWER_FILE_ERROR, 'Cannot create the folder of the exchange file');
        }
        $this->temporary = $target . '.part' . getmypid();
        $this->handle = gzopen($this->temporary, 'wb1');
        if ($this->handle === false) {
            refuse(ANSWER_FILE_ERROR, 'Cannot write the exchange file');
        }
    }

    public function write(string $bytes): void
    {
        if (gzwrite($this->handle, $bytes) === false) {
            $this->discard();
            refuse(ANSWER_FILE_ERROR, 'Cannot write the exchange file');
        }
    }

    public function commit(): void
    {
        if (!gzclose($this->handle) || !rename($this->temporary, $this->target)) {
            $this->handle = null;
            $this->discard();
            refuse(ANSWER_FILE_ERROR, 'Cannot write the exchange file');
        }
        $this->handle = null;
    }

    public function discard(): void
    {
        if ($this->handle) {
            gzclose($this->handle);
            $this->handle = null;
        }
        @unlink($this->temporary);
    }

    public function __destruct()
    {
        $this->discard();
    }
}

/** The uploaded exchange file unpacked into a temporary file of the same folder, removed with the object. */
final class UnpackedExchangeFile
{
    public readonly string $path;

    public function __construct(string $gzipFile)
    {
        if (!is_file($gzipFile)) {
            refuse(ANSWER_NOT_FOUND, 'Exchange file not found: ' . basename($gzipFile));
        }
        $this->path = dirname($gzipFile) . '/.publish-' . getmypid() . '-' . bin2hex(random_bytes(4)) . '.txt';
        $in = gzopen($gzipFile, 'rb');
        $out = fopen($this->path, 'wb');
        $ok = $in !== false && $out !== false;
        while ($ok && !gzeof($in)) {
            $chunk = gzread($in, 1 << 20);
            $ok = $chunk !== false && fwrite($out, $chunk) === strlen($chunk);
        }
        if ($in !== false) {
            gzclose($in);
        }
        if ($out !== false) {
            fclose($out);
        }
        if (!$ok) {
            refuse(ANSWER_FILE_ERROR, 'The exchange file cannot be unpacked');
        }
    }

    public function __destruct()
    {
        @unlink($this->path);
    }
}
