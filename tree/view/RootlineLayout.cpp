#include "tree/view/RootlineLayout.h"

#include "tree/SizeText.h"

#include <cmath>
#include <limits>

std::int64_t RoundHalfEven(long double value) {
    // The default rounding mode of the floating-point unit is to nearest, halves to even.
    const long double rounded = std::nearbyintl(value);
    constexpr long double high = static_cast<long double>(std::numeric_limits<std::int64_t>::max());
    if (!(rounded < high)) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (!(rounded > -high)) {
        return -std::numeric_limits<std::int64_t>::max();
    }
    return static_cast<std::int64_t>(rounded);
}

std::int16_t ClampPixels(std::int64_t value) {
    if (value > std::numeric_limits<std::int16_t>::max()) {
        return std::numeric_limits<std::int16_t>::max();
    }
    if (value < std::numeric_limits<std::int16_t>::min()) {
        return std::numeric_limits<std::int16_t>::min();
    }
    return static_cast<std::int16_t>(value);
}

std::int16_t BarLength(std::int64_t size, std::int64_t barScale, int areaWidth, int stretch) {
    const long double share = static_cast<long double>(size) / static_cast<long double>(barScale);
    const std::int16_t unstretched = ClampPixels(RoundHalfEven(share * areaWidth));
    return ClampPixels(RoundHalfEven(static_cast<long double>(unstretched) * stretch / 100));
}

std::int16_t BarStretchFor(std::int64_t largest, std::int64_t barScale, int areaWidth) {
    const long double share =
        static_cast<long double>(largest) / static_cast<long double>(barScale);
    const std::int16_t longest = ClampPixels(RoundHalfEven(share * areaWidth));
    const std::int16_t limit = ClampPixels(RoundHalfEven(areaWidth * 0.55L));
    if (longest > limit || longest <= 0) {
        return 100;
    }
    return ClampPixels(RoundHalfEven(static_cast<long double>(limit) * 100 / longest));
}

TLabelParts SplitLabel(const std::string& label) {
    const std::size_t tab = label.rfind('\t');
    if (tab == std::string::npos) {
        return {FirstCharacters(label, 79), {}, false};
    }
    return {FirstCharacters(label.substr(0, tab), 79), FirstCharacters(label.substr(tab + 1), 79),
            true};
}

std::string DisplayName(const std::string& name) {
    std::string shown;
    shown.reserve(name.size());
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            shown += "\xEF\xBF\xBD";
        } else {
            shown += c;
        }
    }
    return shown;
}

int NextTabStop(int x, int tabStop) {
    if (tabStop <= 0) {
        return x;
    }
    return (x / tabStop + 1) * tabStop;
}
