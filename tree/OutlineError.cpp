/*
 * Gives the directory tree's numbered failures their message texts, which the constructor passes
 * to std::runtime_error.
 */
#include "tree/OutlineError.h"

EOutlineError::EOutlineError(Number number) : std::runtime_error(TextOf(number)), number_(number) {}

std::string EOutlineError::TextOf(Number number) {
    switch (number) {
    case IndexNotFound:
        return "Outline index not found";
    case ParentMustBeExpanded:
        return "Parent must be expanded";
    case InvalidCurrentItem:
        return "Invalid value for current item";
    case InvalidIndex:
        return "Invalid outline index";
    case InvalidSelection:
        return "Invalid selection";
    case FileLoadError:
        return "File load error";
    case LineTooLong:
        return "Line too long";
    case MaximumDepthExceeded:
        return "Maximum outline depth exceeded";
    }
    // A number without a text of its own still gets a message: 61543 gives "Outline error 61543".
    return "Outline error " + std::to_string(static_cast<std::int32_t>(number));
}
