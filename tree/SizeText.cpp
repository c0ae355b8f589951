#include "tree/SizeText.h"

#include <cstdlib>

namespace {

using Int128 = __int128;

enum class Halfway { AwayFromZero, ToEven };

// round(numerator / denominator) in exact integer arithmetic.
std::int64_t RoundQuotient(Int128 numerator, Int128 denominator, Halfway halfway) {
    const bool negative = (numerator < 0) != (denominator < 0);
    Int128 n = numerator < 0 ? -numerator : numerator;
    const Int128 d = denominator < 0 ? -denominator : denominator;
    Int128 quotient = n / d;
    const Int128 twiceRemainder = 2 * (n % d);
    if (twiceRemainder > d) {
        ++quotient;
    } else if (twiceRemainder == d) {
        if (halfway == Halfway::AwayFromZero || quotient % 2 == 1) {
            ++quotient;
        }
    }
    return static_cast<std::int64_t>(negative ? -quotient : quotient);
}

// An integer count of tenths shown with exactly one decimal; a zero count never
// shows a sign.
std::string TenthsText(std::int64_t tenths) {
    const std::uint64_t magnitude =
        tenths < 0 ? 0 - static_cast<std::uint64_t>(tenths) : static_cast<std::uint64_t>(tenths);
    std::string text = tenths < 0 ? "-" : "";
    return text + std::to_string(magnitude / 10) + "." + std::to_string(magnitude % 10);
}

// Tenths shown for a count of hundredths, a final 5 going up.
std::int64_t TenthsOfHundredths(std::int64_t hundredths) {
    return RoundQuotient(hundredths, 10, Halfway::AwayFromZero);
}

// Tenths shown by the status bar for a count of hundredths: the value
// hundredths / 100 is held with a 40-bit binary significand (rounded to
// nearest), its decimal digits are cut after 12 significant digits, and that
// cut value is rounded to one decimal, a final 5 going up. For 1.05 the binary
// value lies just below 1.05, so it shows 1.0.
std::int64_t TenthsOfHundredthsAsReal(std::int64_t hundredths) {
    if (hundredths <= 0) {
        return TenthsOfHundredths(hundredths);
    }
    // significand / 2^shift is the binary value, with 2^39 <= significand < 2^40.
    const Int128 h = hundredths;
    int shift = 0;
    while ((h << shift) / 100 < (Int128(1) << 39)) {
        ++shift;
    }
    while ((h << shift) / 100 >= (Int128(1) << 40)) {
        --shift;
    }
    Int128 significand;
    if (shift >= 0) {
        significand = RoundQuotient(h << shift, 100, Halfway::ToEven);
    } else {
        significand = RoundQuotient(h, Int128(100) << -shift, Halfway::ToEven);
    }
    // Digits before the point of the value, to know where 12 digits end.
    Int128 integerPart = shift >= 0 ? (significand >> shift) : (significand << -shift);
    int integerDigits = 0;
    for (Int128 rest = integerPart; rest > 0; rest /= 10) {
        ++integerDigits;
    }
    const int keptDecimals = 12 - (integerDigits == 0 ? 1 : integerDigits);
    if (keptDecimals < 1 || shift < 0) {
        // The value is so large that 12 digits hold no decimals; nothing is cut
        // below the tenths.
        return TenthsOfHundredths(hundredths);
    }
    Int128 scale = 1;
    for (int i = 0; i < keptDecimals; ++i) {
        scale *= 10;
    }
    const Int128 cut = (significand * scale) >> shift; // value * 10^keptDecimals, truncated
    return static_cast<std::int64_t>(RoundQuotient(cut, scale / 10, Halfway::AwayFromZero));
}

std::string SizeText(std::int64_t n, Halfway halfway, bool hundredthsAsReal) {
    if (n >= 1073741824) {
        const std::int64_t hundredths = RoundQuotient(n, 10737418, halfway);
        const std::int64_t tenths = hundredthsAsReal ? TenthsOfHundredthsAsReal(hundredths)
                                                     : TenthsOfHundredths(hundredths);
        return TenthsText(tenths) + " Gb";
    }
    if (n > 10485760) {
        return std::to_string(RoundQuotient(n, 1048576, halfway)) + " Mb";
    }
    if (n >= 1048576) {
        return TenthsText(RoundQuotient(n, 104857, halfway)) + " Mb";
    }
    if (n > 10240) {
        return std::to_string(RoundQuotient(n, 1024, halfway)) + " Kb";
    }
    return TenthsText(RoundQuotient(Int128(n) * 5, 512, halfway)) + " Kb";
}

} // namespace

std::string StatusSizeText(std::int64_t bytes) {
    return SizeText(bytes, Halfway::AwayFromZero, true);
}

std::string OutlineSizeText(std::int64_t bytes) {
    return SizeText(bytes, Halfway::ToEven, false);
}

namespace {

std::string SignedText(std::int64_t change, std::string (*text)(std::int64_t)) {
    if (change == 0) {
        return "0";
    }
    // A difference of two sizes is never the lowest value, whose magnitude has no int64.
    return change > 0 ? "+" + text(change) : "\u2212" + text(-change);
}

} // namespace

std::string SignedStatusSizeText(std::int64_t change) {
    return SignedText(change, StatusSizeText);
}

std::string SignedOutlineSizeText(std::int64_t change) {
    return SignedText(change, OutlineSizeText);
}

std::string FirstCharacters(const std::string& text, std::size_t count) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool continuation = (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
        if (!continuation && characters++ == count) {
            return text.substr(0, i);
        }
    }
    return text;
}

std::string NodeLabelText(const std::string& name, std::int64_t bytes) {
    return FirstCharacters(name, 79) + "\t" + OutlineSizeText(bytes);
}
