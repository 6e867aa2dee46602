/*
 * Builds the exception from C strings or std::string; a null C string is stored as an empty text.
 */
#include "vtlib/base/VtException.h"

VtException::VtException(const char* message_, const char* location_, VtExceptionType type_)
    : message(message_ ? message_ : ""), location(location_ ? location_ : ""), type(type_) {}

VtException::VtException(const std::string& message_, const std::string& location_, VtExceptionType type_)
    : message(message_), location(location_), type(type_) {}
