// The Mach-O loader: file layout, segment mapping, dyld opcode streams, export trie. Field
// layouts and opcode values are those of the published format (<mach-o/loader.h>,
// <mach-o/fat.h>); they are written out here, as this machine has no such headers.
#include "macho_image.h"

#include "eh_frames.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

// The process's unwinder (libgcc): registers a list of CIEs and FDEs that ends with a zero
// length word (a copy of __eh_frame, see eh_frames.h).
extern "C" void __register_frame(void* begin);
// Takes the address that was given to __register_frame, so the image has to remember where its
// copy of the list begins.
extern "C" void __deregister_frame(void* begin);

namespace fenmoor::macho {
namespace {

constexpr uint32_t fatMagic = 0xCAFEBABE;  // big-endian on disk
constexpr uint32_t machMagic64 = 0xFEEDFACF;
constexpr uint32_t cpuX86_64 = 0x01000007;
constexpr uint32_t cpuArm64 = 0x0100000C;
constexpr uint32_t fileTypeBundle = 8;

// Part of the command number itself: LC_DYLD_INFO_ONLY reads as 0x80000022 and LC_DYLD_INFO as
// 0x22. Comparisons use the whole word, so both forms need their own constant.
constexpr uint32_t lcReqDyld = 0x80000000;
constexpr uint32_t lcSegment64 = 0x19;
constexpr uint32_t lcLoadDylib = 0x0C;
constexpr uint32_t lcLoadWeakDylib = 0x18 | lcReqDyld;
constexpr uint32_t lcReexportDylib = 0x1F | lcReqDyld;
constexpr uint32_t lcLazyLoadDylib = 0x20;
constexpr uint32_t lcLoadUpwardDylib = 0x23 | lcReqDyld;
constexpr uint32_t lcDyldInfo = 0x22;
constexpr uint32_t lcDyldInfoOnly = 0x22 | lcReqDyld;
constexpr uint32_t lcDyldExportsTrie = 0x33 | lcReqDyld;
constexpr uint32_t lcDyldChainedFixups = 0x34 | lcReqDyld;

constexpr uint32_t protRead = 1, protWrite = 2, protExecute = 4;
constexpr uint32_t segReadOnly = 0x10;  // SG_READ_ONLY: read-only once fixed up

constexpr uint32_t sectionTypeMask = 0xFF;
constexpr uint32_t sectionModInitPointers = 0x09;
constexpr uint32_t sectionThreadLocalRegular = 0x11;
constexpr uint32_t sectionInitOffsets = 0x16;

// One LC_SEGMENT_64. Addresses are those written in the file, before the slide, and fileoff counts
// from the start of the thin slice, not of a universal file.
struct Segment {
    std::string name;
    uint64_t vmaddr, vmsize, fileoff, filesize;
    uint32_t initprot, flags;
};

struct Section {
    std::string segment, name;
    uint64_t addr, size;
    uint32_t flags;
};

// Offset and size pairs into the slice, in the order the load command stores them. A size of 0 is
// an empty stream, which the readers finish at once.
struct DyldInfo {
    uint32_t rebaseOff = 0, rebaseSize = 0, bindOff = 0, bindSize = 0, weakOff = 0, weakSize = 0;
    uint32_t lazyOff = 0, lazySize = 0, exportOff = 0, exportSize = 0;
};

uint32_t bigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Copies instead of casting the pointer, because fields in the file need not be aligned for T.
template <typename T>
T read(const uint8_t* p)
{
    T value;
    std::memcpy(&value, p, sizeof value);  // Mach-O slices are little-endian, as this machine
    return value;
}

// A name that fills all 16 bytes has no terminating zero, so the length is capped instead of
// relying on one.
std::string fixedName(const uint8_t* p)  // a 16-byte segment or section name
{
    return std::string(reinterpret_cast<const char*>(p),
                       strnlen(reinterpret_cast<const char*>(p), 16));
}

uint32_t ownCpuType()
{
#if defined(__x86_64__)
    return cpuX86_64;
#elif defined(__aarch64__)
    return cpuArm64;
#else
    return 0;
#endif
}

// A bounded reader of the opcode streams and the trie: ULEB128, SLEB128, C strings. A read past
// the end sets `bad` and returns 0.
struct Stream {
    const uint8_t* at;
    const uint8_t* end;
    bool bad = false;

    bool done() const { return at >= end; }
    uint8_t byte()
    {
        // The comma expression sets `bad` and yields 0. Callers may go on with that 0 for a
        // moment, but have to test `bad` before they trust the decoded value.
        if (at >= end) return bad = true, 0;
        return *at++;
    }
    // Seven bits per byte, lowest first, with the high bit meaning that more follow: 0x80 0x01
    // gives 0 + (1 << 7) = 128. An eleventh byte would need a shift of 70 and is refused.
    uint64_t uleb()
    {
        uint64_t value = 0;
        for (unsigned shift = 0;; shift += 7) {
            const uint8_t b = byte();
            if (bad || shift > 63) return bad = true, 0;
            value |= uint64_t(b & 0x7F) << shift;
            if (!(b & 0x80)) return value;
        }
    }
    int64_t sleb()
    {
        int64_t value = 0;
        unsigned shift = 0;
        uint8_t b;
        do {
            b = byte();
            if (bad || shift > 63) return bad = true, 0;
            value |= int64_t(b & 0x7F) << shift;
            shift += 7;
        } while (b & 0x80);
        // Extends the sign from bit 6 of the last byte. The single byte 0x7F gives 127 with shift
        // 7, and 127 - 128 = -1. At a shift of 64 or more the value already fills the word, and
        // shifting by that much would be undefined.
        if (shift < 64 && (b & 0x40)) value |= -(int64_t(1) << shift);  // sign bit of the last byte
        return value;
    }
    std::string cString()
    {
        const uint8_t* start = at;
        while (at < end && *at) ++at;
        if (at >= end) return bad = true, std::string();
        // The length is taken before the increment, so the string excludes the zero and the reader
        // ends up just past it.
        return std::string(reinterpret_cast<const char*>(start), size_t(at++ - start));
    }
};

// Loading state: the file slice, its load commands, the mapping.
struct Loader {
    const uint8_t* file = nullptr;  // the thin slice
    size_t size = 0;
    std::vector<Segment> segments;
    std::vector<Section> sections;
    // Bind opcodes name libraries by their position in this list, so the order of the load
    // commands has to be kept.
    std::vector<std::string> dylibs;  // by ordinal - 1
    DyldInfo info;
    bool haveInfo = false;
    // Unslid bounds of the non-empty segments. They start inverted so that the first segment sets
    // both, and a `highest` still at 0 after parsing means that no segment was seen. map() later
    // rounds `highest` up to a page.
    uint64_t lowest = UINT64_MAX, highest = 0;
    uint64_t frameRoom = 0;  // mapped after `highest` for the copy of __eh_frame
    uint8_t* base = nullptr;
    std::string error;

    // Keeps the first reason, which is the most specific one, and returns false so that a check
    // can end with `return fail(...)`.
    bool fail(const std::string& reason)
    {
        if (error.empty()) error = reason;
        return false;
    }

    // Reads the 32-byte header and then walks the load commands, handing each to parseCommand.
    // Nothing is mapped yet, so a refusal here has no memory to release.
    bool parseCommands()
    {
        if (size < 32 || read<uint32_t>(file) != machMagic64)
            return fail("not a 64-bit Mach-O file");
        if (read<uint32_t>(file + 4) != ownCpuType()) return fail("the slice is for another CPU");
        if (read<uint32_t>(file + 12) != fileTypeBundle) return fail("not an MH_BUNDLE");
        const uint32_t count = read<uint32_t>(file + 16);
        const uint32_t commandBytes = read<uint32_t>(file + 20);
        // Added in 64 bits: a commandBytes near 4 GiB would wrap a 32-bit sum and pass the test.
        if (32 + uint64_t(commandBytes) > size) return fail("load commands run past the file");
        const uint8_t* at = file + 32;
        const uint8_t* end = at + commandBytes;
        for (uint32_t i = 0; i < count; ++i) {
            if (end - at < 8) return fail("load commands run past their size");
            const uint32_t cmd = read<uint32_t>(at);
            const uint32_t cmdSize = read<uint32_t>(at + 4);
            // The lower bound of 8 also keeps the walk moving, as a size of 0 would read the same
            // command again.
            if (cmdSize < 8 || cmdSize > size_t(end - at)) return fail("bad load command size");
            if (!parseCommand(cmd, at, cmdSize)) return false;
            at += cmdSize;
        }
        if (highest == 0) return fail("no segment");
        if (!haveInfo) return fail("no LC_DYLD_INFO_ONLY (this loader knows no other fixups)");
        return true;
    }

    bool parseCommand(uint32_t cmd, const uint8_t* at, uint32_t cmdSize)
    {
        switch (cmd) {
        case lcSegment64: {
            if (cmdSize < 72) return fail("short LC_SEGMENT_64");
            Segment s{fixedName(at + 8),       read<uint64_t>(at + 24), read<uint64_t>(at + 32),
                      read<uint64_t>(at + 40), read<uint64_t>(at + 48), read<uint32_t>(at + 60),
                      read<uint32_t>(at + 68)};
            const uint32_t nsects = read<uint32_t>(at + 64);
            // 72 bytes of segment header and 80 for each section: two sections need 72 + 160 = 232
            // bytes of command.
            if (72 + uint64_t(nsects) * 80 > cmdSize) return fail("sections run past " + s.name);
            // File bytes beyond vmsize would be copied over whatever follows the segment in the
            // mapping. The opposite case is normal: with filesize 0x800 and vmsize 0x1000, the
            // last 0x800 bytes stay zero from the anonymous mapping.
            if (s.fileoff + s.filesize > size || s.filesize > s.vmsize)
                return fail("segment " + s.name + " runs past the file");
            segments.push_back(s);  // fixups name segments by their index, empty ones included
            if (s.vmsize == 0) return true;
            lowest = std::min(lowest, s.vmaddr);
            highest = std::max(highest, s.vmaddr + s.vmsize);
            for (uint32_t k = 0; k < nsects; ++k) {
                const uint8_t* sect = at + 72 + k * 80;
                sections.push_back(Section{fixedName(sect + 16), fixedName(sect),
                                           read<uint64_t>(sect + 32), read<uint64_t>(sect + 40),
                                           read<uint32_t>(sect + 64)});
                const uint32_t type = sections.back().flags & sectionTypeMask;
                if (type == sectionThreadLocalRegular)
                    return fail("thread-local variables are not supported");
            }
            return true;
        }
        case lcLoadDylib:
        case lcLoadWeakDylib:
        case lcReexportDylib:
        case lcLazyLoadDylib:
        case lcLoadUpwardDylib: {
            // Every kind of library load command takes an ordinal. Skipping one silently would
            // shift the later ordinals and bind symbols against the wrong library name, so the
            // other kinds end the load.
            if (cmd != lcLoadDylib) return fail("a dependent library loaded other than plainly");
            const uint32_t nameOffset = read<uint32_t>(at + 8);
            if (nameOffset >= cmdSize) return fail("bad LC_LOAD_DYLIB name");
            dylibs.emplace_back(
                reinterpret_cast<const char*>(at + nameOffset),
                strnlen(reinterpret_cast<const char*>(at + nameOffset), cmdSize - nameOffset));
            return true;
        }
        case lcDyldInfo:
        case lcDyldInfoOnly: {
            // 8 bytes of command header and ten 32-bit words make 48.
            if (cmdSize < 48) return fail("short LC_DYLD_INFO_ONLY");
            uint32_t v[10];
            for (int k = 0; k < 10; ++k) v[k] = read<uint32_t>(at + 8 + 4 * k);
            info = DyldInfo{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]};
            // Checks the five offset and size pairs once, so that the streams and the export trie
            // can later be addressed from `file` without another test.
            for (int k = 0; k < 10; k += 2)
                if (uint64_t(v[k]) + v[k + 1] > size) return fail("dyld info runs past the file");
            haveInfo = true;
            return true;
        }
        case lcDyldChainedFixups:
        // Such an image keeps its fixups in another form. Ignoring the command would leave its
        // pointers unslid and its imports unbound.
        case lcDyldExportsTrie: return fail("chained fixups are not supported");
        default: return true;  // symbol tables, UUID, versions, code signature: not needed to run
        }
    }

    // Maps the whole address range read-write, copies each segment's file bytes.
    bool map()
    {
        // The page size is asked of the system because mprotect works on whole pages, and the
        // segments have to start on a page of the running kernel.
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        if (lowest % page) return fail("segments are not page-aligned");
        highest = (highest + page - 1) / page * page;  // __LINKEDIT may end inside a page
        // The copy of __eh_frame goes right after the image, so that its 4-byte pc-relative
        // pointers still reach the image.
        const Section* frames = section("__TEXT", "__eh_frame");
        // Room for the section and its 4-byte end marker, in whole pages: with 4096-byte pages,
        // 4092 bytes take one page and 4093 take two. If the section does not fit the image's
        // range, frameRoom stays 0, and load() refuses the image by that.
        if (frames && frames->addr >= lowest && frames->size <= highest - lowest)
            frameRoom = (frames->size + 4 + page - 1) / page * page;
        // One mapping holds the image and the frame copy, so the distances between segments stay
        // as linked and a single munmap releases it all.
        const uint64_t span = highest - lowest + frameRoom;
        void* p = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return fail("cannot map " + std::to_string(span) + " bytes");
        base = static_cast<uint8_t*>(p);
        for (const Segment& s : segments) {
            if (s.vmsize == 0) continue;
            if (s.vmaddr % page) return fail("segment " + s.name + " not page-aligned");
            std::memcpy(at(s.vmaddr), file + s.fileoff, s.filesize);
        }
        return true;
    }

    // Turns an unslid address into one in the mapping. It checks nothing: callers pass addresses
    // already held against a segment or the image's range, and map() has to have set `base`.
    uint8_t* at(uint64_t vmaddr) const { return base + (vmaddr - lowest); }
    // What to add to an unslid address. The arithmetic is unsigned and may wrap, which still gives
    // the right sum: with `lowest` at 0 the slide is simply `base`.
    uint64_t slide() const { return uint64_t(reinterpret_cast<uintptr_t>(base)) - lowest; }

    // The address `offset` into segment `index`, checked to hold a whole pointer.
    bool pointerSlot(uint64_t index, uint64_t offset, uint64_t*& slot)
    {
        // The segment number comes from the stream and counts the empty segments too, as
        // `segments` does.
        if (index >= segments.size())
            return fail("fixup in segment " + std::to_string(index) + ", which does not exist");
        const Segment& s = segments[index];
        // The first test keeps the subtraction in the second from wrapping. In a segment of 0x1000
        // bytes, 0xFF8 is the last offset accepted, as 0xFF9 leaves 7 bytes.
        if (offset > s.vmsize || s.vmsize - offset < 8)
            return fail("fixup outside segment " + s.name);
        slot = reinterpret_cast<uint64_t*>(at(s.vmaddr + offset));
        return true;
    }

    // Runs the rebase opcodes: a small state machine whose segment and offset carry over from one
    // opcode to the next. Each slot already holds an unslid address from the file, so it must be
    // visited after map() has copied the segments, and the slide is added to what is there.
    bool rebase()
    {
        Stream in{file + info.rebaseOff, file + info.rebaseOff + info.rebaseSize};
        uint64_t segment = 0, offset = 0;
        auto rebaseOne = [&]() {
            uint64_t* slot;
            if (!pointerSlot(segment, offset, slot)) return false;
            *slot += slide();
            // The offset moves past the slot as part of the rebase, so any further distance in an
            // opcode counts from the end of the pointer.
            offset += 8;
            return true;
        };
        while (!in.done()) {
            const uint8_t b = in.byte();
            const uint8_t imm = b & 0x0F;
            switch (b & 0xF0) {
            case 0x00: return true;  // DONE
            case 0x10:               // SET_TYPE_IMM
                if (imm != 1) return fail("a rebase of a kind other than a pointer");
                break;
            case 0x20: segment = imm, offset = in.uleb(); break;  // SET_SEGMENT_AND_OFFSET_ULEB
            case 0x30: offset += in.uleb(); break;                // ADD_ADDR_ULEB
            // The immediate counts pointers, not bytes: 3 advances by 24.
            case 0x40: offset += imm * 8; break;                  // ADD_ADDR_IMM_SCALED
            case 0x50:                                            // DO_REBASE_IMM_TIMES
                for (int k = 0; k < imm; ++k)
                    if (!rebaseOne()) return false;
                break;
            case 0x60: {  // DO_REBASE_ULEB_TIMES
                const uint64_t count = in.uleb();
                // `in.bad` is tested because a count cut off by the end of the stream must not
                // start the loop. A huge but well-formed count ends when pointerSlot refuses the
                // first slot outside the segment.
                for (uint64_t k = 0; k < count && !in.bad; ++k)
                    if (!rebaseOne()) return false;
                break;
            }
            case 0x70:  // DO_REBASE_ADD_ADDR_ULEB
                if (!rebaseOne()) return false;
                offset += in.uleb();
                break;
            // The skip comes on top of the 8 bytes of the pointer. Count 3 and skip 8 from offset
            // 0x10 rebase 0x10, 0x20 and 0x30, and leave the offset at 0x40.
            case 0x80: {  // DO_REBASE_ULEB_TIMES_SKIPPING_ULEB
                const uint64_t count = in.uleb(), skip = in.uleb();
                for (uint64_t k = 0; k < count && !in.bad; ++k) {
                    if (!rebaseOne()) return false;
                    offset += skip;
                }
                break;
            }
            default: return fail("unknown rebase opcode");
            }
            if (in.bad) return fail("the rebase stream ends inside an opcode");
        }
        return true;
    }

    // One bind stream; `lazy`: the lazy stream, whose entries each end with DONE.
    bool bind(uint32_t off, uint32_t size, bool lazy, const ImportResolver& resolve,
              std::map<std::string, BoundImport>& bound, std::set<std::string>& missing)
    {
        // Symbol, ordinal, addend, segment and offset persist between opcodes, so a run of binds
        // spells out just what changes. They start afresh for each stream, while `bound` and
        // `missing` collect over both calls from load().
        Stream in{file + off, file + off + size};
        uint64_t segment = 0, offset = 0;
        int64_t ordinal = 0, addend = 0;
        std::string symbol;
        auto bindOne = [&]() {
            uint64_t* slot;
            if (!pointerSlot(segment, offset, slot)) return false;
            offset += 8;
            // Ordinals count from 1, so ordinal 1 is dylibs[0]. Zero and the negative special
            // values have no library to pass to the resolver.
            if (ordinal <= 0 || uint64_t(ordinal) > dylibs.size())
                return fail(symbol +
                            ": bound to the image itself or a flat namespace, not supported");
            const std::string& library = dylibs[size_t(ordinal - 1)];
            Binding binding;
            if (!resolve(symbol, library, binding)) {
                // Returns true further down so that the walk goes on, and one failed load can name
                // all the imports that lack an implementation. The set drops repeats of a symbol
                // bound in several places. load() refuses the image before any of its code runs,
                // so the zeroed slot is never called.
                missing.insert(symbol + " (" + library + ")");
                *slot = 0;
                return true;
            }
            *slot = uint64_t(reinterpret_cast<uintptr_t>(binding.address) + addend);
            // Keyed by symbol: a name bound at several slots is listed once, with the library and
            // implementation of its first bind.
            bound.emplace(symbol, BoundImport{symbol, library, binding.implementation});
            return true;
        };
        while (!in.done()) {
            const uint8_t b = in.byte();
            const uint8_t imm = b & 0x0F;
            switch (b & 0xF0) {
            case 0x00:  // DONE
                // In the lazy stream DONE merely separates entries, and stopping there would bind
                // the first one alone. The walk ends with the stream's size instead.
                if (!lazy) return true;
                break;
            case 0x10: ordinal = imm; break;                           // SET_DYLIB_ORDINAL_IMM
            case 0x20: ordinal = int64_t(in.uleb()); break;            // SET_DYLIB_ORDINAL_ULEB
            // The low four bits are a negative number in short form: 0xF becomes int8_t(0xFF) = -1
            // and 0xE becomes -2. bindOne refuses the result, so a special ordinal fails when it
            // is used, not when it is set.
            case 0x30: ordinal = imm ? int8_t(0xF0 | imm) : 0; break;  // SET_DYLIB_SPECIAL_IMM
            // The flags in the immediate are not looked at, so a weak import without an
            // implementation counts as missing like any other.
            case 0x40: symbol = in.cString(); break;  // SET_SYMBOL_TRAILING_FLAGS_IMM
            case 0x50:                                // SET_TYPE_IMM
                if (imm != 1) return fail(symbol + ": a bind of a kind other than a pointer");
                break;
            case 0x60: addend = in.sleb(); break;                 // SET_ADDEND_SLEB
            case 0x70: segment = imm, offset = in.uleb(); break;  // SET_SEGMENT_AND_OFFSET_ULEB
            case 0x80: offset += in.uleb(); break;                // ADD_ADDR_ULEB
            case 0x90:                                            // DO_BIND
                if (!bindOne()) return false;
                break;
            case 0xA0:  // DO_BIND_ADD_ADDR_ULEB
                if (!bindOne()) return false;
                offset += in.uleb();
                break;
            case 0xB0:  // DO_BIND_ADD_ADDR_IMM_SCALED
                if (!bindOne()) return false;
                offset += imm * 8;
                break;
            case 0xC0: {  // DO_BIND_ULEB_TIMES_SKIPPING_ULEB
                const uint64_t count = in.uleb(), skip = in.uleb();
                for (uint64_t k = 0; k < count && !in.bad; ++k) {
                    // bindOne already moves on by 8, so a skip of 8 binds every other
                    // pointer-sized slot.
                    if (!bindOne()) return false;
                    offset += skip;
                }
                break;
            }
            default: return fail("unknown bind opcode (threaded binds are not supported)");
            }
            if (in.bad) return fail("a bind stream ends inside an opcode");
        }
        return true;
    }

    // Final protections; a segment marked read-only after fixups loses its write access.
    bool protect()
    {
        for (const Segment& s : segments) {
            if (s.vmsize == 0) continue;
            uint32_t prot = s.initprot;
            if (s.flags & segReadOnly) prot &= ~protWrite;
            int flags = (prot & protRead ? PROT_READ : 0) | (prot & protWrite ? PROT_WRITE : 0) |
                        (prot & protExecute ? PROT_EXEC : 0);
            if (mprotect(at(s.vmaddr), s.vmsize, flags) != 0)
                return fail("mprotect failed on " + s.name);
            // The code was written as data. On arm64 the instruction cache does not follow such
            // writes by itself, so it is synchronised before anything jumps there.
            if (prot & protExecute)
                __builtin___clear_cache(reinterpret_cast<char*>(at(s.vmaddr)),
                                        reinterpret_cast<char*>(at(s.vmaddr + s.vmsize)));
        }
        return true;
    }

    // The static initialisers, in order, with dyld's arguments (argc, argv, envp, apple) empty:
    // pointers (__mod_init_func) or 32-bit offsets from the image's start (__init_offsets).
    void runInitialisers() const
    {
        using Initialiser = void (*)(int, char**, char**, char**);
        static char* none[] = {nullptr};
        // Sections come in load command order and entries in section order. The type test sits in
        // the loop conditions, so a section of another type makes no round, and a tail shorter
        // than an entry is left out: 20 bytes of pointers give the entries at 0 and 8.
        for (const Section& s : sections) {
            const uint32_t type = s.flags & sectionTypeMask;
            for (uint64_t at = 0; type == sectionModInitPointers && at + 8 <= s.size; at += 8)
                reinterpret_cast<Initialiser>(read<uint64_t>(this->at(s.addr + at)))(0, none, none,
                                                                                     none);
            // Pointers were rebased and can be called as they are, but these offsets are not
            // touched by fixups and need `base` added.
            for (uint64_t at = 0; type == sectionInitOffsets && at + 4 <= s.size; at += 4)
                reinterpret_cast<Initialiser>(base + read<uint32_t>(this->at(s.addr + at)))(
                    0, none, none, none);
        }
    }

    // The result points into `sections`, so it holds while that vector is unchanged, which is the
    // case once parseCommands() is done.
    const Section* section(const char* segment, const char* name) const
    {
        for (const Section& s : sections)
            if (s.segment == segment && s.name == name) return &s;
        return nullptr;
    }
};

// The thin slice of this machine's architecture: the whole file, or one arch of a fat file.
bool findSlice(const std::vector<uint8_t>& bytes, size_t& offset, size_t& size, std::string& error)
{
    // Universal headers are big-endian whatever the slices are. A file without this magic is
    // passed on whole, and parseCommands() decides whether it is a Mach-O file at all.
    if (bytes.size() >= 8 && bigEndian32(bytes.data()) == fatMagic) {
        const uint32_t count = bigEndian32(bytes.data() + 4);
        if (8 + uint64_t(count) * 20 > bytes.size())
            return error = "truncated universal header", false;
        for (uint32_t i = 0; i < count; ++i) {
            // Each entry takes 20 bytes, with the slice's offset at byte 8 and its size at byte
            // 12, so the second entry starts at 8 + 20 = 28.
            const uint8_t* arch = bytes.data() + 8 + i * 20;
            if (bigEndian32(arch) != ownCpuType()) continue;
            offset = bigEndian32(arch + 8);
            size = bigEndian32(arch + 12);
            if (uint64_t(offset) + size > bytes.size())
                return error = "slice runs past the file", false;
            return true;
        }
        return error = std::string("the universal file has no ") + MachoImage::architecture() +
                       " slice",
               false;
    }
    offset = 0;
    size = bytes.size();
    return true;
}

}  // namespace

const char* MachoImage::architecture()
{
    return ownCpuType() == cpuX86_64 ? "x86_64" : ownCpuType() == cpuArm64 ? "arm64" : "unknown";
}

std::unique_ptr<MachoImage> MachoImage::load(const std::string& path, const ImportResolver& resolve,
                                             std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return nullptr;
    }
    // Loader::file points into this buffer, so it has to live until load() returns. What the image
    // needs later is copied out of it.
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    size_t offset = 0, size = 0;
    if (!findSlice(bytes, offset, size, error)) {
        error = path + ": " + error;
        return nullptr;
    }

    std::unique_ptr<MachoImage> image(new MachoImage);
    image->path_ = path;
    Loader loader;
    loader.file = bytes.data() + offset;
    loader.size = size;
    // The common way out: prefixes the recorded reason with path and architecture and unmaps what
    // map() obtained. The size uses the rounded `highest`, the same value that went into mmap.
    auto failed = [&]() {
        error = path + " (" + architecture() + "): " + loader.error;
        if (loader.base) munmap(loader.base, loader.highest - loader.lowest + loader.frameRoom);
        return nullptr;
    };
    if (!loader.parseCommands() || !loader.map() || !loader.rebase()) return failed();
    std::map<std::string, BoundImport> bound;
    std::set<std::string> missing;
    const DyldInfo& info = loader.info;
    // Lazy imports are bound right away too, so a missing one shows at load time and calls through
    // the stubs do not need dyld_stub_binder.
    if (!loader.bind(info.bindOff, info.bindSize, false, resolve, bound, missing) ||
        !loader.bind(info.lazyOff, info.lazySize, true, resolve, bound, missing))
        return failed();
    // Zero bytes are DONE opcodes or padding, so a stream of nothing else asks for nothing. In the
    // return, the comma records the reason first and then lets failed() build the message.
    for (uint32_t k = 0; k < info.weakSize; ++k)
        if (loader.file[info.weakOff + k] != 0)
            return loader.fail("weak binds are not supported"), failed();
    if (!missing.empty()) {
        loader.error = std::to_string(missing.size()) + " imports without an implementation:";
        for (const std::string& name : missing) loader.error += " " + name;
        return failed();
    }
    for (auto& entry : bound) image->imports_.push_back(entry.second);
    // The trie is copied because symbol() reads it long after the file buffer is gone.
    image->exportTrie_.assign(loader.file + info.exportOff,
                              loader.file + info.exportOff + info.exportSize);

    // x86_64 exception frames: registered as a copy that ends the list whatever follows the
    // section in the image.
    if (const Section* frames = loader.section("__TEXT", "__eh_frame")) {
        // The address is compared first, as the subtraction would wrap for one above `highest`. A
        // zero frameRoom covers a section below `lowest` or larger than the image.
        if (loader.frameRoom == 0 || frames->addr > loader.highest ||
            frames->size > loader.highest - frames->addr)
            return loader.fail("__eh_frame lies outside the image"), failed();
        uint8_t* copy = loader.at(loader.highest);
        std::string reason;
        if (!copyFrames(loader.at(frames->addr), frames->size, copy, reason))
            return loader.fail("__eh_frame: " + reason), failed();
        // Comes after copyFrames, which has to write the moved pointers into these pages.
        if (mprotect(copy, loader.frameRoom, PROT_READ) != 0)
            return loader.fail("mprotect failed on the copy of __eh_frame"), failed();
        image->registeredFrames_ = copy;
        image->frames_ = {loader.at(frames->addr), copy, frames->size};
    }
    if (!loader.protect()) return failed();
    image->base_ = loader.base;
    // span_ is the image alone and bounds the offsets symbol() accepts; mapped_ adds the frame
    // copy and is what the destructor unmaps. An image of 0x6000 bytes with 0x2000 of frame room
    // has 0x6000 and 0x8000.
    image->span_ = loader.highest - loader.lowest;
    image->mapped_ = image->span_ + loader.frameRoom;
    // Registered before the initialisers run, since one of them may already throw and catch an
    // exception inside the image's code.
    if (image->registeredFrames_) __register_frame(image->registeredFrames_);
    loader.runInitialisers();
    return image;
}

MachoImage::~MachoImage()
{
    // The order matters: the unwinder holds pointers into the copy, which lies in the mapping
    // released next.
    if (registeredFrames_) __deregister_frame(registeredFrames_);
    if (base_) munmap(base_, mapped_);
}

void* MachoImage::symbol(const std::string& name) const
{
    // Walk the trie: each node has its terminal information (flags, offset) when a symbol ends
    // there, then its edges (a label and the child's offset).
    if (exportTrie_.empty()) return nullptr;
    const uint8_t* start = exportTrie_.data();
    const uint8_t* end = start + exportTrie_.size();
    size_t matched = 0;
    uint64_t node = 0;
    // `matched` counts the characters of `name` used up so far, and `node` is an offset from the
    // trie's start. With edges "_foo" and then "bar", looking up "_foobar" takes `matched` from 0
    // to 4 to 7. The depth limit bounds the walk whatever offsets the trie gives.
    for (int depth = 0; depth < 256; ++depth) {
        if (node >= exportTrie_.size()) return nullptr;
        Stream in{start + node, end};
        const uint64_t terminalSize = in.uleb();
        // The edges begin after the terminal information, whose size is given up front, so it can
        // be skipped without being decoded.
        const uint8_t* children = in.at + terminalSize;
        if (in.bad || children > end) return nullptr;
        if (matched == name.size()) {
            // The name ends at a node that is merely a prefix of longer exports, as "_foo" would
            // be if just "_foobar" and "_foobaz" were exported.
            if (terminalSize == 0) return nullptr;
            const uint64_t flags = in.uleb();
            // The low two bits give the kind of symbol, 0 being a regular one. Any higher flag,
            // such as that of a re-export, changes how the data after it reads, so it counts as
            // not found.
            if (flags & ~uint64_t(0x3) || (flags & 0x3) != 0) return nullptr;  // regular only
            const uint64_t offset = in.uleb();
            if (in.bad || offset >= span_) return nullptr;
            return base_ + offset;
        }
        Stream edges{children, end};
        const uint8_t count = edges.byte();
        bool found = false;
        for (uint8_t k = 0; k < count && !edges.bad; ++k) {
            const std::string label = edges.cString();
            const uint64_t child = edges.uleb();
            // When the rest of the name is shorter than the label, compare() sees different
            // lengths and reports a mismatch. An empty label is passed over because it would move
            // to a child without using up a character.
            if (!edges.bad && name.compare(matched, label.size(), label) == 0 && !label.empty()) {
                matched += label.size();
                node = child;
                found = true;
                // No way back is needed: sibling edges in a trie differ in their first character,
                // so at most one of them can match.
                break;
            }
        }
        if (!found) return nullptr;
    }
    return nullptr;
}

}  // namespace fenmoor::macho
