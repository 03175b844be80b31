// One slice of a macOS plug-in binary (a Mach-O MH_BUNDLE, thin or inside a universal file),
// mapped into this Linux process so that its code runs here: segments mapped and protected as
// the file asks, the classic dyld rebase and bind streams applied (lazy binds included, all at
// load), x86_64 exception frames registered with the process's unwinder, static initialisers
// run. Exports are found in the export trie.
//
// Only what the product's bundles use is supported: 64-bit slices of the running machine's
// architecture, LC_DYLD_INFO(_ONLY) fixups, plain pointer rebases and binds, no chained fixups,
// no thread-local variables, no re-exports. Anything else is refused
// with a reason, never half-loaded.
//
// [main-thread] Load from one thread. A loaded image stays mapped until the process ends (its
// static destructors are registered with the process's atexit list).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fenmoor::macho {

// Where one import is bound: the address and a readable name of the implementation.
struct Binding {
    void* address = nullptr;
    std::string implementation;
};

// Answers an import by its Mach-O name (leading underscore included) and its library's install
// name; false when the name has no implementation.
using ImportResolver =
    std::function<bool(const std::string& symbol, const std::string& library, Binding& binding)>;

struct BoundImport {
    std::string symbol;
    std::string library;
    std::string implementation;
};

class MachoImage {
public:
    // Maps the slice of this machine's architecture from `path`. Null and a one-line reason when
    // the file cannot be read, is no Mach-O bundle, has no such slice, uses a form this loader
    // does not know, or has imports `resolve` cannot answer (all of them named).
    static std::unique_ptr<MachoImage> load(const std::string& path, const ImportResolver& resolve,
                                            std::string& error);
    ~MachoImage();
    MachoImage(const MachoImage&) = delete;
    MachoImage& operator=(const MachoImage&) = delete;

    // The address of an exported symbol by its Mach-O name ("_clap_entry"), or null.
    void* symbol(const std::string& name) const;
    // Every import and what it was bound to, once per symbol.
    const std::vector<BoundImport>& imports() const { return imports_; }
    const std::string& path() const { return path_; }
    // The mapped image: its lowest segment's address and the bytes up to the end of the last.
    const uint8_t* base() const { return base_; }
    size_t size() const { return span_; }
    // The x86_64 exception frames: __eh_frame in the image and the copy registered with the
    // unwinder (null when the slice has none).
    struct Frames {
        const uint8_t* section = nullptr;
        const uint8_t* registered = nullptr;
        size_t size = 0;
    };
    const Frames& frames() const { return frames_; }

    // This machine's Mach-O CPU type name ("x86_64" or "arm64").
    static const char* architecture();

private:
    MachoImage() = default;
    std::string path_;
    uint8_t* base_ = nullptr;  // the mapping; the image's lowest segment address maps here
    size_t span_ = 0;
    size_t mapped_ = 0;  // the image and the room for the copy of its exception frames
    std::vector<uint8_t> exportTrie_;
    std::vector<BoundImport> imports_;
    void* registeredFrames_ = nullptr;
    Frames frames_;
};

}  // namespace fenmoor::macho
