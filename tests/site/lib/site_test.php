<?php
// Helpers for the site's tests: requests as the client sends them (form fields URL-encoded
// from Windows-1252 bytes), answers read back, accounts created through site/serve, and a
// failure list that ends the test with every failed check.
declare(strict_types=1);

final class Answer
{
    public function __construct(public readonly int $status, public readonly string $body)
    {
    }

    /** The envelope's number, or null when the answer is no envelope. */
    public function number(): ?string
    {
        return preg_match('#<response><number>(.*?)</number>#s', $this->body, $m) ? trim($m[1]) : null;
    }

    /** The envelope's description as Windows-1252 bytes, or null. */
    public function description(): ?string
    {
        $start = strpos($this->body, '<description>');
        $end = strrpos($this->body, '</description>');
        if ($start === false || $end === false || $end < $start) {
            return null;
        }
        $text = substr($this->body, $start + 13, $end - $start - 13);
        $text = html_entity_decode($text, ENT_XML1 | ENT_QUOTES, 'UTF-8');
        return iconv('UTF-8', 'CP1252', $text);
    }

    public function succeeded(): bool
    {
        return $this->status === 200 && $this->number() === '0';
    }
}

final class Site
{
    public readonly string $base;
    public readonly string $runDir;

    /** The site in CORVANE_SITE_DIR, at its own address or at $base (another server of it). */
    public function __construct(?string $base = null)
    {
        $this->runDir = (string) getenv('CORVANE_SITE_DIR');
        $address = $base ?? @file_get_contents($this->runDir . '/address');
        if ($address === false) {
            fwrite(STDERR, "CORVANE_SITE_DIR does not name a running site\n");
            exit(1);
        }
        $this->base = trim($address);
    }

    /** The MariaDB database $name, opened as the user that set the site up. */
    public function database(string $name): PDO
    {
        return new PDO('mysql:unix_socket=' . trim((string) file_get_contents($this->runDir . '/socket'))
            . ';dbname=' . $name, trim((string) file_get_contents($this->runDir . '/admin-user')), '',
            [PDO::ATTR_ERRMODE => PDO::ERRMODE_EXCEPTION]);
    }

    /** Creates the account (or resets its password) through site/serve. */
    public function account(string $name, string $password): Account
    {
        $this->serve('account', $name, $password);
        return new Account($this, $name, $password);
    }

    public function serve(string ...$args): void
    {
        $serve = getenv('CORVANE_SITE_SERVE') ?: dirname(__DIR__, 3) . '/site/serve';
        $command = array_merge([$serve, $this->runDir], $args);
        exec(implode(' ', array_map('escapeshellarg', $command)) . ' 2>&1', $output, $status);
        if ($status !== 0) {
            fwrite(STDERR, "site/serve failed: " . implode("\n", $output) . "\n");
            exit(1);
        }
    }

    /** @param array<string, string>|string $fields name => bytes, or a ready body */
    public function post(string $path, array|string $fields, string $query = ''): Answer
    {
        $body = is_string($fields) ? $fields : form_body($fields);
        return $this->request('POST', $path . $query, $body);
    }

    /**
     * Sends the bodies to $path at once, each on a connection of its own: every request is
     * sent but for its last byte, then the last bytes go out together, so the site serves
     * them side by side. The answers, in the order of the bodies.
     *
     * @param list<string> $bodies
     * @return list<Answer>
     */
    public function postAtOnce(string $path, array $bodies): array
    {
        $connections = [];
        foreach ($bodies as $body) {
            $request = $this->sendPost($path, $body, false);
            $connections[] = [$request[0], $request[1]];
        }
        foreach ($connections as [$connection, $last]) {
            fwrite($connection, $last);
        }
        return array_map(static fn (array $request): Answer => read_answer($request[0]), $connections);
    }

    /**
     * Sends a POST of $body to $path on a connection of its own and leaves its answer to be read
     * (read_answer): the connection and, unless $whole, the last byte still to be sent.
     *
     * @return array{resource, string}
     */
    public function sendPost(string $path, string $body, bool $whole = true): array
    {
        $address = parse_url($this->base);
        $connection = @stream_socket_client('tcp://' . $address['host'] . ':' . $address['port'], $code, $error, 30);
        if ($connection === false) {
            fwrite(STDERR, "cannot reach the site: $error\n");
            exit(1);
        }
        stream_set_timeout($connection, 120);
        $request = 'POST ' . ($address['path'] ?? '') . $path . " HTTP/1.0\r\nHost: " . $address['host']
            . "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " . strlen($body)
            . "\r\nConnection: close\r\n\r\n" . $body;
        fwrite($connection, $whole ? $request : substr($request, 0, -1));
        return [$connection, $whole ? '' : substr($request, -1)];
    }

    public function get(string $path): Answer
    {
        return $this->request('GET', $path, null);
    }

    private function request(string $method, string $path, ?string $body): Answer
    {
        $options = ['method' => $method, 'ignore_errors' => true, 'timeout' => 120];
        if ($body !== null) {
            $options['header'] = "Content-Type: application/x-www-form-urlencoded\r\n";
            $options['content'] = $body;
        }
        $text = @file_get_contents($this->base . $path, false, stream_context_create(['http' => $options]));
        $status = 0;
        foreach ($http_response_header ?? [] as $line) {
            if (preg_match('#^HTTP/\S+\s+(\d+)#', $line, $m)) {
                $status = (int) $m[1];
            }
        }
        return new Answer($status, $text === false ? '' : $text);
    }
}

final class Account
{
    public function __construct(
        public readonly Site $site,
        public readonly string $name,
        public readonly string $password,
    ) {
    }

    /** Login fields first, as the client sends them, then the script's own fields. */
    public function post(string $script, array $fields = [], int $db = 1, string $query = ''): Answer
    {
        return $this->site->post('/sync/' . $script, $this->body($fields, $db), $query);
    }

    /** The request body of post(): the login fields first, then the script's own. */
    public function body(array $fields = [], int $db = 1): string
    {
        $login = ['ACCOUNT' => $this->name, 'PASSWD' => $this->password, 'DB' => (string) $db];
        return form_body($login + $fields);
    }

    /** Runs SQL through do_sql_cmd; the statement field goes first, as the client sends it. */
    public function sql(string $statement, int $db = 1): Answer
    {
        $fields = ['XMLDATA' => base64_encode($statement), 'ACCOUNT' => $this->name, 'PASSWD' => $this->password,
            'DB' => (string) $db];
        return $this->site->post('/sync/do_sql_cmd.php', $fields);
    }

    /** Uploads bytes in parts as the client does: "new" then "add". */
    public function putFile(string $remote, string $bytes, int $partSize, array $extra = []): Answer
    {
        $answer = null;
        $offset = 0;
        do {
            $part = substr($bytes, $offset, $partSize);
            $answer = $this->post('putfile.php', ['file' => $remote, 'opertype' => $offset === 0 ? 'new' : 'add',
                'filedata' => base64_encode($part)] + $extra);
            $offset += $partSize;
        } while ($answer->succeeded() && $offset < strlen($bytes));
        return $answer;
    }

    /** Another client's upload of $bytes as $remote: one part that announces the whole length. */
    public function upload(string $remote, string $bytes): Answer
    {
        return $this->post('putfile.php', ['file' => $remote, 'opertype' => 'new', 'offset' => '0',
            'filelen' => (string) strlen($bytes), 'filedata' => base64_encode($bytes)]);
    }

    /** Downloads a whole file block by block; null when a block request fails. */
    public function getFile(string $remote, array $extra = [], int $block = 2097152): ?string
    {
        $bytes = '';
        while (true) {
            $answer = $this->post('getfile.php', ['offset' => (string) strlen($bytes), 'bufflen' => (string) $block,
                'file' => $remote] + $extra);
            if (!$answer->succeeded()) {
                return null;
            }
            $data = base64_decode((string) $answer->description(), true);
            if ($data === '') {
                return $bytes;
            }
            $bytes .= $data;
        }
    }
}

/** The version of the stored file $path as a listing gives it, as the fields that name it. */
/** The answer a connection of Site::sendPost() receives; the connection is closed. */
function read_answer($connection): Answer
{
    $text = stream_get_contents($connection);
    fclose($connection);
    [$head, $body] = array_pad(explode("\r\n\r\n", (string) $text, 2), 2, '');
    $status = preg_match('#^HTTP/\S+\s+(\d+)#', $head, $m) ? (int) $m[1] : 0;
    return new Answer($status, $body);
}

/**
 * Waits until a process waits for the flock on $path (a line "->" of /proc/locks naming its
 * inode), or the answer on $connection has come without waiting: whether a process waits.
 */
function wait_for_lock_waiter(string $path, $connection): bool
{
    $pattern = '/->.*\s[0-9a-f]+:[0-9a-f]+:' . fileinode($path) . '\s/';
    $deadline = microtime(true) + 120;
    while (microtime(true) < $deadline) {
        foreach (file('/proc/locks') ?: [] as $line) {
            if (preg_match($pattern, $line) === 1) {
                return true;
            }
        }
        $read = [$connection];
        $none = [];
        if (stream_select($read, $none, $none, 0, 20000) > 0) {
            return false;
        }
    }
    return false;
}

function listed_version_of(string $path): array
{
    clearstatcache();
    return ['if_modif' => (string) filemtime($path), 'if_size' => (string) filesize($path)];
}

/**
 * A second PHP server of the site in $runDir, started as site/serve starts it without
 * --for-tests, but in one process: every request it serves is served by that process, so what
 * the process remembers from one request is there for the next. [the process, its address].
 */
function start_plain_server(string $runDir): array
{
    $probe = stream_socket_server('tcp://127.0.0.1:0');
    $name = (string) stream_socket_get_name($probe, false);
    fclose($probe);
    $base = 'http://127.0.0.1:' . substr($name, strrpos($name, ':') + 1);
    $root = dirname(__DIR__, 3) . '/site';
    $server = proc_open([PHP_BINARY, '-S', substr($base, 7), '-t', $root, "$root/router.php"],
        [0 => ['file', '/dev/null', 'r'], 1 => ['file', '/dev/null', 'w'], 2 => ['file', '/dev/null', 'w']],
        $pipes, null, ['CORVANE_SITE_CONFIG' => "$runDir/site.json", 'PATH' => (string) getenv('PATH')]);
    for ($tries = 0; $tries < 200 && @file_get_contents("$base/version") === false; $tries++) {
        usleep(100000);
    }
    return [$server, $base];
}

final class Checks
{
    private array $failures = [];

    public function that(bool $condition, string $what): void
    {
        if (!$condition) {
            $this->failures[] = $what;
        }
    }

    public function equal(mixed $expected, mixed $actual, string $what): void
    {
        if ($expected !== $actual) {
            $this->failures[] = $what . "\n    expected: " . var_export($expected, true)
                . "\n    actual:   " . var_export($actual, true);
        }
    }

    public function finish(): never
    {
        foreach ($this->failures as $failure) {
            fwrite(STDERR, "FAILED: $failure\n");
        }
        exit($this->failures === [] ? 0 : 1);
    }
}

/** A form body as the client sends it: each value URL-encoded from its bytes. */
function form_body(array $fields): string
{
    return implode('&', array_map(
        static fn (string $k, string $v): string => $k . '=' . rawurlencode($v),
        array_keys($fields),
        $fields
    ));
}

/** An exchange file's lines as the client writes and reads them. */
function exchange_line(array $fields): string
{
    $line = '';
    foreach ($fields as $value) {
        $line .= $value === null ? "\\N\t" : '"' . strtr($value, ['\\' => '\\\\', "\t" => "\\\t", '"' => '\\"']) . "\"\t";
    }
    return $line . "\r\n";
}

/** Parses an exchange file back into rows of fields (null for \N). */
function parse_exchange(string $text): array
{
    $rows = [];
    $row = [];
    $length = strlen($text);
    for ($i = 0; $i < $length;) {
        if (substr($text, $i, 3) === "\\N\t") {
            $row[] = null;
            $i += 3;
        } elseif ($text[$i] === '"') {
            $value = '';
            for ($i++; $i < $length && $text[$i] !== '"'; $i++) {
                if ($text[$i] === '\\') {
                    $i++;
                }
                $value .= $text[$i];
            }
            $row[] = $value;
            $i += 2; // closing quote and TAB
        } elseif (substr($text, $i, 2) === "\r\n") {
            $rows[] = $row;
            $row = [];
            $i += 2;
        } else {
            throw new RuntimeException("unexpected byte at $i");
        }
    }
    return $rows;
}
