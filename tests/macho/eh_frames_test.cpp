// The copy of an exception-frame list: a small hand-made list (two CIEs, two FDEs, every kind of
// pointer the bundles use) followed by bytes that are no end marker. The copy must end the list
// and keep every pc-relative pointer reaching its target, and the process's unwinder, given the
// copy, must find each function's FDE. Malformed lists are refused with their reason.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "eh_frames.h"

extern "C" void __register_frame(void* begin);
extern "C" void __deregister_frame(void* begin);
extern "C" const void* _Unwind_Find_FDE(const void* pc, void* bases);

namespace fenmoor::macho {
namespace {

// One memory block, so that the 4-byte pointers reach across it: stand-ins for the code, the
// personality slot and the LSDA, then the list, then room for its copy.
alignas(16) uint8_t arena[0x2000];
uint8_t* const code = arena;
uint8_t* const personalitySlot = arena + 0x100;
uint8_t* const lsda = arena + 0x110;
uint8_t* const section = arena + 0x200;
uint8_t* const copy = arena + 0x1000;

// Field offsets in the list, for the checks.
struct Layout {
    size_t size, personality, fde1, fde1Start, fde1Lsda, fde2, fde2Start, fde2CiePointer;
};

// Writes the list at `section`: pointers are relative to their own place in `section`.
Layout writeList()
{
    std::vector<uint8_t> b;
    auto put = [&](uint64_t v, size_t n) {
        for (size_t k = 0; k < n; ++k) b.push_back(uint8_t(v >> (8 * k)));
    };
    auto pcRelative = [&](const uint8_t* target, size_t n) {
        put(uint64_t(target - (section + b.size())), n);
    };
    auto endEntry = [&](size_t start) {  // pad with DW_CFA_nop to 8 bytes, then the length
        while (b.size() % 8 != 4) b.push_back(0);
        const uint32_t length = uint32_t(b.size() - start - 4);
        std::memcpy(&b[start], &length, 4);
    };
    Layout l{};
    // CIE "zPLR": personality indirect pc-relative 4 bytes (0x9b), LSDA and FDE start
    // pc-relative 8 bytes (0x10).
    put(0, 4), put(0, 4), put(1, 1);
    for (char c : std::string("zPLR")) b.push_back(uint8_t(c));
    put(0, 1), put(1, 1), put(0x78, 1), put(16, 1), put(7, 1), put(0x9b, 1);
    l.personality = b.size();
    pcRelative(personalitySlot, 4);
    put(0x10, 1), put(0x10, 1);
    endEntry(0);
    l.fde1 = b.size();
    put(0, 4), put(l.fde1 + 4, 4);
    l.fde1Start = b.size();
    pcRelative(code + 0x10, 8);
    put(0x30, 8), put(8, 1);
    l.fde1Lsda = b.size();
    pcRelative(lsda, 8);
    endEntry(l.fde1);
    // CIE "zR": FDE start pc-relative 4 bytes (0x1b).
    const size_t cie2 = b.size();
    put(0, 4), put(0, 4), put(1, 1), put('z', 1), put('R', 1), put(0, 1);
    put(1, 1), put(0x78, 1), put(16, 1), put(1, 1), put(0x1b, 1);
    endEntry(cie2);
    l.fde2 = b.size();
    put(0, 4);
    l.fde2CiePointer = b.size();
    put(l.fde2 + 4 - cie2, 4);
    l.fde2Start = b.size();
    pcRelative(code + 0x80, 4);
    put(0x20, 4), put(0, 1);
    endEntry(l.fde2);
    l.size = b.size();
    std::memcpy(section, b.data(), b.size());
    std::memset(section + b.size(), 0xFF, 16);  // what follows is no end marker
    return l;
}

// Where the pc-relative pointer of `bytes` at `field` in the copy points.
const uint8_t* copiedTarget(size_t field, size_t bytes)
{
    int64_t value = 0;
    if (bytes == 4) {
        int32_t v;
        std::memcpy(&v, copy + field, 4);
        value = v;
    } else {
        std::memcpy(&value, copy + field, 8);
    }
    return copy + field + value;
}

TEST(FrameCopy, EndsTheListAndKeepsEveryPointersTarget)
{
    const Layout l = writeList();
    std::memset(copy, 0xEE, l.size + 8);
    std::string error;
    ASSERT_TRUE(copyFrames(section, l.size, copy, error)) << error;
    uint32_t end;
    std::memcpy(&end, copy + l.size, 4);
    EXPECT_EQ(end, 0u);
    EXPECT_EQ(copiedTarget(l.personality, 4), personalitySlot);
    EXPECT_EQ(copiedTarget(l.fde1Start, 8), code + 0x10);
    EXPECT_EQ(copiedTarget(l.fde1Lsda, 8), lsda);
    EXPECT_EQ(copiedTarget(l.fde2Start, 4), code + 0x80);

    // The unwinder reads the copy: each function's first and last byte lead to its FDE, the
    // byte after it to none.
    __register_frame(copy);
    const struct {
        size_t pc;
        size_t fde;  // 0: none
        size_t start;
    } cases[] = {
        {0x10, l.fde1, 0x10}, {0x3f, l.fde1, 0x10}, {0x40, 0, 0},
        {0x80, l.fde2, 0x80}, {0x9f, l.fde2, 0x80}, {0xa0, 0, 0},
    };
    for (const auto& c : cases) {
        void* bases[3] = {};  // text, data, function
        const void* fde = _Unwind_Find_FDE(code + c.pc, bases);
        EXPECT_EQ(fde, c.fde ? copy + c.fde : nullptr) << "pc " << c.pc;
        if (c.fde) {
            EXPECT_EQ(bases[2], code + c.start) << "pc " << c.pc;
        }
    }
    __deregister_frame(copy);
}

TEST(FrameCopy, RefusesMalformedListsWithTheirReason)
{
    const Layout base = writeList();
    const struct {
        size_t offset;  // into the list; 0 with `value` = the first length word
        uint32_t value;
        size_t bytes;
        const char* reason;
    } cases[] = {
        {0, 0xFFFFFFFF, 4, "64-bit frame entries"},
        {base.fde2, 0x1000, 4, "runs past the section"},
        {base.fde2CiePointer, 4, 4, "names no CIE"},
        {12, 'X', 1, "CIE augmentation \"zPLX\""},                     // 'R' of "zPLR"
        {base.personality + 5, 0x30, 1, "encoding 48 not supported"},  // FDE start data-relative
    };
    for (const auto& c : cases) {
        writeList();
        std::memcpy(section + c.offset, &c.value, c.bytes);
        std::string error;
        EXPECT_FALSE(copyFrames(section, base.size, copy, error)) << c.reason;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace fenmoor::macho
