// The export folder: a staging folder beside DIR that takes DIR's place whole.
#include "platform/headless/export_folder.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "platform/core/backend_services.h"
#include "platform/headless/export_folder_archive.h"
#include "platform/headless/headless.h"
#include "platform/headless/headless_script.h"
#include "platform/host_files.h"

namespace fs = std::filesystem;

namespace {

// Marks a folder as an export and lists every file the export wrote there with its
// SHA-256, so that a later export replaces the folder only while it holds those files
// alone, as they were written. A staging folder holds it from the start (with no files
// listed), so that one a dead export left is known for the export's own.
constexpr const char* kMarkName = ".corvanta-export";
constexpr const char* kMarkHeader =
    "# Written by corvanta-headless --export: the files below, each with its SHA-256, as sha256sum lists them.\n"
    "# A later export replaces this folder only while it holds these files alone, unchanged.\n";
constexpr uint32_t kAudioRate = 22050;  // the headless machine's audio output (HeadlessWav)

struct ExportFolderState {
    std::string target;    // DIR, absolute
    std::string staging;   // beside it, absolute
    int stagingLock = -1;  // the staging folder, locked while this export lives
    std::string failure;
    std::set<std::string, std::less<>> written;
    std::set<std::string, std::less<>> copied;  // the browser build among them
    bool audioOpen = false;
    std::vector<std::string> audioNames;  // the files the audio output goes to
    size_t audioStart = 0;                // its first sample in HeadlessWav
};
ExportFolderState folder;

std::string Reason(int err) { return std::strerror(err ? err : EIO); }

// A relative name of plain parts: letters, digits, ".", "_" and "-", no part empty or
// starting with a dot.
bool PlainName(std::string_view name) {
    if (name.empty() || name.size() > 200) return false;
    size_t start = 0;
    // `<=` lets the loop see the empty part after a trailing slash: for "a/" the second round
    // starts at 2, the size, finds an empty part and refuses the name.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view part = name.substr(start, end - start);
        // This refuses "..", which would climb out of the staging folder, and the mark file's own
        // name.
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

// Keeps the first reason only. Callers rely on this not returning: they have no error path after
// it.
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

// A new file of the staging folder, written whole. False with `error`: "NAME: reason".
bool WriteStagingFile(const std::string& name, std::string_view bytes, std::string& error) {
    const std::string path = folder.staging + "/" + name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        error = name + ": " + Reason(errno);
        return false;
    }
    if (!WriteAll(fd, bytes.data(), bytes.size())) {
        const int err = errno;
        ::close(fd);
        error = name + ": " + Reason(err);
        return false;
    }
    if (::close(fd) != 0) {
        error = name + ": " + Reason(errno);
        return false;
    }
    return true;
}

bool ReadWhole(const fs::path& path, std::string& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    bytes.clear();
    char block[65536];
    ssize_t n = 0;
    while ((n = ::read(fd, block, sizeof block)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) bytes.append(block, static_cast<size_t>(n));
    ::close(fd);
    return n == 0;
}

// The files an earlier export in `dir` lists in its mark, with their SHA-256; false when
// there is no mark.
bool MarkedFiles(const fs::path& dir, std::map<std::string, std::string, std::less<>>& files) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(dir / kMarkName, ec))) return false;
    std::string text;
    if (fs::file_size(dir / kMarkName, ec) > (1u << 22) || !ReadWhole(dir / kMarkName, text)) return true;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string_view line = std::string_view(text).substr(at, end - at);
        at = end + 1;
        if (line.size() > 66 && line[0] != '#' && line.substr(64, 2) == "  ")
            files.emplace(std::string(line.substr(66)), std::string(line.substr(0, 64)));
    }
    return true;
}

// Whether `dir` may take the export: it is empty, or it holds an earlier export's files
// alone, as they were written. Otherwise `why` names the first entry (in name order)
// that is not one of them.
bool Replaceable(const fs::path& dir, std::string& why) {
    std::map<std::string, std::string, std::less<>> files;
    const bool marked = MarkedFiles(dir, files);
    std::error_code ec;
    std::vector<std::pair<std::string, fs::file_type>> entries;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().lexically_relative(dir).generic_string();
        const fs::file_type type = it->symlink_status(ec).type();
        if (name == kMarkName) continue;
        entries.emplace_back(name, type);
        // A folder none of the listed files is in is foreign whole: not walked.
        const auto under = files.lower_bound(name + "/");
        if (type == fs::file_type::directory &&
            (under == files.end() || under->first.compare(0, name.size() + 1, name + "/") != 0))
            it.disable_recursion_pending();
    }
    if (ec) {
        why = "cannot be read: " + ec.message();
        return false;
    }
    std::sort(entries.begin(), entries.end());
    if (marked && files.empty() && !entries.empty()) {
        why = "holds an export whose mark lists no files (an older corvanta-headless wrote it): remove it first";
        return false;
    }
    for (const auto& [name, type] : entries) {
        const auto listed = files.find(name);
        if (type == fs::file_type::directory) {
            const auto under = files.lower_bound(name + "/");
            if (under != files.end() && under->first.compare(0, name.size() + 1, name + "/") == 0) continue;
        } else if (type == fs::file_type::regular && listed != files.end()) {
            if (std::string sum; Sha256OfFile((dir / name).string(), sum) && sum == listed->second) continue;
            why = "holds " + name + ", changed since the export wrote it";
            return false;
        }
        why = "holds " + name + ", which is not the export's: it replaces only an empty folder or an earlier export " +
              "of its own, whole (keep your own files beside the folder, not in it)";
        return false;
    }
    return true;
}

// The staging folders of this export's target, ".DIR.XXXXXX" beside it.
bool StagingName(std::string_view name, std::string_view base) {
    return name.size() == base.size() + 8 && name[0] == '.' && name.substr(1, base.size()) == base &&
           TemporaryName(name);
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

// DIR as an absolute path, when it may take the export: missing, an empty folder or an
// earlier export (Replaceable). False with `error`.
bool UsableTarget(const std::string& dir, fs::path& target, std::string& error) {
    std::error_code ec;
    if (dir.empty()) {
        error = "the export folder needs a name";
        return false;
    }
    target = fs::absolute(dir, ec).lexically_normal();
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
        if (!Replaceable(target, error)) return false;
    }
    return true;
}

// The files about the others, in the staging folder: with `siteUrl` the pages'
// addresses (sitemap.xml), then every file's SHA-256 and all of them in one ZIP (with the
// list of their sums, so that an unpacked copy can be checked too), then the list with the
// ZIP's own sum (SHA256SUMS), and the mark that lists them all. False with `error`.
bool WriteAboutFiles(std::string_view siteUrl, std::string& error) {
    if (!siteUrl.empty()) {
        std::vector<std::string> pages;
        for (const std::string& name : folder.written)
            if (name.size() > 5 && name.compare(name.size() - 5, 5, ".html") == 0 && !folder.copied.count(name))
                pages.push_back(name);
        if (!WriteStagingFile("sitemap.xml", SitemapXml(siteUrl, pages), error)) return false;
        folder.written.emplace("sitemap.xml");
    }
    std::vector<ArchiveMember> members;
    std::map<std::string, std::string> sums;
    for (const std::string& name : folder.written) {
        ArchiveMember m{name, {}};
        if (!ReadWhole(fs::path(folder.staging) / name, m.bytes)) {
            const int err = errno;
            error = name + ": " + Reason(err);
            return false;
        }
        sums[name] = Sha256SumLine(m.bytes, name);
        members.push_back(std::move(m));
    }
    std::string list;
    for (const auto& [name, line] : sums) list += line;
    members.push_back({"SHA256SUMS", list});
    std::string zip;
    if (!ZipArchive(members, zip, error)) {
        error = "issue.zip: " + error;
        return false;
    }
    members.clear();
    if (!WriteStagingFile("issue.zip", zip, error)) return false;
    sums["issue.zip"] = Sha256SumLine(zip, "issue.zip");
    list.clear();
    for (const auto& [name, line] : sums) list += line;
    if (!WriteStagingFile("SHA256SUMS", list, error)) return false;
    std::string mark = kMarkHeader;
    sums["SHA256SUMS"] = Sha256SumLine(list, "SHA256SUMS");
    for (const auto& [name, line] : sums) mark += line;
    return WriteStagingFile(kMarkName, mark, error);
}

// The complete staging folder in DIR's place: renamed there while there is no DIR, else
// exchanged with DIR in one step once DIR is looked at again (an earlier export, which
// then stands at the staging name, `earlier` holding it locked). False with `error`; the
// staging folder is then removed and DIR stays as it was.
bool PutInPlace(int& earlier, std::string& error) {
    std::error_code ec;
    // A DIR that another export put in place meanwhile is exchanged as an earlier one.
    if (!fs::exists(fs::symlink_status(folder.target, ec))) {
        int done = ::renameat2(AT_FDCWD, folder.staging.c_str(), AT_FDCWD, folder.target.c_str(), RENAME_NOREPLACE);
        if (done != 0 && errno == EINVAL) done = ::rename(folder.staging.c_str(), folder.target.c_str());
        if (done == 0) return true;
        if (errno != EEXIST && errno != ENOTEMPTY) {
            error = "cannot be put in place: " + Reason(errno) + "; it stays as it was";
            AbandonExportFolder();
            return false;
        }
    }
    // Looked at again: the reader may have put a file in it, or put a file or a link in
    // its place, while the export ran.
    std::string why = "is not a folder (the export writes a folder of its own)";
    if (!fs::is_directory(fs::symlink_status(folder.target, ec)) || !Replaceable(folder.target, why)) {
        error = why + "; it stays as it was";
        AbandonExportFolder();
        return false;
    }
    earlier = ::open(folder.target.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (earlier >= 0) LockDescriptor(earlier, true);
    // The earlier export and the new one change places in one step; the earlier one then
    // stands at the staging name and is removed.
    if (::renameat2(AT_FDCWD, folder.staging.c_str(), AT_FDCWD, folder.target.c_str(), RENAME_EXCHANGE) != 0) {
        error = "cannot be replaced: " + Reason(errno) + "; it stays as it was";
        if (earlier >= 0) ::close(earlier);
        earlier = -1;
        AbandonExportFolder();
        return false;
    }
    return true;
}

}  // namespace

bool BeginExportFolder(const std::string& dir, std::string& error) {
    folder = ExportFolderState{};
    fs::path target;
    if (!UsableTarget(dir, target, error)) return false;
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) {
        error = "cannot make its parent folder: " + ec.message();
        return false;
    }
    // What killed exports into DIR left beside it: their staging folders, and an earlier
    // export swapped out and not yet removed. Only folders no live export holds, and only
    // empty ones or those that carry the export's mark.
    const std::string base = target.filename().string();
    std::string swept;
    if (!RemoveDeadFolders(
            target.parent_path().string(), [&](std::string_view name) { return StagingName(name, base); },
            [](const std::string& path) {
                std::error_code e;
                return fs::is_regular_file(fs::symlink_status(fs::path(path) / kMarkName, e));
            },
            swept, RemoveExport)) {
        error = "cannot be exported to: a dead export's staging folder cannot be removed: " + swept;
        return false;
    }
    std::string pattern = (target.parent_path() / (std::string(".") + base + ".XXXXXX")).string();
    const int lock = CreateLockedFolder(pattern);
    if (lock < 0) {
        error = "cannot make a staging folder beside it: " + Reason(errno);
        return false;
    }
    ::chmod(
        pattern.c_str(), 0755 & ~[] {
            mode_t m = ::umask(0);
            ::umask(m);
            return m;
        }());
    folder.target = target.string();
    folder.staging = pattern;
    folder.stagingLock = lock;
    // The mark first, so that a staging folder a killed export leaves is known for one.
    if (!WriteStagingFile(kMarkName, "# corvanta-headless --export: being written\n", error)) {
        error = "cannot make a staging folder beside it: " + error;
        AbandonExportFolder();
        return false;
    }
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
        folder.copied.emplace(name);
    }
    return true;
}

bool CommitExportFolder(std::string& error, std::string_view siteUrl) {
    const auto fail = [&](const std::string& why) {
        error = "cannot be completed: " + why + "; it stays as it was";
        AbandonExportFolder();
        return false;
    };
    if (!WriteAboutFiles(siteUrl, error)) return fail(error);
    // The mark must tell the whole folder, so that the next export may replace it.
    if (std::string why; !Replaceable(folder.staging, why)) return fail("the staging folder " + why);
    // Everything on the disk before the folder takes DIR's place.
    if (::syncfs(folder.stagingLock) != 0) return fail(Reason(errno));
    int earlier = -1;  // DIR as it was, locked until it is removed
    if (!PutInPlace(earlier, error)) return false;
    bool ok = SyncFolder(fs::path(folder.target).parent_path().string());
    if (!ok) error = "is in place, but its folder cannot be synced: " + Reason(errno);
    if (earlier >= 0) {
        std::error_code ec;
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
    if (folder.audioOpen) HeadlessCaptureAudio(false);
    folder.audioOpen = false;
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
        // Saved because close may set errno anew.
        const int err = errno;
        ::close(fd);
        Fail(name, Reason(err), where);
    }
    // Some file systems report a failed write only at close.
    if (::close(fd) != 0) Fail(name, Reason(errno), where);
}

std::string pc::ScreenPicture(CallSite where) {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    ScreenPixels(kPixelsArgb, pixels, width, height);
    char* bytes = nullptr;
    size_t size = 0;
    std::FILE* out = ::open_memstream(&bytes, &size);
    if (!out) Fail("a picture", Reason(errno), where);
    const bool written = WritePng(out, pixels, kPixelsArgb, width, height);
    const bool closed = std::fclose(out) == 0;
    std::string picture = written && closed ? std::string(bytes, size) : std::string();
    std::free(bytes);
    if (picture.empty()) Fail("a picture", "cannot be made", where);
    return picture;
}

void pc::BeginExportAudio(std::string_view name, CallSite where) {
    const bool flac = name.size() > 5 && name.substr(name.size() - 5) == ".flac";
    const bool wav = name.size() > 4 && name.substr(name.size() - 4) == ".wav";
    if (!flac && !wav) Fail(name, "names neither a .flac nor a .wav file", where);
    NewFilePath(name, where);
    if (folder.audioNames.empty()) {
        HeadlessCaptureAudio(true);
        folder.audioStart = HeadlessWav().size();
        folder.audioOpen = true;
    } else if (!folder.audioOpen) {
        Fail(name, "begun after the audio ended", where);
    }
    folder.audioNames.emplace_back(name);
}

void pc::EndExportAudio(CallSite where) {
    if (!folder.audioOpen) Fail("the audio", "not begun", where);
    folder.audioOpen = false;
    const std::vector<int16_t>& all = HeadlessWav();
    const std::vector<int16_t> samples(
        all.begin() + static_cast<std::ptrdiff_t>(std::min(folder.audioStart, all.size())), all.end());
    HeadlessCaptureAudio(false);
    for (const std::string& name : folder.audioNames) {
        std::string bytes, why;
        if (name.size() > 4 && name.substr(name.size() - 4) == ".wav") {
            bytes = EncodeWav(samples, kAudioRate);
        } else if (!EncodeFlac(samples, kAudioRate, bytes, why)) {
            Fail(name, why, where);
        }
        if (!WriteStagingFile(name, bytes, why)) Fail(name, why.substr(name.size() + 2), where);
    }
}
