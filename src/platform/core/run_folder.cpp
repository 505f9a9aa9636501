// One run per folder: the lock on the run's current folder and its record of the data
// files runs of ours left there (backend_services.h).
//
// The lock file stays while a run holds it or while its record names a file; it is
// removed only by its holder, under the lock, so a run that opened it just before must
// see that the name no longer leads to what it locked, and opens it again.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/machine.h"
#include "platform/host_files.h"

namespace {

constexpr const char* kRecordTitle = "Corvanta's lock on this folder; the data files its runs left here:";
constexpr size_t kLongestRecord = 4096;

struct RunFolder {
    int fd = -1;  // the lock file, locked
    std::vector<std::string> record;
};
RunFolder runFolder;

std::string CurrentFolder() {
    char here[4096];
    return ::getcwd(here, sizeof here) ? std::string(here) : std::string(".");
}

// The record in the lock file: its lines after the title, each a plain file name.
std::vector<std::string> ReadRecord(int fd) {
    std::string text(kLongestRecord, '\0');
    ssize_t got = 0;
    do {
        got = ::pread(fd, text.data(), text.size(), 0);
    } while (got < 0 && errno == EINTR);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    std::vector<std::string> names;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const bool whole = end < text.size();  // a line cut short by a kill is no name
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!whole || line.empty() || line == kRecordTitle || line.size() > 12 ||
            line.find_first_of("/ ") != std::string::npos)
            continue;
        if (std::find(names.begin(), names.end(), line) == names.end()) names.push_back(line);
    }
    return names;
}

bool WriteRecord() {
    std::string text = std::string(kRecordTitle) + "\n";
    for (const std::string& name : runFolder.record) text += name + "\n";
    const size_t length = text.size();
    // One write from the start, as long as what stood there (the rest blank lines), then
    // the rest cut: a run killed in between leaves a record of whole names.
    struct stat st {};
    if (::fstat(runFolder.fd, &st) == 0 && st.st_size > static_cast<off_t>(length))
        text.append(static_cast<size_t>(st.st_size) - length, '\n');
    ssize_t put = 0;
    do {
        put = ::pwrite(runFolder.fd, text.data(), text.size(), 0);
    } while (put < 0 && errno == EINTR);
    if (put != static_cast<ssize_t>(text.size())) {
        if (put >= 0) errno = ENOSPC;
        return false;
    }
    if (::ftruncate(runFolder.fd, static_cast<off_t>(length)) != 0) return false;
    return ::fdatasync(runFolder.fd) == 0;
}

// Opens and locks the lock file, or says why not: InUse when a live run holds it.
FolderClaim TakeLock(int& fd, std::string& why) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        fd = ::open(kRunFolderLockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
        if (fd < 0) {
            // A folder that cannot be written in holds no lock; the run's own file errors
            // then say what cannot be done there.
            if (errno == EACCES || errno == EPERM || errno == EROFS) return FolderClaim::Claimed;
            why = errno == ELOOP ? "is a symbolic link" : std::strerror(errno);
            return FolderClaim::Failed;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            why = "is not a regular file";
            return FolderClaim::Failed;
        }
        if (!LockDescriptor(fd, false)) {
            const int err = errno;
            ::close(fd);
            if (err == EWOULDBLOCK) return FolderClaim::InUse;
            why = std::strerror(err);
            return FolderClaim::Failed;
        }
        // Locked; but its holder may have removed it just before (a clean end).
        struct stat named {};
        if (::lstat(kRunFolderLockName, &named) == 0 && named.st_dev == st.st_dev && named.st_ino == st.st_ino)
            return FolderClaim::Claimed;
        ::close(fd);
    }
    why = "keeps changing";
    return FolderClaim::Failed;
}

}  // namespace

FolderClaim ClaimRunFolder(std::span<const char* const> dataFiles, std::string& message) {
    ReleaseRunFolder();
    const std::string folder = CurrentFolder();
    int fd = -1;
    std::string why;
    const FolderClaim taken = TakeLock(fd, why);
    if (taken == FolderClaim::InUse) {
        message = "Corvanta is already open in " + folder;
        return taken;
    }
    if (taken != FolderClaim::Claimed) {
        message = "cannot lock the folder " + folder + ": " + folder + "/" + kRunFolderLockName + " " + why;
        return taken;
    }
    if (fd < 0) return FolderClaim::Claimed;
    std::vector<std::string> record = ReadRecord(fd);
    // A name whose file has gone since (a run killed while it deleted its files) is
    // nothing to take over.
    std::erase_if(record, [](const std::string& name) {
        struct stat st {};
        return ::lstat(name.c_str(), &st) != 0;
    });
    for (const char* name : dataFiles) {
        struct stat st {};
        if (::lstat(name, &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (std::find(record.begin(), record.end(), name) != record.end()) continue;
        // Not left by a run of ours: the reader's own, kept as it is.
        message = std::string(name) + " in " + folder +
                  " is a file of the reader's, not one the magazine left: it is kept, and the magazine does not start "
                  "there (move it elsewhere to run here)";
        // A lock file this call made stays only while it means something.
        struct stat lock {};
        if (record.empty() && ::fstat(fd, &lock) == 0 && lock.st_size == 0) ::unlink(kRunFolderLockName);
        ::close(fd);
        return FolderClaim::ReadersFile;
    }
    runFolder.fd = fd;
    runFolder.record = std::move(record);
    return FolderClaim::Claimed;
}

void ReleaseRunFolder() {
    if (runFolder.fd < 0) return;
    if (runFolder.record.empty()) ::unlink(kRunFolderLockName);
    ::close(runFolder.fd);
    runFolder = RunFolder{};
}

bool RunFolderClaimed() { return runFolder.fd >= 0; }

bool RecordRunFile(const char* name, bool present) {
    if (runFolder.fd < 0) return true;
    auto& record = runFolder.record;
    const auto at = std::find(record.begin(), record.end(), name);
    if (present == (at != record.end())) return true;
    if (present) {
        record.emplace_back(name);
    } else {
        record.erase(at);
    }
    return WriteRecord();
}
