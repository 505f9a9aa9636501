/*
 * Writes files in two ways. Single files go through a host output that is opened, filled by a
 * callback and then finished or dropped. Sets go through an OutputSet: BeginOutputs makes the
 * staging folder, StageOutput fills it and records names, and CommitOutputs renames the recorded
 * names into place. After a failed StageOutput the staging folder still exists, so the caller must
 * end with AbandonOutputs, which CommitOutputs calls itself.
 */
#include "output_files.h"

#include "platform/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace fs = std::filesystem;

namespace {

// An errno of 0 would read as success in strerror, so it gets a general text instead.
std::string Reason(int err) { return err ? std::strerror(err) : "write error"; }

// Writes all bytes to a descriptor, then closes it; false with errno set on failure.
bool WriteAndClose(int fd, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        // A write may take only part of the bytes; the loop goes on from where it stopped, and an
        // interrupted call is simply repeated.
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A zero return sets no errno, so EIO stands in. The value is saved because close may
            // overwrite it before the caller reads it.
            const int err = n < 0 ? errno : EIO;
            ::close(fd);
            errno = err;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    // Some write errors are reported only by close, so its result counts too.
    return ::close(fd) == 0;
}

}  // namespace

bool WriteFileWith(const fs::path& path, const ProduceOutput& produce, std::string& error) {
    HostOutput output;
    std::string why;
    if (!OpenHostOutput(output, path.string(), true, why)) {
        error = "cannot be created: " + why;
        return false;
    }
    std::string produceError;
    errno = 0;
    const bool produced = produce(output.file, produceError);
    // Runs even when produce failed, since it also has to end an output that is not to be kept.
    if (FinishHostOutput(output, produced, why)) return true;
    error = produced ? "cannot be written: " + why : produceError;
    return false;
}

bool WriteWholeFile(const fs::path& path, const void* data, size_t size, std::string& error) {
    return WriteFileWith(
        path, [&](std::FILE* out, std::string&) { return size == 0 || std::fwrite(data, 1, size, out) == size; },
        error);
}

bool BeginOutputs(OutputSet& set, const fs::path& folder, std::string& error) {
    set = OutputSet{};
    set.folder = folder;
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The outcome is tested rather than the error code, so a folder that already existed is fine.
    if (!fs::is_directory(folder, ec)) {
        error = "cannot be created as a folder";
        return false;
    }
    // Staging inside the target folder lets the commit use rename, which cannot cross file
    // systems.
    std::string pattern = (folder / ".kebpack-staging-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        error = "cannot hold a staging folder: " + Reason(errno);
        return false;
    }
    // mkdtemp has replaced the X's in pattern with the real name. Until here staging is empty, so
    // AbandonOutputs does nothing after a failed begin.
    set.staging = pattern;
    return true;
}

bool StageOutput(OutputSet& set, const std::string& name, const void* data, size_t size, std::string& error) {
    const fs::path path = set.staging / name;
    // O_EXCL makes a second output of the same name fail instead of overwriting the first.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 || !WriteAndClose(fd, data, size)) {
        error = "cannot be written: " + Reason(errno);
        return false;
    }
    set.names.push_back(name);
    return true;
}

bool CommitOutputs(OutputSet& set, std::string& error) {
    // Each earlier output is moved aside into the staging folder before the new one takes
    // its place, so that every step can be undone.
    const fs::path previous = set.staging / ".previous";
    std::error_code ec;
    fs::create_directory(previous, ec);
    if (ec) {
        error = "cannot be replaced: " + ec.message();
        AbandonOutputs(set);
        return false;
    }
    struct Moved {
        std::string name;
        bool hadPrevious;
    };
    std::vector<Moved> moved;
    bool ok = true;
    for (const std::string& name : set.names) {
        const fs::path target = set.folder / name;
        // symlink_status does not follow links, so a dangling link also counts as present and is
        // moved aside itself.
        const bool hadPrevious = fs::exists(fs::symlink_status(target, ec));
        if (hadPrevious && ::rename(target.c_str(), (previous / name).c_str()) != 0) {
            error = name + " cannot be replaced: " + Reason(errno);
            ok = false;
            break;
        }
        if (::rename((set.staging / name).c_str(), target.c_str()) != 0) {
            error = name + " cannot be replaced: " + Reason(errno);
            // This name is not in moved yet, so the undo loop below would miss it.
            if (hadPrevious) ::rename((previous / name).c_str(), target.c_str());
            ok = false;
            break;
        }
        moved.push_back({name, hadPrevious});
    }
    if (!ok) {
        // Undone newest first; a name that had no earlier file is just deleted.
        for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
            const fs::path target = set.folder / it->name;
            if (it->hadPrevious) {
                ::rename((previous / it->name).c_str(), target.c_str());
            } else {
                ::unlink(target.c_str());
            }
        }
    }
    // On success this also deletes the earlier files kept in .previous.
    AbandonOutputs(set);
    return ok;
}

void AbandonOutputs(OutputSet& set) {
    // Makes repeated calls harmless, as staging is cleared below.
    if (set.staging.empty()) return;
    std::error_code ec;
    fs::remove_all(set.staging, ec);
    set.staging.clear();
    set.names.clear();
}
