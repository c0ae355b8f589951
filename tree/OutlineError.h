#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// Failures of the directory tree, each with a number from the program's
// table of texts.
class EOutlineError : public std::runtime_error {
public:
    enum Number : std::int32_t {
        IndexNotFound = 61540,
        ParentMustBeExpanded = 61541,
        InvalidCurrentItem = 61542,
        InvalidIndex = 61545,
        InvalidSelection = 61547,
        FileLoadError = 61548,
        LineTooLong = 61549,
        MaximumDepthExceeded = 61550,
    };

    explicit EOutlineError(Number number);

    Number ErrorNumber() const { return number_; }

    // The text of a number in the table.
    static std::string TextOf(Number number);

private:
    Number number_;
};

// A position outside a node's list of children.
class EListError : public std::out_of_range {
public:
    EListError() : std::out_of_range("List index out of bounds") {}
};

// Raised by the lookup by index when no node has the index. It carries no
// message: every caller turns it into the EOutlineError its own case names.
struct OutlineError {};
