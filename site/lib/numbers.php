<?php
// Numbers written as text for the client.
declare(strict_types=1);

// The fewest significant digits (at most 9, which always suffice) that give back the same
// single-precision value as $value holds, written as MariaDB writes numbers: 0.1 for the FLOAT
// nearest 0.1, 16777216, 100, 3.4028235e38, 1.5e-7.
function single_precision_text(float $value): string
{
    if ($value == 0.0) {
        return fdiv(1.0, $value) < 0 ? '-0' : '0';
    }
    $single = pack('g', $value);
    $digits = 1;
    while ($digits < 9 && pack('g', (float) sprintf('%.' . ($digits - 1) . 'E', $value)) !== $single) {
        $digits++;
    }
    [$mantissa, $exponent] = explode('E', sprintf('%.' . ($digits - 1) . 'E', $value));
    $exponent = (int) $exponent;
    if ($exponent >= -5 && $exponent < 17) {
        return sprintf('%.' . max(0, $digits - 1 - $exponent) . 'F', $value);
    }
    $mantissa = str_contains($mantissa, '.') ? rtrim(rtrim($mantissa, '0'), '.') : $mantissa;
    return $mantissa . 'e' . $exponent;
}
