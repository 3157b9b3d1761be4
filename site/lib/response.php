<?php
// The answer envelope every script speaks: <response><number/><description/></response>,
// number 0 for success. Both children are always present.
declare(strict_types=1);

require_once __DIR__ . '/text.php';

const ANSWER_OK = 0;
const ANSWER_LOGIN_FAILED = 1;
const ANSWER_BAD_REQUEST = 2;
const ANSWER_NOT_FOUND = 3;
const ANSWER_DATABASE_ERROR = 4;
const ANSWER_FILE_ERROR = 5;
const ANSWER_NOT_EMPTY = 6;
const ANSWER_REPEAT = 7;
const ANSWER_CHANGED = 8;

/**
 * Ends the request with the envelope; $description is Windows-1252 text. $more adds empty
 * elements after the description, name => [attribute => whole number]: what a script tells
 * beside its description, passed over by clients that know nothing of it.
 *
 * @param array<string, array<string, int>> $more
 */
function answer(int $number, string $description = '', array $more = []): never
{
    if (!headers_sent()) {
        header('Content-Type: text/xml; charset=UTF-8');
    }
    echo '<?xml version="1.0" encoding="UTF-8"?>', '<response><number>', $number,
        '</number><description>', xml_text($description), '</description>';
    foreach ($more as $element => $attributes) {
        echo '<', $element;
        foreach ($attributes as $attribute => $value) {
            echo ' ', $attribute, '="', (int) $value, '"';
        }
        echo '/>';
    }
    echo '</response>';
    exit;
}

/** @param array<string, array<string, int>> $more */
function succeed(string $description = '', array $more = []): never
{
    answer(ANSWER_OK, $description, $more);
}

function refuse(int $number, string $description): never
{
    if ($GLOBALS['corvane_refusing_items'] ?? false) {
        throw new ItemRefused($number, $description);
    }
    answer($number, $description);
}

/** A refusal of one item of a request that answers item by item (answer_of_item). */
final class ItemRefused extends Exception
{
    public function __construct(public readonly int $number, string $description)
    {
        parent::__construct($description);
    }
}

/**
 * Carries out $work for one item of a request that acts on several: the number a refusal on
 * the way would have answered for that item alone, ANSWER_OK when it went through. What
 * refuses a whole request refuses only the item here.
 */
function answer_of_item(callable $work): int
{
    $GLOBALS['corvane_refusing_items'] = true;
    try {
        $work();
        return ANSWER_OK;
    } catch (ItemRefused $refused) {
        return $refused->number;
    } finally {
        $GLOBALS['corvane_refusing_items'] = false;
    }
}

/** Sends an XML document of the script's own (listings, menus, model documents). */
function answer_document(string $xml): never
{
    header('Content-Type: text/xml; charset=UTF-8');
    echo $xml;
    exit;
}
