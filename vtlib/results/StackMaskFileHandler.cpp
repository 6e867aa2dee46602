/*
 * Converts mask.bin to and from a StackMaskNode tree. read takes the whole file into memory and
 * checks its type and version. It then walks the records, building one StackMaskWorkbench per
 * record under a new root and filling the root's current map from each record's current flag. save
 * checks the tree and any existing file, builds the complete byte image in memory and passes it to
 * an AtomicFileWriter in one write. On read a workbench's id is its record position; save marks a
 * record current by comparing the workbench's stored id with the root's map.
 */
#include "vtlib/results/StackMaskFileHandler.h"

#include "vtlib/base/AtomicFileWriter.h"
#include "vtlib/base/VtException.h"
#include "vtlib/base/VtUtils.h"
#include "vtlib/results/StackMaskWorkbench.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

namespace {

const char* const LOCATION = "sharedtools/StackMaskFileHandler";

// Builds the value from four bytes, lowest first, whatever the host's byte order.
uint32_t readLE32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Version 0 is accepted as well; read parses both versions with the same record layout.
bool versionSupported(uint8_t version) {
    return version == 0 || version == StackMaskFileHandler::FILE_VERSION;
}

} // namespace

std::shared_ptr<StackMaskNode> StackMaskFileHandler::read(std::string path, uint64_t stackCount) {
    fixPathBasedOnOS(path);
    std::ifstream in(path, std::ios::in | std::ios::binary);
    if (!in.is_open())
        throw VtException("Failed to open stacked TS mask file " + path, VT_LOCATION(LOCATION),
                          VT_INVALID_DATA);
    auto tooLarge = [&path]() {
        return VtException("Mask file " + path + " holds more stack flags than a recording can have.",
                           VT_LOCATION(LOCATION), VT_INVALID_DATA_FILE);
    };
    // Holding the whole file bounds every count below by its size; the size itself is
    // bounded first, by the most records and flags a mask can describe.
    in.seekg(0, std::ios::end);
    const std::streamoff fileSize = in.tellg();
    in.seekg(0, std::ios::beg);
    // The bound is 6 + 65535 x 287 + 2^20 = 19,857,127 bytes. A larger file is refused before
    // anything is allocated, and a failed tellg (-1) is refused too.
    if (fileSize < 0 || uint64_t(fileSize) > HEADER_BYTES + uint64_t(MAX_WORKBENCHES) * RECORD_BYTES + MAX_STACK_FLAGS)
        throw tooLarge();
    std::vector<unsigned char> bytes(static_cast<size_t>(fileSize));
    in.read(reinterpret_cast<char*>(bytes.data()), fileSize);
    // A short read shrinks the buffer to the bytes that actually arrived, so every later bound
    // uses real data.
    bytes.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    in.close();
    const size_t size = bytes.size();
    uint64_t flags = 0;
    // Reads past the end yield 0. A file shorter than 2 bytes therefore fails the type check, and
    // one without its count bytes gives count 0 and an empty root.
    auto byteAt = [&](size_t i) -> unsigned { return i < size ? bytes[i] : 0u; };

    if (byteAt(0) != FILE_TYPE)
        throw VtException("File: " + path + " is not a stacked TS mask file.", VT_LOCATION(LOCATION),
                          VT_INVALID_DATA_FILE);
    if (!versionSupported(uint8_t(byteAt(1))))
        throw VtException("Mask File: " + path + " is not supported by this version of Orvanta.",
                          VT_LOCATION(LOCATION), VT_INVALID_DATA_FILE);
    // The count is 16-bit little-endian; for example, bytes 0x2C 0x01 give 300.
    const unsigned count = byteAt(2) | byteAt(3) << 8;

    auto root = std::make_shared<StackMaskNode>(StackMaskNode::Root);
    // When the header is cut short, pos starts at the end and the loop makes no rounds.
    size_t pos = std::min<size_t>(HEADER_BYTES, size);
    int32_t handled = 0;
    // The loop stops at the count or at the end of the data, whichever comes first, so a count
    // larger than the records present is tolerated.
    for (unsigned k = 0; k < count && pos < size; ++k) {
        // A record cut off by the end of the file is zero-padded. Its missing fields then read as
        // empty text, status 0, no flags and not current.
        unsigned char block[RECORD_BYTES] = {};
        const size_t got = std::min<size_t>(RECORD_BYTES, size - pos);
        std::memcpy(block, bytes.data() + pos, got);
        pos += got;

        const std::string name = fixedFieldText(block, NAME_BYTES);
        // Fixed offsets are name 0-255, status 256, flag count 257-260, current 261 and key
        // 262-286, 287 bytes in all.
        const uint8_t status = block[256];
        const uint32_t flagCount = readLE32(block + 257);
        const bool current = block[261] != 0;
        const std::string key = fixedFieldText(block + 262, KEY_BYTES);

        // Two records that are both current for one key make the file corrupt, because the root
        // can name only one id per key.
        if (current) {
            if (root->currentMap.count(key))
                throw VtException("File: " + path + " is corrupted.", VT_LOCATION(LOCATION),
                                  VT_INVALID_DATA_FILE);
            root->currentMap[key] = int32_t(k);
        }
        // The workbench's id is its record position k, not a value stored in the file.
        auto workbench = std::make_shared<StackMaskWorkbench>(int32_t(k), name, status, key, root);
        // Only the flags the file still holds; a count past its end is not trusted.
        const size_t available = std::min<size_t>(flagCount, size - pos);
        // flags sums the bytes taken over all records, so MAX_STACK_FLAGS limits the whole file,
        // not a single record.
        flags += available;
        // A stackCount of 0 turns off the per-workbench check. For example, with stackCount 500, a
        // record giving 600 flags throws.
        if ((stackCount != 0 && available > stackCount) || flags > MAX_STACK_FLAGS)
            throw tooLarge();
        workbench->flags.assign(bytes.begin() + std::ptrdiff_t(pos), bytes.begin() + std::ptrdiff_t(pos + available));
        pos += available;
        root->children.push_back(std::move(workbench));
        ++handled;
    }
    // counter becomes the number of records read, so the next new workbench's id follows the last
    // id read.
    root->counter = handled;
    return root;
}

void StackMaskFileHandler::save(std::string path, std::shared_ptr<StackMaskNode> root) {
    fixPathBasedOnOS(path);
    if (!root)
        throw VtException("No stack mask to save in " + path, VT_LOCATION(LOCATION), VT_INVALID_ARGUMENT);
    // The count field is 16 bits: more workbenches would be cut off silently.
    if (root->children.size() > MAX_WORKBENCHES)
        throw VtException("Cannot save " + std::to_string(root->children.size()) +
                              " workbenches in the mask file " + path + ": at most " +
                              std::to_string(MAX_WORKBENCHES) + " fit.",
                          VT_LOCATION(LOCATION), VT_INVALID_ARGUMENT);
    {
        // Only the existing file's version byte is checked; 3 or more means a newer format. A file
        // that cannot be opened, or is too short to hold that byte, does not stop the save.
        std::ifstream existing(path, std::ios::in | std::ios::binary);
        if (existing.is_open()) {
            char head[4] = {};
            existing.read(head, sizeof head);
            if (existing.gcount() >= 2 && uint8_t(head[1]) >= 3)
                throw VtException("Target file: " + path + " is too new and cannot be overwritten.",
                                  VT_LOCATION(LOCATION), VT_INVALID_DATA_FILE);
        }
    }

    const size_t count = root->children.size();
    // The header is type, version, the count's low byte then its high byte, and two reserved
    // zeros; the check above keeps the count within 16 bits.
    std::vector<unsigned char> out = {FILE_TYPE, FILE_VERSION, uint8_t(count & 0xFF), uint8_t(count >> 8), 0,
                                      0};
    for (size_t k = 0; k < count; ++k) {
        const auto& child = root->children[k];
        unsigned char block[RECORD_BYTES] = {};
        // A child that is not a workbench still gets an all-zero record with 0 flags, so the
        // number of records matches the count in the header.
        const auto* workbench = dynamic_cast<const StackMaskWorkbench*>(child.get());
        const uint32_t stackCount = workbench ? uint32_t(workbench->flags.size()) : 0;
        if (workbench) {
            std::memcpy(block, workbench->name.data(), std::min<size_t>(workbench->name.size(), NAME_BYTES));
            block[256] = workbench->status;
            std::memcpy(block + 262, workbench->key.data(),
                        std::min<size_t>(workbench->key.size(), KEY_BYTES));
            // A key nobody has chosen for yet is current on workbench 0.
            const auto entry = root->currentMap.emplace(workbench->key, 0).first;
            // A record is current only when the root's entry names this workbench's id. For
            // example, with {"M1" -> 3}, workbench 3 of key M1 is written current and workbench 0
            // of M1 is not.
            block[261] = entry->second == workbench->id ? 1 : 0;
        }
        // The stack count is written little-endian at 257-260, and is 0 for a child that is not a
        // workbench.
        for (int b = 0; b < 4; ++b)
            block[257 + b] = uint8_t(stackCount >> (8 * b));
        out.insert(out.end(), block, block + RECORD_BYTES);
        // The flag bytes follow their record directly, as read expects.
        if (workbench)
            out.insert(out.end(), workbench->flags.begin(), workbench->flags.end());
    }

    std::unique_ptr<AtomicFileWriter> file;
    try {
        // A failure to create the writer is reported as a plain failure to open path.
        file = std::make_unique<AtomicFileWriter>("stack mask", path);
    } catch (const VtException&) {
        throw VtException("Failed to open the mask file " + path, VT_LOCATION(LOCATION), VT_INVALID_DATA);
    }
    file->write(reinterpret_cast<const char*>(out.data()), out.size());
    file->commit();
}
