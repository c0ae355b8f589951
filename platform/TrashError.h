#pragma once

#include <stdexcept>
#include <string>

// A folder or file the trash did not take, with the reason; it is where it
// was and no entry of it is left in the trash.
class ETrashError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
