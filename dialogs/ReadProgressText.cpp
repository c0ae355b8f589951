#include "dialogs/ReadProgressText.h"

#include "tree/SizeText.h"

std::string ReadProgressText(const TReadProgress& progress) {
    const auto plural = [](std::int64_t count, const char* one, const char* many) {
        return std::to_string(count) + " " + (count == 1 ? one : many);
    };
    return plural(progress.Directories, "dir", "dirs") + ", " +
           plural(progress.Files, "file", "files") + ", " + StatusSizeText(progress.Bytes);
}

bool TProgressPace::Due(TClock::time_point now) {
    if (everShown_ && now - shown_ < interval_) {
        return false;
    }
    everShown_ = true;
    shown_ = now;
    return true;
}
