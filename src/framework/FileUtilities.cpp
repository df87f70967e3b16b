/*
 * POSIX file helpers for reading a whole file, saving a file so a failure leaves the old one
 * intact, reading standard input and making unique temporary files. writeFileSimple writes to a
 * sibling file made by mkstemp, gives it the target's permissions, syncs it, renames it over the
 * target and then syncs the containing folder so the rename is durable too. writeAll and
 * syncFolderOf serve only that save path.
 */
#include "framework/FileUtilities.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::optional<std::vector<uint8_t>> readFileSimple(const char* path) {
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return std::nullopt;
    }
    std::optional<std::vector<uint8_t>> result;
    // fopen succeeds on a folder, whose size would then read as nonsense: only regular files count.
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
        std::fclose(file);
        return result;
    }
    if (std::fseek(file, 0, SEEK_END) == 0) {
        long size = std::ftell(file);
        if (size >= 0 && std::fseek(file, 0, SEEK_SET) == 0) {
            std::vector<uint8_t> bytes(static_cast<size_t>(size));
            // A zero-length regular file skips fread and still succeeds with an empty vector.
            size_t read = size > 0 ? std::fread(bytes.data(), 1, bytes.size(), file) : 0;
            if (read == bytes.size()) {
                result = std::move(bytes);
            }
        }
    }
    std::fclose(file);
    return result;
}

namespace {

// write may take fewer bytes than asked; the loop advances by what was written and retries an
// interrupted call.
bool writeAll(int fd, const uint8_t* bytes, size_t length) {
    while (length > 0) {
        ssize_t written = ::write(fd, bytes, length);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

void syncFolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    // "save.dat" syncs ".", "/save.dat" syncs "/", and "data/save.dat" syncs "data".
    std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

bool writeFileSimple(const char* path, const void* data, size_t length) {
    // Never truncate the target in place: a crash or a full disk half-way through a save would lose
    // the player's file. Write a sibling, make it durable, then swap it in with one rename.
    std::string target(path);
    std::string temporary = target + ".tmp-XXXXXX";
    // mkstemp replaces the six X's in place and creates the file with mode 0600, which is why the
    // mode is set explicitly below.
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        return false;
    }
    bool ok = writeAll(fd, static_cast<const uint8_t*>(data), length);
    if (ok) {
        // Keep the permissions an existing file had; a new file gets the usual 0666 less the umask.
        struct stat existing;
        mode_t mode;
        if (::stat(path, &existing) == 0) {
            mode = existing.st_mode & 07777;
        } else {
            // The umask can only be read by setting it, so it is set to 0 and restored at once; a
            // mask of 022 gives 0644.
            mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        ok = ::fchmod(fd, mode) == 0;
    }
    ok = ok && ::fsync(fd) == 0;
    // close runs even after an earlier failure, so the descriptor is never left open.
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temporary.c_str(), path) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    syncFolderOf(target);
    return true;
}

std::vector<uint8_t> readStdinSimple() {
    std::vector<uint8_t> bytes;
    bytes.reserve(1);
    uint8_t chunk[4096];
    for (;;) {
        // A read of zero bytes means end of input or an error; both end the loop and return what
        // was read so far.
        size_t read = std::fread(chunk, 1, sizeof chunk, stdin);
        if (read == 0) {
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + read);
    }
    return bytes;
}

std::optional<std::string> temporaryFilePath(const char* fileNameTemplate, int* fileDescriptor) {
    const char* folder = nullptr;
    // The first of these variables that is set wins.
    for (const char* name : {"TMPDIR", "TEMPDIR", "TEMP", "TMP"}) {
        folder = std::getenv(name);
        if (folder != nullptr) {
            break;
        }
    }
    if (folder == nullptr) {
        folder = "/tmp";
    }
    std::string path = std::string(folder) + "/" + fileNameTemplate;
    int fd = ::mkstemp(path.data());
    if (fd < 0) {
        return std::nullopt;
    }
    if (fileDescriptor != nullptr) {
        *fileDescriptor = fd;
    } else {
        ::close(fd);
    }
    return path;
}
