#pragma once

#include "vtlib/base/VtExceptionType.h"

#include <exception>
#include <string>

// The one exception the whole system throws: a message for the user, where it was
// thrown ("fdlib/Estimator:65") and its kind.
class VtException : public std::exception {
public:
    VtException(const char* message, const char* location, VtExceptionType type);
    VtException(const std::string& message, const std::string& location, VtExceptionType type);

    const char* what() const noexcept override { return message.c_str(); }

    std::string message;
    std::string location;
    VtExceptionType type;
};

// Location text of a throw: the given source path, a colon and the line.
#define VT_LOCATION(path) (std::string(path) + ":" + std::to_string(__LINE__))
