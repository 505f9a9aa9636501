// The export folder: a staging folder beside DIR that takes DIR's place whole.
#include "platform/headless/export_folder.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <vector>

#include "platform/core/backend.h"
#include "platform/headless/headless.h"
#include "platform/host_files.h"

namespace fs = std::filesystem;

namespace {

// Marks a folder as an export, so that a later export may replace it.
constexpr const char* kMarkName = ".corvanta-export";

constexpr const char* kMarkText = "Written by corvanta-headless --export; a later export replaces this folder.\n";

struct ExportFolderState {
    std::string target;    // DIR, absolute
    std::string staging;   // beside it, absolute
    int stagingLock = -1;  // the staging folder, locked while this export lives
    std::string failure;
    std::set<std::string, std::less<>> written;
    bool audioOpen = false;
    std::string audioName;
};
ExportFolderState folder;

std::string Reason(int err) { return std::strerror(err ? err : EIO); }

// A relative name of plain parts: letters, digits, ".", "_" and "-", no part empty or
// starting with a dot.
bool PlainName(std::string_view name) {
    if (name.empty() || name.size() > 200) return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view part = name.substr(start, end - start);
        if (part.empty() || part[0] == '.') return false;
        for (char c : part) {
            const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                               c == '_' || c == '-';
            if (!plain) return false;
        }
        start = end + 1;
    }
    return true;
}

[[noreturn]] void Fail(std::string_view name, const std::string& why, pc::CallSite where) {
    if (folder.failure.empty()) folder.failure = std::string(name) + ": " + why;
    pc::RunError(pc::kDiskWriteError, where);
}

// The staging path of a new export file, its folders made; fails the run when the name
// is not plain, was written before, or its folder cannot be made.
std::string NewFilePath(std::string_view name, pc::CallSite where) {
    if (folder.staging.empty()) Fail(name, "no export folder", where);
    if (!PlainName(name)) Fail(name, "not a plain relative name", where);
    if (!folder.written.emplace(name).second) Fail(name, "written twice", where);
    const fs::path path = fs::path(folder.staging) / std::string(name);
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) Fail(name, ec.message(), where);
    return path.string();
}

bool WriteAll(int fd, const char* p, size_t size) { return WriteAllTo(fd, p, size); }

// Whether `name` is the name of a staging folder of an export into `dir`: ".DIR.XXXXXX".
bool StagingName(std::string_view name, const std::string& dir) {
    return name.size() == dir.size() + 8 && name[0] == '.' && name.substr(1, dir.size()) == dir &&
           TemporaryName(name.substr(1));
}

// Removes an export's folder (a staging folder, an earlier export) with its mark last,
// so that what a failed or killed removal leaves is still known for an export's and the
// next export's sweep takes it. False with `error`.
bool RemoveExport(const std::string& path, std::error_code& error) {
    error.clear();
    for (const auto& entry : fs::directory_iterator(path, error)) {
        if (entry.path().filename() == kMarkName) continue;
        fs::remove_all(entry.path(), error);
        if (error) return false;
    }
    if (error) return false;
    fs::remove(fs::path(path) / kMarkName, error);
    if (!error) fs::remove(path, error);
    return !error;
}

// Empty, or an earlier export.
bool Replaceable(const fs::path& dir) {
    std::error_code ec;
    if (fs::is_regular_file(fs::symlink_status(dir / kMarkName, ec))) return true;
    return fs::is_empty(dir, ec) && !ec;
}

}  // namespace

bool BeginExportFolder(const std::string& dir, std::string& error) {
    folder = ExportFolderState{};
    std::error_code ec;
    if (dir.empty()) {
        error = "the export folder needs a name";
        return false;
    }
    fs::path target = fs::absolute(dir, ec).lexically_normal();
    if (!target.has_filename()) target = target.parent_path();  // "DIR/"
    if (ec || target == target.root_path()) {
        error = "cannot be used as the export folder";
        return false;
    }
    const fs::file_status status = fs::symlink_status(target, ec);
    if (fs::exists(status)) {
        if (fs::is_symlink(status) || !fs::is_directory(status)) {
            error = "is not a folder (the export writes a folder of its own)";
            return false;
        }
        if (!Replaceable(target)) {
            error = "holds other files: the export replaces only an empty folder or an earlier export";
            return false;
        }
    }
    fs::create_directories(target.parent_path(), ec);
    if (ec) {
        error = "cannot make its parent folder: " + ec.message();
        return false;
    }
    // What killed exports into DIR left beside it: their staging folders, and an earlier
    // export swapped out and not yet removed. Only folders no live export holds, and only
    // empty ones or those that carry the export's mark.
    const std::string name = target.filename().string();
    std::string swept;
    if (!RemoveDeadFolders(
            target.parent_path().string(), [&](std::string_view entry) { return StagingName(entry, name); },
            [](const std::string& path) { return fs::is_regular_file(fs::symlink_status(path + "/" + kMarkName)); },
            swept, RemoveExport)) {
        error = "cannot be exported to: a dead export's staging folder cannot be removed: " + swept;
        return false;
    }
    std::string pattern = (target.parent_path() / (std::string(".") + name + ".XXXXXX")).string();
    const int lock = CreateLockedFolder(pattern);
    if (lock < 0) {
        error = "cannot make a staging folder beside it: " + Reason(errno);
        return false;
    }
    folder.stagingLock = lock;
    folder.staging = pattern;
    // The mark first, so that a staging folder a killed export leaves is known for one.
    const std::string mark = pattern + "/" + kMarkName;
    const int fd = ::open(mark.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    bool marked = fd >= 0 && WriteAll(fd, kMarkText, std::strlen(kMarkText));
    int why = errno;
    if (fd >= 0 && ::close(fd) != 0 && marked) {
        marked = false;
        why = errno;
    }
    if (!marked) {
        error = "cannot make a staging folder beside it: " + Reason(why);
        AbandonExportFolder();
        return false;
    }
    ::chmod(
        pattern.c_str(), 0755 & ~[] {
            mode_t m = ::umask(0);
            ::umask(m);
            return m;
        }());
    folder.target = target.string();
    return true;
}

const std::string& ExportStagingFolder() { return folder.staging; }
const std::string& ExportFailure() { return folder.failure; }

bool CopyIntoExportFolder(const std::string& from, const std::vector<std::string>& names, std::string& error) {
    for (const std::string& name : names) {
        std::error_code ec;
        const fs::path source = fs::path(from) / name;
        if (!fs::is_regular_file(source, ec)) {
            error = source.string() + " is missing";
            return false;
        }
        if (!folder.written.emplace(name).second ||
            !fs::copy_file(source, fs::path(folder.staging) / name, fs::copy_options::none, ec)) {
            error = source.string() + " cannot be copied: " + (ec ? ec.message() : "written twice");
            return false;
        }
    }
    return true;
}

bool CommitExportFolder(std::string& error) {
    // Everything on the disk before the folder takes DIR's place.
    if (::syncfs(folder.stagingLock) != 0) {
        error = "cannot be completed: " + Reason(errno);
        AbandonExportFolder();
        return false;
    }
    std::error_code ec;
    const std::string parent = fs::path(folder.target).parent_path().string();
    int earlier = -1;  // DIR as it was, locked until it is removed
    // A DIR that another export put in place meanwhile is exchanged as an earlier one.
    bool placed = false;
    if (!fs::exists(fs::symlink_status(folder.target, ec))) {
        int done = ::renameat2(AT_FDCWD, folder.staging.c_str(), AT_FDCWD, folder.target.c_str(), RENAME_NOREPLACE);
        if (done != 0 && errno == EINVAL) done = ::rename(folder.staging.c_str(), folder.target.c_str());
        placed = done == 0;
        if (!placed && errno != EEXIST && errno != ENOTEMPTY) {
            error = "cannot be put in place: " + Reason(errno) + "; it stays as it was";
            AbandonExportFolder();
            return false;
        }
    }
    if (!placed) {
        earlier = ::open(folder.target.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (earlier >= 0) LockDescriptor(earlier, true);
        // The earlier export and the new one change places in one step; the earlier one
        // then stands at the staging name and is removed.
        if (::renameat2(AT_FDCWD, folder.staging.c_str(), AT_FDCWD, folder.target.c_str(), RENAME_EXCHANGE) != 0) {
            error = "cannot be replaced: " + Reason(errno) + "; it stays as it was";
            if (earlier >= 0) ::close(earlier);
            AbandonExportFolder();
            return false;
        }
    }
    bool ok = SyncFolder(parent);
    if (!ok) error = "is in place, but its folder cannot be synced: " + Reason(errno);
    if (earlier >= 0) {
        RemoveExport(folder.staging, ec);
        if (ec && ok) {
            error =
                "is in place, but the earlier export cannot be removed from " + folder.staging + ": " + ec.message();
            ok = false;
        }
        ::close(earlier);
    }
    folder.staging.clear();
    AbandonExportFolder();
    return ok;
}

void AbandonExportFolder() {
    if (folder.audioOpen) {
        std::string ignored;
        HeadlessFinishAudio(ignored);
        folder.audioOpen = false;
    }
    if (!folder.staging.empty()) {
        std::error_code ec;
        RemoveExport(folder.staging, ec);
        // Said, not left silently: the next export removes what is left.
        if (ec)
            std::fprintf(stderr, "corvanta-headless: cannot remove the staging folder %s: %s\n", folder.staging.c_str(),
                         ec.message().c_str());
        folder.staging.clear();
    }
    if (folder.stagingLock >= 0) ::close(folder.stagingLock);
    folder.stagingLock = -1;
}

// ----- the virtual PC's export services

void pc::ExportFile(std::string_view name, std::string_view bytes, CallSite where) {
    const std::string path = NewFilePath(name, where);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) Fail(name, Reason(errno), where);
    if (!WriteAll(fd, bytes.data(), bytes.size())) {
        const int err = errno;
        ::close(fd);
        Fail(name, Reason(err), where);
    }
    if (::close(fd) != 0) Fail(name, Reason(errno), where);
}

std::string pc::ScreenPicture(CallSite where) {
    std::vector<uint8_t> rgb;
    int width = 0, height = 0;
    RenderScreen(rgb, width, height);
    char* bytes = nullptr;
    size_t size = 0;
    std::FILE* out = ::open_memstream(&bytes, &size);
    if (!out) Fail("a picture", Reason(errno), where);
    const bool written = WritePng(out, rgb, width, height);
    const bool closed = std::fclose(out) == 0;
    std::string picture = written && closed ? std::string(bytes, size) : std::string();
    std::free(bytes);
    if (picture.empty()) Fail("a picture", "cannot be made", where);
    return picture;
}

void pc::BeginExportAudio(std::string_view name, CallSite where) {
    const std::string path = NewFilePath(name, where);
    if (folder.audioOpen || !HeadlessStreamAudio(path)) Fail(name, "cannot be created", where);
    folder.audioOpen = true;
    folder.audioName = name;
}

void pc::EndExportAudio(CallSite where) {
    if (!folder.audioOpen) Fail("the audio", "not begun", where);
    folder.audioOpen = false;
    // The capture's writes keep no reason of their own; a full disk is the usual one, seen
    // while the capture still takes its room.
    struct statvfs disk {};
    const bool full = ::statvfs(folder.staging.c_str(), &disk) == 0 && disk.f_bavail == 0;
    std::string why;
    if (!HeadlessFinishAudio(why)) Fail(folder.audioName, full ? Reason(ENOSPC) : why, where);
}
