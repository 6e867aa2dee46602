#pragma once

#include "vtlib/results/StackMaskNode.h"

#include <memory>
#include <string>

// Reads and writes "mask.bin", the accepted/rejected stacks of every workbench of one
// channel of a stacked recording. Little-endian, unpadded:
//   header (6 bytes): type 20, version, workbench count N (16 bit), 2 reserved bytes;
//   N records: name (256), status (1), stack count S (32 bit), current flag (1), key (25),
//   then S flag bytes.
// Workbench ids are positions in the file. Failures throw VtException.
class StackMaskFileHandler {
public:
    static constexpr uint8_t FILE_TYPE = 20;
    static constexpr uint8_t FILE_VERSION = 2;
    static constexpr unsigned HEADER_BYTES = 6;
    static constexpr unsigned NAME_BYTES = 256;
    static constexpr unsigned KEY_BYTES = 25;
    static constexpr unsigned RECORD_BYTES = 287;
    static constexpr unsigned MAX_WORKBENCHES = 65535;
    // Stack flags of all workbenches together that a mask file may hold: far more than the
    // stacks of any recording's channel times its workbenches, and small enough to load.
    static constexpr uint64_t MAX_STACK_FLAGS = uint64_t(1) << 20;

    // The root of a new tree built from the file. A file that ends early gives the
    // workbenches and stack flags it still holds. A file holding more flags than
    // MAX_STACK_FLAGS, or a workbench with more flags than stackCount (the stacked file's
    // count, when given), is damaged: VtException (invalid data file).
    static std::shared_ptr<StackMaskNode> read(std::string path, uint64_t stackCount = 0);
    // Writes the tree below root as the file, replacing it only once fully written.
    // Refuses a file of a newer format and a tree of more than 65535 workbenches. Adds
    // the entry key -> 0 to the root's current map for every workbench key without one.
    static void save(std::string path, std::shared_ptr<StackMaskNode> root);
};
