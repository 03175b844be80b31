/*
 * Carries one output file from creation to its final name. The calls must come in the order
 * open(), write() as often as needed, then commit(), because the later ones use the handle open()
 * made. The members sound_, fd_ and tempPath_ record what is still held and are reset as it is
 * given up, so discard() can follow a failure at different stages and can run again from the
 * destructor. Temporary paths are also copied into a table shared by the process, since a signal
 * handler has no way to reach the objects.
 */
#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace fenmoor::render {
namespace {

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

// Renames without replacing an existing file, in one step where the system has the call.
int renameNoReplace(const char* from, const char* to)
{
#if defined(__APPLE__)
    return renamex_np(from, to, RENAME_EXCL);
#else
    return renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
#endif
}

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

std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

OutputFile::~OutputFile() { discard(); }

bool OutputFile::open(const std::string& path, int format, int channels, int sampleRate, bool clip,
                      std::string& error)
{
    path_ = path;
    const std::string folder = folderOf(path);
    // "out/a.wav" gives "out/.a.wav.XXXXXX". Staying in the output's folder keeps the later rename
    // within one file system; mkstemp fills in the X's in place.
    std::string pattern = folder + "/." + nameOf(path) + ".XXXXXX";
    fd_ = mkstemp(pattern.data());
    if (fd_ < 0) {
        error = "cannot write in folder '" + folder + "': " + systemError();
        return false;
    }
    tempPath_ = pattern;
    pendingSlot_ = claimPending(tempPath_);
    const mode_t mask = umask(0);
    umask(mask);
    // mkstemp creates the file with mode 0600. Under a mask of 022 this makes it 0644, as for a
    // normally created file.
    fchmod(fd_, 0666 & ~mask);

    SF_INFO info{};
    info.format = format;
    info.channels = channels;
    info.samplerate = sampleRate;
    // SF_FALSE leaves the descriptor open when libsndfile closes, so commit() can still sync it.
    sound_ = sf_open_fd(fd_, SFM_WRITE, &info, SF_FALSE);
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
    if (fsync(fd_) != 0 || close(fd_) != 0) {
        fd_ = -1;
        error = "cannot finish '" + path_ + "': " + systemError();
        discard();
        return false;
    }
    fd_ = -1;

    int moved = -1;
    if (replace) {
        moved = rename(tempPath_.c_str(), path_.c_str());
    } else {
        moved = renameNoReplace(tempPath_.c_str(), path_.c_str());
        if (moved != 0 && (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP)) {
            // The file system cannot rename without replacing: check, then rename.
            struct stat existing;
            if (lstat(path_.c_str(), &existing) == 0) {
                // Here moved is still -1, so this errno selects the "appeared while rendering"
                // message below.
                errno = EEXIST;
            } else {
                moved = rename(tempPath_.c_str(), path_.c_str());
            }
        }
    }
    if (moved != 0) {
        error = errno == EEXIST ? "output '" + path_ + "' appeared while rendering; not replaced"
                                : "cannot create '" + path_ + "': " + systemError();
        discard();
        return false;
    }
    // The temporary name is gone after the rename. Emptying tempPath_ keeps the destructor from
    // unlinking it.
    releasePending(pendingSlot_);
    pendingSlot_ = -1;
    tempPath_.clear();
    return true;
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
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, onSignal);
    // Past the file size limit a write then fails like one on a full disk, and is cleaned up.
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace fenmoor::render
