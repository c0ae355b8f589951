/*
 * Feeds a file to TScanLineReader in blocks of 65536 bytes, and rewords each ESavedReadError or
 * EInOutError on the way so that it names the file. Directories reach the sink while later blocks
 * are still unread, so a sink may hold part of a tree when an error leaves here.
 */
#include "formats/SavedReadFile.h"

#include "platform/EInOutError.h"
#include "platform/TextFile.h"

#include <array>

namespace {

std::string LastName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file's failure, in words that name it.
EInOutError Unreadable(const std::string& fileName, const char* step, const EInOutError& error) {
    return EInOutError(error.ErrorCode,
                       "The saved read " + fileName + " cannot be " + step + ": " + error.what());
}

} // namespace

void ReadSavedReadFile(const std::string& fileName, TSavedDirectorySink& sink) {
    TTextFile file(fileName);
    file.OpenForReading();
    try {
        file.CheckIOResult();
    } catch (const EInOutError& error) {
        throw Unreadable(fileName, "opened", error);
    }
    TScanLineReader reader(sink);
    std::array<char, 1 << 16> block{};
    try {
        for (std::size_t count; (count = file.ReadBlock(block)) > 0;) {
            reader.Take(std::string_view(block.data(), count));
        }
        // The loop ends on a count of 0, so the result is checked before Finish, which would
        // otherwise report a failed read as an empty or cut file.
        file.CheckIOResult();
        reader.Finish();
    } catch (const ESavedReadError& error) {
        throw ESavedReadError(LastName(fileName), error);
    } catch (const EInOutError& error) {
        throw Unreadable(fileName, "read", error);
    }
}

std::string ReadSavedReadFileInto(const std::string& fileName, TOutlineTree& tree) {
    TSavedTreeBuilder builder(tree);
    ReadSavedReadFile(fileName, builder);
    builder.Finish();
    return builder.TopPath();
}
