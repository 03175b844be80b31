// The walk follows the published layout of .eh_frame (CIE: length, zero id, version,
// augmentation string, alignments, return register, augmentation data; FDE: length, distance
// back to its CIE, start, range, augmentation data) and the DW_EH_PE pointer encodings.
#include "eh_frames.h"

#include <cstring>
#include <map>

namespace fenmoor::macho {
namespace {

constexpr uint8_t encodingOmit = 0xFF;
constexpr uint8_t applicationMask = 0x70;
constexpr uint8_t applicationAbsolute = 0x00, applicationPcRelative = 0x10;
constexpr uint8_t formatMask = 0x0F;
constexpr uint8_t formatPointer = 0x00, formatSigned4 = 0x0B, formatUnsigned8 = 0x04,
                  formatSigned8 = 0x0C;

struct CieInfo {
    uint8_t fdeEncoding = applicationAbsolute | formatPointer;
    uint8_t lsdaEncoding = encodingOmit;
    bool augmentationData = false;  // 'z': FDEs carry an augmentation length
};

// Edits the copy; reads are bounded by the entry being walked.
struct Copy {
    uint8_t* to;
    int64_t distance;  // original address minus copy address
    std::string& error;

    bool fail(const std::string& reason)
    {
        if (error.empty()) error = reason;
        return false;
    }
    bool byte(size_t& at, size_t end, uint8_t& value)
    {
        if (at >= end) return fail("frame entry ends early");
        value = to[at++];
        return true;
    }
    bool skipLeb(size_t& at, size_t end)  // a ULEB128 or SLEB128, value not needed
    {
        for (uint8_t b = 0x80; b & 0x80;)
            if (!byte(at, end, b)) return false;
        return true;
    }
    bool uleb(size_t& at, size_t end, uint64_t& value)
    {
        value = 0;
        uint8_t b = 0x80;
        for (unsigned shift = 0; b & 0x80; shift += 7) {
            if (shift > 63 || !byte(at, end, b)) return fail("bad ULEB128 in a frame entry");
            value |= uint64_t(b & 0x7F) << shift;
        }
        return true;
    }

    // The pointer at `at` in `encoding`: a pc-relative one moved by `distance`; `at` past it.
    // An indirect one (0x80) points at a slot holding the address: it moves alike.
    bool pointer(size_t& at, size_t end, uint8_t encoding)
    {
        if (encoding == encodingOmit) return true;
        const uint8_t application = encoding & applicationMask;
        const uint8_t format = encoding & formatMask;
        const size_t bytes =
            format == formatSigned4                                                           ? 4
            : format == formatPointer || format == formatUnsigned8 || format == formatSigned8 ? 8
                                                                                              : 0;
        if (bytes == 0 ||
            (application != applicationAbsolute && application != applicationPcRelative))
            return fail("frame pointer encoding " + std::to_string(encoding) + " not supported");
        if (end - at < bytes) return fail("frame entry ends early");
        if (application == applicationPcRelative) {
            if (bytes == 8) {
                uint64_t value;
                std::memcpy(&value, to + at, 8);
                value += uint64_t(distance);
                std::memcpy(to + at, &value, 8);
            } else {
                int32_t value;
                std::memcpy(&value, to + at, 4);
                const int64_t moved = int64_t(value) + distance;
                if (moved != int32_t(moved)) return fail("a 4-byte frame pointer is out of reach");
                value = int32_t(moved);
                std::memcpy(to + at, &value, 4);
            }
        }
        at += bytes;
        return true;
    }

    bool cie(size_t at, size_t end, CieInfo& info)
    {
        uint8_t version = 0;
        if (!byte(at, end, version)) return false;
        if (version != 1 && version != 3) return fail("CIE version " + std::to_string(version));
        std::string augmentation;
        for (uint8_t c = 1; c;) {
            if (!byte(at, end, c)) return false;
            if (c) augmentation += char(c);
        }
        if (!skipLeb(at, end) || !skipLeb(at, end)) return false;  // code and data alignment
        if (version == 1 ? !byte(at, end, version) : !skipLeb(at, end)) return false;  // return reg
        if (augmentation.empty()) return true;
        if (augmentation[0] != 'z') return fail("CIE augmentation \"" + augmentation + "\"");
        info.augmentationData = true;
        uint64_t length = 0;
        if (!uleb(at, end, length)) return false;
        for (char c : augmentation.substr(1)) {
            uint8_t encoding = 0;
            if (c == 'S') continue;  // a signal frame: no data
            if (c != 'P' && c != 'L' && c != 'R')
                return fail("CIE augmentation \"" + augmentation + "\"");
            if (!byte(at, end, encoding)) return false;
            if (c == 'P' && !pointer(at, end, encoding)) return false;
            if (c == 'L') info.lsdaEncoding = encoding;
            if (c == 'R') info.fdeEncoding = encoding;
        }
        return true;
    }

    bool fde(size_t at, size_t end, const CieInfo& info)
    {
        if (!pointer(at, end, info.fdeEncoding)) return false;                        // start
        if (!pointer(at, end, uint8_t(info.fdeEncoding & formatMask))) return false;  // range
        if (!info.augmentationData) return true;
        uint64_t length = 0;
        if (!uleb(at, end, length)) return false;
        return length == 0 || pointer(at, end, info.lsdaEncoding);
    }
};

}  // namespace

bool copyFrames(const uint8_t* from, size_t size, uint8_t* to, std::string& error)
{
    std::memcpy(to, from, size);
    std::memset(to + size, 0, 4);
    Copy copy{to, int64_t(reinterpret_cast<uintptr_t>(from) - reinterpret_cast<uintptr_t>(to)),
              error};
    std::map<size_t, CieInfo> cies;  // by their offset in the section
    for (size_t at = 0; at < size;) {
        if (size - at < 4) return copy.fail("frame list ends inside a length word");
        uint32_t length;
        std::memcpy(&length, to + at, 4);
        if (length == 0) break;  // an end marker inside the section: the unwinder stops there too
        if (length == 0xFFFFFFFF) return copy.fail("64-bit frame entries are not supported");
        if (length < 4 || length > size - at - 4)
            return copy.fail("frame entry at " + std::to_string(at) + " runs past the section");
        const size_t end = at + 4 + length;
        uint32_t id;
        std::memcpy(&id, to + at + 4, 4);
        if (id == 0) {
            if (!copy.cie(at + 8, end, cies[at])) return false;
        } else {
            const auto cie = cies.find(at + 4 - id);  // id: the distance back to the CIE
            if (id > at + 4 || cie == cies.end())
                return copy.fail("FDE at " + std::to_string(at) + " names no CIE before it");
            if (!copy.fde(at + 8, end, cie->second)) return false;
        }
        at = end;
    }
    return true;
}

}  // namespace fenmoor::macho
