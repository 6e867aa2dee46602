/*
 * Reads each text field up to its first NUL or, when there is none, over its full width.
 */
#include "vtlib/calibration/CalAxisOrChannel.h"

#include <cstring>

std::string CalAxisOrChannel::getTag() const {
    return std::string(tag, strnlen(tag, sizeof(tag)));
}

std::string CalAxisOrChannel::getBoardModel() const {
    return std::string(boardModel, strnlen(boardModel, sizeof(boardModel)));
}
