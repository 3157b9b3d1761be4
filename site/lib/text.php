<?php
// The client speaks Windows-1252; answers are UTF-8 XML. Account databases are latin1
// (MariaDB's latin1 is Windows-1252), so stored bytes are the client's bytes.
declare(strict_types=1);

const CP1252_HIGH = [
    0x80 => 0x20AC, 0x82 => 0x201A, 0x83 => 0x0192, 0x84 => 0x201E, 0x85 => 0x2026,
    0x86 => 0x2020, 0x87 => 0x2021, 0x88 => 0x02C6, 0x89 => 0x2030, 0x8A => 0x0160,
    0x8B => 0x2039, 0x8C => 0x0152, 0x8E => 0x017D, 0x91 => 0x2018, 0x92 => 0x2019,
    0x93 => 0x201C, 0x94 => 0x201D, 0x95 => 0x2022, 0x96 => 0x2013, 0x97 => 0x2014,
    0x98 => 0x02DC, 0x99 => 0x2122, 0x9A => 0x0161, 0x9B => 0x203A, 0x9C => 0x0153,
    0x9E => 0x017E, 0x9F => 0x0178,
];

/** Windows-1252 bytes to UTF-8; the five unassigned bytes keep their code point, as MariaDB does. */
function cp1252_to_utf8(string $bytes): string
{
    return preg_replace_callback('/[\x80-\xFF]/', static function (array $m): string {
        $byte = ord($m[0]);
        return utf8_chr(CP1252_HIGH[$byte] ?? $byte);
    }, $bytes);
}

/** UTF-8 to Windows-1252; null when the text holds a character the code page lacks. */
function utf8_to_cp1252(string $text): ?string
{
    if (!preg_match('//u', $text)) {
        return null;
    }
    $reverse = array_flip(CP1252_HIGH);
    $out = '';
    foreach (preg_split('//u', $text, -1, PREG_SPLIT_NO_EMPTY) as $char) {
        $code = utf8_code_point($char);
        if ($code < 0x80) {
            $out .= $char;
        } elseif (isset($reverse[$code])) {
            $out .= chr($reverse[$code]);
        } elseif ($code >= 0xA0 && $code <= 0xFF || in_array($code, [0x81, 0x8D, 0x8F, 0x90, 0x9D], true)) {
            $out .= chr($code);
        } else {
            return null;
        }
    }
    return $out;
}

function utf8_chr(int $code): string
{
    if ($code < 0x80) {
        return chr($code);
    }
    if ($code < 0x800) {
        return chr(0xC0 | $code >> 6) . chr(0x80 | $code & 0x3F);
    }
    return chr(0xE0 | $code >> 12) . chr(0x80 | $code >> 6 & 0x3F) . chr(0x80 | $code & 0x3F);
}

function utf8_code_point(string $char): int
{
    $bytes = array_values(unpack('C*', $char));
    return match (count($bytes)) {
        1 => $bytes[0],
        2 => ($bytes[0] & 0x1F) << 6 | $bytes[1] & 0x3F,
        3 => ($bytes[0] & 0x0F) << 12 | ($bytes[1] & 0x3F) << 6 | $bytes[2] & 0x3F,
        default => ($bytes[0] & 0x07) << 18 | ($bytes[1] & 0x3F) << 12 | ($bytes[2] & 0x3F) << 6 | $bytes[3] & 0x3F,
    };
}

/** Windows-1252 bytes as XML character data or attribute text (UTF-8). */
function xml_text(string $bytes): string
{
    return xml_text_of_utf8(cp1252_to_utf8($bytes));
}

/** UTF-8 text as XML character data or attribute text; other control characters become "?". */
function xml_text_of_utf8(string $text): string
{
    $clean = preg_replace('/[\x00-\x08\x0B\x0C\x0E-\x1F]/', '?', $text);
    return htmlspecialchars($clean, ENT_XML1 | ENT_QUOTES, 'UTF-8');
}

/**
 * Windows-1252 bytes as XML attribute text (UTF-8). A TAB, LF or CR stands as a character
 * reference: written as it is, the parser of the answer would read each as a blank, and a
 * file named with one would come back under another name.
 */
function xml_attribute(string $bytes): string
{
    return xml_attribute_of_utf8(cp1252_to_utf8($bytes));
}

/** UTF-8 text as XML attribute text, as xml_attribute writes it. */
function xml_attribute_of_utf8(string $text): string
{
    return strtr(xml_text_of_utf8($text), ["\t" => '&#9;', "\n" => '&#10;', "\r" => '&#13;']);
}
