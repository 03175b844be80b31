#include "output_file.h"

#include <fcntl.h>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace fenmoor::render {
namespace {

// The temporary file's path, for the signal handler (async-signal-safe: a fixed buffer).
char pendingTemp[4096];
volatile sig_atomic_t pendingSet = 0;

void setPending(const std::string& path)
{
    if (path.size() >= sizeof pendingTemp) return;
    pendingSet = 0;
    std::memcpy(pendingTemp, path.c_str(), path.size() + 1);
    pendingSet = 1;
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
    if (pendingSet) unlink(pendingTemp);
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

bool OutputFile::open(const std::string& path, int format, int channels, int sampleRate,
                      bool clip, std::string& error)
{
    path_ = path;
    const std::string folder = folderOf(path);
    std::string pattern = folder + "/." + nameOf(path) + ".XXXXXX";
    fd_ = mkstemp(pattern.data());
    if (fd_ < 0) {
        error = "cannot write in folder '" + folder + "': " + systemError();
        return false;
    }
    tempPath_ = pattern;
    setPending(tempPath_);
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd_, 0666 & ~mask);

    SF_INFO info{};
    info.format = format;
    info.channels = channels;
    info.samplerate = sampleRate;
    sound_ = sf_open_fd(fd_, SFM_WRITE, &info, SF_FALSE);
    if (!sound_) {
        error = "cannot write '" + path + "': " + sf_strerror(nullptr);
        discard();
        return false;
    }
    if (clip) sf_command(sound_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return true;
}

bool OutputFile::write(const float* samples, sf_count_t frames, std::string& error)
{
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
    pendingSet = 0;
    tempPath_.clear();
    return true;
}

void OutputFile::discard()
{
    if (sound_) sf_close(sound_);
    sound_ = nullptr;
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!tempPath_.empty()) {
        pendingSet = 0;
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
