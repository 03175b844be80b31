#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace fenmoor::render {
namespace {

#ifdef _WIN32
// Windows: what the C library lacks, from its own calls. Each file is written by one thread, so
// a seek and a transfer stand for a positioned one.
using ssize_t = long long;
ssize_t pwrite(int fd, const void* bytes, size_t count, long long at)
{
    if (_lseeki64(fd, at, SEEK_SET) != at) return -1;
    return _write(fd, bytes, static_cast<unsigned>(count));
}
ssize_t pread(int fd, void* bytes, size_t count, long long at)
{
    if (_lseeki64(fd, at, SEEK_SET) != at) return -1;
    return _read(fd, bytes, static_cast<unsigned>(count));
}
int fsync(int fd) { return _commit(fd); }
// Moves a closed file; without `replace` an existing target is refused (EEXIST) in the same step.
int moveFile(const char* from, const char* to, bool replace)
{
    if (MoveFileExA(from, to, MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0)))
        return 0;
    const DWORD why = GetLastError();
    errno = why == ERROR_ALREADY_EXISTS || why == ERROR_FILE_EXISTS ? EEXIST
            : why == ERROR_ACCESS_DENIED                            ? EACCES
                                                                    : EIO;
    return -1;
}
#endif

// The temporary files' paths, for the signal handler (async-signal-safe: fixed buffers, one
// slot per file being written; a slot is claimed with an atomic exchange).
struct PendingTemp {
    std::atomic<int> state{0};  // 0 free, 1 claimed, 2 claimed and holding a path
    char path[4096];
};
PendingTemp pendingTemps[maxOpenOutputs];

// Returns the slot taken, or -1 when the path with its closing null does not fit (4095 characters
// is the longest) or no slot is free. The file is still written then, but a signal does not remove
// it.
int claimPending(const std::string& path)
{
    if (path.size() >= sizeof pendingTemps[0].path) return -1;
    for (int slot = 0; slot < maxOpenOutputs; ++slot) {
        int expected = 0;
        if (!pendingTemps[slot].state.compare_exchange_strong(expected, 1)) continue;
        // The slot is in state 1 during the copy and moves to 2 only afterwards, so the handler
        // never unlinks a half-copied path.
        std::memcpy(pendingTemps[slot].path, path.c_str(), path.size() + 1);
        pendingTemps[slot].state.store(2);
        return slot;
    }
    return -1;
}

void releasePending(int slot)
{
    if (slot >= 0) pendingTemps[slot].state.store(0);
}

#ifndef _WIN32
// Renames without replacing an existing file, in one step where the system has the call.
int renameNoReplace(const char* from, const char* to)
{
#if defined(__APPLE__)
    return renamex_np(from, to, RENAME_EXCL);
#else
    return renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
#endif
}
#endif

void onSignal(int signal)
{
    for (PendingTemp& pending : pendingTemps)
        if (pending.state.load() == 2) unlink(pending.path);
    // With the default action restored, raising the signal again ends the process as killed by
    // that signal, which is what a calling shell expects to see.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

std::string systemError() { return std::strerror(errno); }

}  // namespace

// A float WAV file as players expect it: libsndfile writes its fmt chunk without the size
// field of the extension (16 bytes), which every non-PCM format tag should carry; this layer
// between libsndfile and the file inserts it (cbSize 0, an 18-byte fmt chunk) and moves
// everything after the fmt chunk two bytes on. libsndfile sees the file as it wrote it.
struct FloatWavFile {
    int fd = -1;
    sf_count_t position = 0, length = 0;  // as libsndfile sees the file

    static constexpr sf_count_t riffSize = 4, fmtSize = 16, fmtEnd = 36, inserted = 2;

    static sf_count_t physical(sf_count_t at) { return at < fmtEnd ? at : at + inserted; }

    // The header fields that differ between the two views, in `bytes` at `at` (+1: as written).
    static void adjust(unsigned char* bytes, sf_count_t at, sf_count_t count, int direction)
    {
        auto field = [&](sf_count_t offset, auto change) {
            if (at > offset || at + count < offset + 4) return;
            unsigned char* p = bytes + (offset - at);
            uint32_t v =
                uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
            v = change(v);
            for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
        };
        field(riffSize, [&](uint32_t v) { return v + direction * inserted; });
        field(fmtSize, [&](uint32_t v) {
            return v == 16 && direction > 0 ? 18u : v == 18 && direction < 0 ? 16u : v;
        });
    }

    static FloatWavFile& of(void* user) { return *static_cast<FloatWavFile*>(user); }

    static sf_count_t fileLength(void* user) { return of(user).length; }
    static sf_count_t seek(sf_count_t offset, int whence, void* user)
    {
        FloatWavFile& f = of(user);
        const sf_count_t base = whence == SEEK_CUR ? f.position : whence == SEEK_END ? f.length : 0;
        if (base + offset < 0) return -1;
        return f.position = base + offset;
    }
    static sf_count_t tell(void* user) { return of(user).position; }

    // Moves the bytes of [position, position + count) in both views, in the two parts on
    // either side of the fmt chunk's end.
    template <typename Move>
    static sf_count_t transfer(FloatWavFile& f, sf_count_t count, Move move)
    {
        sf_count_t done = 0;
        while (done < count) {
            const sf_count_t at = f.position + done;
            const sf_count_t part =
                at < fmtEnd ? std::min(count - done, fmtEnd - at) : count - done;
            const ssize_t moved = move(done, part, at);
            if (moved <= 0) break;
            done += moved;
        }
        f.position += done;
        return done;
    }

    static sf_count_t write(const void* data, sf_count_t count, void* user)
    {
        FloatWavFile& f = of(user);
        const sf_count_t done =
            transfer(f, count, [&](sf_count_t from, sf_count_t part, sf_count_t at) {
                const auto* bytes = static_cast<const unsigned char*>(data) + from;
                if (at >= fmtEnd) return pwrite(f.fd, bytes, size_t(part), physical(at));
                unsigned char header[fmtEnd];
                std::memcpy(header, bytes, size_t(part));
                adjust(header, at, part, +1);
                return pwrite(f.fd, header, size_t(part), at);
            });
        f.length = std::max(f.length, f.position);
        return done;
    }

    static sf_count_t read(void* data, sf_count_t count, void* user)
    {
        FloatWavFile& f = of(user);
        return transfer(f, count, [&](sf_count_t from, sf_count_t part, sf_count_t at) {
            auto* bytes = static_cast<unsigned char*>(data) + from;
            const ssize_t got = pread(f.fd, bytes, size_t(part), physical(at));
            if (got > 0 && at < fmtEnd) adjust(bytes, at, got, -1);
            return got;
        });
    }

    // The extension's size field itself, zero.
    bool start()
    {
        const unsigned char zero[inserted] = {};
        return pwrite(fd, zero, inserted, fmtEnd) == inserted;
    }
};

namespace {

bool isFloatWav(int format)
{
    const int subtype = format & SF_FORMAT_SUBMASK;
    return (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV &&
           (subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE);
}

#ifdef _WIN32
constexpr const char* separators = "/\\";
#else
constexpr const char* separators = "/";
#endif

std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of(separators);
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const size_t slash = path.find_last_of(separators);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

OutputFile::OutputFile() = default;
OutputFile::~OutputFile() { discard(); }

// An unnamed file in the output's folder where the system and file system make one and it can
// be given a name later (through /proc): nothing is left of it if the process is killed.
int OutputFile::openUnnamed(const std::string& folder)
{
#if defined(O_TMPFILE)
    if (access("/proc/self/fd", X_OK) != 0) return -1;
    const mode_t mask = umask(0);
    umask(mask);
    return ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666 & ~mask);
#else
    (void)folder;
    return -1;
#endif
}

bool OutputFile::open(const std::string& path, int format, int channels, int sampleRate, bool clip,
                      std::string& error)
{
    path_ = path;
    const std::string folder = folderOf(path);
    fd_ = openUnnamed(folder);
    unnamed_ = fd_ >= 0;
    if (!unnamed_) {
        // The fallback: a hidden named file, removed on failure and on the usual signals.
        std::string pattern = folder + "/." + nameOf(path) + ".XXXXXX";
        fd_ = mkstemp(pattern.data());
        if (fd_ < 0) {
            error = "cannot write in folder '" + folder + "': " + systemError();
            return false;
        }
        tempPath_ = pattern;
        pendingSlot_ = claimPending(tempPath_);
#ifdef _WIN32
        _setmode(fd_, _O_BINARY);
#else
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd_, 0666 & ~mask);
#endif
    }

    SF_INFO info{};
    info.format = format;
    info.channels = channels;
    info.samplerate = sampleRate;
    if (isFloatWav(format)) {
        floatWav_ = std::make_unique<FloatWavFile>();
        floatWav_->fd = fd_;
        static SF_VIRTUAL_IO io = {FloatWavFile::fileLength, FloatWavFile::seek, FloatWavFile::read,
                                   FloatWavFile::write, FloatWavFile::tell};
        if (floatWav_->start()) sound_ = sf_open_virtual(&io, SFM_WRITE, &info, floatWav_.get());
    } else {
        sound_ = sf_open_fd(fd_, SFM_WRITE, &info, SF_FALSE);
    }
    if (!sound_) {
        error = "cannot write '" + path + "': " + sf_strerror(nullptr);
        discard();
        return false;
    }
    if (clip) sf_command(sound_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // The peak chunk carries the time of writing: without it the same render is the same bytes.
    sf_command(sound_, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    return true;
}

bool OutputFile::write(const float* samples, sf_count_t frames, std::string& error)
{
    // Cleared so that a stale system error is not blamed; if it stays 0, libsndfile's own text is
    // used. The message must be built before discard() closes sound_.
    errno = 0;
    if (sf_writef_float(sound_, samples, frames) == frames) return true;
    error = "cannot write '" + path_ + "': " + (errno ? systemError() : sf_strerror(sound_));
    discard();
    return false;
}

bool OutputFile::commit(bool replace, std::string& error)
{
    errno = 0;
    const int closed = sf_close(sound_);
    sound_ = nullptr;
    if (closed != 0) {
        error = "cannot finish '" + path_ + "': " + sf_error_number(closed);
        discard();
        return false;
    }
    if (fsync(fd_) != 0) {
        error = "cannot finish '" + path_ + "': " + systemError();
        discard();
        return false;
    }
    if (unnamed_ && !nameUnnamed(replace, error)) {
        discard();
        return false;
    }
    if (close(fd_) != 0) {
        fd_ = -1;
        error = "cannot finish '" + path_ + "': " + systemError();
        discard();
        return false;
    }
    fd_ = -1;
    if (unnamed_) return true;

    int moved = -1;
#ifdef _WIN32
    moved = moveFile(tempPath_.c_str(), path_.c_str(), replace);
#else
    if (replace) {
        moved = rename(tempPath_.c_str(), path_.c_str());
    } else {
        moved = renameNoReplace(tempPath_.c_str(), path_.c_str());
        if (moved != 0 && (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP)) {
            // The file system cannot rename without replacing: check, then rename.
            struct stat existing;
            if (lstat(path_.c_str(), &existing) == 0) {
                errno = EEXIST;
            } else {
                moved = rename(tempPath_.c_str(), path_.c_str());
            }
        }
    }
#endif
    if (moved != 0) {
        error = errno == EEXIST ? "output '" + path_ + "' appeared while rendering; not replaced"
                                : "cannot create '" + path_ + "': " + systemError();
        discard();
        return false;
    }
    releasePending(pendingSlot_);
    pendingSlot_ = -1;
    tempPath_.clear();
    return true;
}

// Gives the unnamed file its name: a link without replacing anything; with `replace`, a link
// under a hidden name that a rename then moves over the output.
bool OutputFile::nameUnnamed(bool replace, std::string& error)
{
#ifdef _WIN32
    (void)replace;
    error = "cannot create '" + path_ + "': no unnamed files here";
    return false;
#else
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    if (!replace) {
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path_.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        error = errno == EEXIST ? "output '" + path_ + "' appeared while rendering; not replaced"
                                : "cannot create '" + path_ + "': " + systemError();
        return false;
    }
    const std::string hidden = folderOf(path_) + "/." + nameOf(path_) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = hidden + std::to_string(getpid()) + "-" + std::to_string(attempt);
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST) continue;
            error = "cannot create '" + path_ + "': " + systemError();
            return false;
        }
        pendingSlot_ = claimPending(name);
        const bool moved = rename(name.c_str(), path_.c_str()) == 0;
        if (!moved) {
            error = "cannot create '" + path_ + "': " + systemError();
            unlink(name.c_str());
        }
        releasePending(pendingSlot_);
        pendingSlot_ = -1;
        return moved;
    }
    error = "cannot create '" + path_ + "': no free temporary name";
    return false;
#endif
}

void OutputFile::discard()
{
    // Closing the sound file may still write through fd_, so it comes before the descriptor is
    // closed.
    if (sound_) sf_close(sound_);
    sound_ = nullptr;
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!tempPath_.empty()) {
        releasePending(pendingSlot_);
        pendingSlot_ = -1;
        unlink(tempPath_.c_str());
        tempPath_.clear();
    }
}

void removeTemporaryOnSignal()
{
#ifdef _WIN32
    // Windows: Ctrl+C (SIGINT) and termination requests (SIGTERM).
    for (int signal : {SIGINT, SIGTERM}) std::signal(signal, onSignal);
#else
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, onSignal);
    // Past the file size limit a write then fails like one on a full disk, and is cleaned up.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

}  // namespace fenmoor::render
