// DOS: record files in the current directory, the heap, the console, the exit handler
// and runtime errors.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/core/machine.h"
#include "platform/host_files.h"

namespace {

// DOS accepts 8.3 names of letters, digits and a few marks; anything else (a path
// separator, a wildcard, a control character) cannot name a file in the current
// directory.
bool ValidDosName(const char* name) {
    static const char* const kAllowed = "!#$%&'()-@^_`{}~";
    size_t length = std::strlen(name);
    if (length == 0) return false;
    size_t dot = std::string_view(name).find('.');
    size_t base = dot == std::string_view::npos ? length : dot;
    if (base == 0 || base > 8) return false;
    if (dot != std::string_view::npos && (length - dot - 1 > 3 || std::strchr(name + dot + 1, '.'))) return false;
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (i == dot) continue;
        if (c >= 128 || std::isalnum(c) || std::strchr(kAllowed, c)) continue;
        return false;
    }
    return true;
}

uint16_t DosError(int err) {
    switch (err) {
        case ENOENT:
            return pc::kFileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
            return pc::kPathNotFound;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS:
        case EEXIST:
            return pc::kAccessDenied;
        default:
            return pc::kAccessDenied;
    }
}

// Why the last file operation failed, for the runtime error's line on standard error:
// the system's error number, or a reason of the DOS model's own.
struct FileFailure {
    int error = 0;
    std::string reason;
};
FileFailure lastFailure;

uint16_t SystemFailure(int error) {
    lastFailure = {error, {}};
    return DosError(error);
}

uint16_t OwnFailure(uint16_t code, const char* reason) {
    lastFailure = {0, reason};
    return code;
}

std::string FailureReason(const FileFailure& f) {
    if (!f.reason.empty()) return f.reason;
    switch (f.error) {
        case EISDIR:
            return "is a folder";
        case ENOENT:
            return "no such file";
        case ENOTDIR:
            return "a part of its path is not a folder";
        case EACCES:
        case EPERM:
            return "permission denied";
        case EROFS:
            return "the file system is read-only";
        case ENOSPC:
            return "the disk is full";
        case ELOOP:
            return "is a symbolic link";
        case 0:
            return "failed";
        default:
            return std::strerror(f.error);
    }
}

Machine::OpenFile* FileOf(int handle) {
    if (handle < 0 || static_cast<size_t>(handle) >= machine.files.size()) return nullptr;
    auto& f = machine.files[static_cast<size_t>(handle)];
    return f.stream ? &f : nullptr;
}

int NewHandle(std::FILE* stream, const char* name, const std::string& temporary = {}) {
    for (size_t i = 0; i < machine.files.size(); ++i) {
        if (!machine.files[i].stream) {
            machine.files[i] = {stream, name, temporary};
            return static_cast<int>(i);
        }
    }
    machine.files.push_back({stream, name, temporary});
    return static_cast<int>(machine.files.size() - 1);
}

void LogOpen(const char* name) {
    if (machine.keepLogs) machine.openLog.push_back(name);
}

// The text files a killed run may have left half written: `.NAME.rev.XXXXXX`, the
// temporary files of the reviews the magazine saves. No other name is swept, so a
// reader's own dot files in the folder (often the home folder) are never touched.
bool TextFileTemporaryTarget(std::string_view target) {
    if (target.size() < 5 || !ValidDosName(std::string(target).c_str())) return false;
    const std::string_view extension = target.substr(target.size() - 4);
    return extension[0] == '.' && std::tolower(static_cast<unsigned char>(extension[1])) == 'r' &&
           std::tolower(static_cast<unsigned char>(extension[2])) == 'e' &&
           std::tolower(static_cast<unsigned char>(extension[3])) == 'v';
}

// How a file is opened: an existing one for reading and writing, or one created (or
// truncated) for reading and writing or for writing only.
enum class OpenMode { Existing, Create, CreateWriteOnly };

// Opens `name` in the current directory without ever following a symbolic link. A
// created file is always a regular file of this directory and of this name alone: an
// existing regular file with no other name is truncated; anything else standing under
// the name (a link, a pipe, a device, a file hard-linked under other names too) is
// removed and a new file made in its place, so nothing is written through it.
uint16_t OpenDescriptor(const char* name, OpenMode mode, int& fd) {
    const int access = mode == OpenMode::CreateWriteOnly ? O_WRONLY : O_RDWR;
    const int common = access | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    fd = -1;
    if (mode == OpenMode::Existing) {
        fd = ::open(name, common);
    } else {
        struct stat st {};
        const bool replace =
            ::lstat(name, &st) == 0 && !S_ISDIR(st.st_mode) && (!S_ISREG(st.st_mode) || st.st_nlink > 1);
        if (replace && ::unlink(name) != 0) return SystemFailure(errno);
        fd = ::open(name, common | O_CREAT | O_TRUNC, 0666);
    }
    if (fd < 0) return errno == ELOOP ? OwnFailure(pc::kAccessDenied, "is a symbolic link") : SystemFailure(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        fd = -1;
        return OwnFailure(pc::kAccessDenied, "not a regular file");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return 0;
}

uint16_t OpenStream(int& handle, const char* name, OpenMode mode) {
    LogOpen(name);
    if (!ValidDosName(name)) return OwnFailure(pc::kPathNotFound, "not a DOS file name");
    int fd = -1;
    if (uint16_t e = OpenDescriptor(name, mode, fd)) return e;
    std::FILE* stream = ::fdopen(fd, mode == OpenMode::CreateWriteOnly ? "wb" : "r+b");
    if (!stream) {
        uint16_t e = SystemFailure(errno);
        ::close(fd);
        return e;
    }
    handle = NewHandle(stream, name);
    return 0;
}

// A file operation failed: the run ends with the DOS error, and its line on standard
// error names the operation, the file and why ("cannot create kebissue.idx: is a folder").
[[noreturn]] void FileError(uint16_t code, pc::CallSite where, const char* operation, std::string_view name) {
    machine.runtimeErrorDetail =
        std::string("cannot ") + operation + " " + std::string(name) + ": " + FailureReason(lastFailure);
    lastFailure = {};
    pc::RunError(code, where);
}

// The handle names no open file.
[[noreturn]] void NotOpen(pc::CallSite where, const char* operation) {
    lastFailure = {0, "not open"};
    FileError(pc::kFileNotOpen, where, operation, "a file");
}

// The code location of a runtime error: a segment per source file and the line.
pc::FarPointer CodeLocation(const pc::CallSite& where) {
    std::string_view file = where.file_name();
    size_t slash = file.find_last_of('/');
    if (slash != std::string_view::npos) file.remove_prefix(slash + 1);
    uint16_t segment = 0x1000;
    for (char c : file) segment = static_cast<uint16_t>(segment * 31 + static_cast<unsigned char>(c));
    return pc::FarPointer{segment, static_cast<uint16_t>(where.line())};
}

void Mirror(std::string_view utf8) {
    machine.consoleOutput += utf8;
    if (machine.mirrorToStdout) {
        std::fwrite(utf8.data(), 1, utf8.size(), stdout);
        std::fflush(stdout);
    }
}

void ScrollIfNeeded() {
    if (machine.cursorRow < 25) return;
    std::memmove(machine.textBuffer.data(), machine.textBuffer.data() + 80, 80 * 24 * sizeof(uint16_t));
    for (std::size_t c = 0; c < 80; ++c) machine.textBuffer[24 * 80 + c] = 0x0720;
    machine.cursorRow = 24;
}

}  // namespace

// ----- files

uint16_t pc::TryOpenRecordFile(pc::RecordFile& file, const char* name, uint16_t recordSize) {
    SyncClock();
    file.recordSize = recordSize ? recordSize : 1;
    return OpenStream(file.handle, name, OpenMode::Existing);
}

pc::RecordFile pc::OpenRecordFile(const char* name, uint16_t recordSize, pc::CallSite where) {
    pc::RecordFile file;
    if (uint16_t e = pc::TryOpenRecordFile(file, name, recordSize)) FileError(e, where, "open", name);
    return file;
}

pc::RecordFile pc::CreateRecordFile(const char* name, uint16_t recordSize, pc::CallSite where) {
    SyncClock();
    pc::RecordFile file;
    file.recordSize = recordSize ? recordSize : 1;
    // Recorded before it is made, so that a run killed at any moment leaves a record
    // that names it (run_folder.cpp): the next run knows it for one of ours.
    if (ValidDosName(name) && !RecordRunFile(name, true))
        FileError(SystemFailure(errno), where, "create",
                  std::string(name) + " (its record in " + kRunFolderLockName + ")");
    if (uint16_t e = OpenStream(file.handle, name, OpenMode::Create)) FileError(e, where, "create", name);
    return file;
}

void pc::SeekRecord(pc::RecordFile& file, int32_t record, pc::CallSite where) {
    auto* f = FileOf(file.handle);
    if (!f) NotOpen(where, "seek in");
    if (record < 0 || std::fseek(f->stream, static_cast<long>(record) * file.recordSize, SEEK_SET) != 0) {
        if (record < 0) {
            OwnFailure(0, "a record before its start");
        } else {
            SystemFailure(errno);
        }
        FileError(pc::kDiskReadError, where, "seek in", f->name);
    }
}

namespace {

// The file's length in bytes; the position stays where it was.
long FileLength(pc::RecordFile& file, pc::CallSite where) {
    auto* f = FileOf(file.handle);
    if (!f) NotOpen(where, "measure");
    long here = std::ftell(f->stream);
    std::fseek(f->stream, 0, SEEK_END);
    long size = std::ftell(f->stream);
    std::fseek(f->stream, here, SEEK_SET);
    return size;
}

}  // namespace

int32_t pc::FileSizeInRecords(pc::RecordFile& file, pc::CallSite where) {
    return static_cast<int32_t>(FileLength(file, where) / file.recordSize);
}

bool pc::AtEndOfFile(pc::RecordFile& file, pc::CallSite where) {
    long size = FileLength(file, where);
    return std::ftell(FileOf(file.handle)->stream) >= size;
}

uint16_t pc::TryReadRecords(pc::RecordFile& file, void* buffer, uint16_t count) {
    auto* f = FileOf(file.handle);
    if (!f || count == 0) return 0;
    std::fseek(f->stream, 0, SEEK_CUR);  // switching between writing and reading
    size_t got = std::fread(buffer, file.recordSize, count, f->stream);
    return static_cast<uint16_t>(got);
}

void pc::ReadRecords(pc::RecordFile& file, void* buffer, uint16_t count, pc::CallSite where) {
    auto* f = FileOf(file.handle);
    if (!f) NotOpen(where, "read");
    if (pc::TryReadRecords(file, buffer, count) != count) {
        if (std::ferror(f->stream)) {
            SystemFailure(errno);
        } else {
            OwnFailure(0, "the file ends early");
        }
        FileError(pc::kDiskReadError, where, "read", f->name);
    }
}

void pc::WriteRecords(pc::RecordFile& file, const void* buffer, uint16_t count, pc::CallSite where) {
    auto* f = FileOf(file.handle);
    if (!f) NotOpen(where, "write");
    std::fseek(f->stream, 0, SEEK_CUR);
    if (std::fwrite(buffer, file.recordSize, count, f->stream) != count) {
        SystemFailure(errno);
        FileError(pc::kDiskWriteError, where, "write", f->name);
    }
}

void pc::CloseFile(pc::RecordFile& file, pc::CallSite where) {
    auto* f = FileOf(file.handle);
    if (!f) NotOpen(where, "close");
    int rc = std::fclose(f->stream);
    f->stream = nullptr;
    file.handle = -1;
    if (rc != 0) {
        SystemFailure(errno);
        FileError(pc::kDiskWriteError, where, "write", f->name);
    }
}

void pc::DeleteFile(const char* name, pc::CallSite where) {
    SyncClock();
    if (!ValidDosName(name)) FileError(OwnFailure(pc::kPathNotFound, "not a DOS file name"), where, "delete", name);
    if (::unlink(name) != 0) {
        if (errno == ENOENT) RecordRunFile(name, false);
        FileError(SystemFailure(errno), where, "delete", name);
    }
    RecordRunFile(name, false);
}

uint16_t pc::TryDeleteFile(const char* name) {
    if (!ValidDosName(name)) return pc::kPathNotFound;
    const bool removed = ::unlink(name) == 0;  // a file, never a folder (as DOS)
    const int err = errno;
    if (removed || err == ENOENT) RecordRunFile(name, false);
    return removed ? 0 : DosError(err);
}

// A text file is written under a temporary name beside it and renamed into place when
// it is closed, so that a reader finds either the earlier file or the whole new one:
// after a failed write (runtime error 101) or a killed run the earlier file stays.
pc::TextFile pc::CreateTextFile(const char* name, pc::CallSite where) {
    SyncClock();
    LogOpen(name);
    if (!ValidDosName(name)) FileError(OwnFailure(pc::kPathNotFound, "not a DOS file name"), where, "create", name);
    struct stat st {};
    if (::lstat(name, &st) == 0 && S_ISDIR(st.st_mode)) FileError(SystemFailure(EISDIR), where, "create", name);
    HostOutput output;
    std::string why;
    if (!OpenHostOutput(output, name, false, why)) FileError(SystemFailure(errno), where, "create", name);
    pc::TextFile file;
    file.handle = NewHandle(output.file, name, output.temporary);
    return file;
}

namespace {

// The text file's handle closed and its temporary file removed.
void AbandonTextFile(pc::TextFile& file) {
    auto* f = FileOf(file.handle);
    HostOutput output{f->name, f->temporary, f->stream};
    AbandonHostOutput(output);
    *f = {};
    file.handle = -1;
}

}  // namespace

void pc::WriteTextLine(pc::TextFile& file, std::string_view cp437, pc::CallSite where) {
    auto* f = FileOf(file.handle);
    if (!f) NotOpen(where, "write");
    if (std::fwrite(cp437.data(), 1, cp437.size(), f->stream) != cp437.size() ||
        std::fwrite("\r\n", 1, 2, f->stream) != 2) {
        SystemFailure(errno);
        const std::string name = f->name;
        AbandonTextFile(file);
        FileError(pc::kDiskWriteError, where, "write", name);
    }
}

void pc::CloseTextFile(pc::TextFile& file, pc::CallSite where) {
    auto* f = FileOf(file.handle);
    if (!f) NotOpen(where, "close");
    HostOutput output{f->name, f->temporary, f->stream};
    const std::string name = f->name;
    *f = {};
    file.handle = -1;
    std::string why;
    if (!FinishHostOutput(output, true, why)) {
        OwnFailure(0, why.c_str());
        FileError(pc::kDiskWriteError, where, "write", name);
    }
    BackendTextFileClosed(name.c_str());
}

std::string pc::FileFailureReason() { return FailureReason(lastFailure); }

void RemoveStaleTextFileTemporaries() { RemoveStaleTemporaries("", TextFileTemporaryTarget); }

// ----- heap

void* pc::Allocate(uint32_t bytes) {
    if (bytes > pc::LargestFreeBlock()) pc::RunError(pc::kHeapOverflow);
    void* block = std::malloc(bytes ? bytes : 1);
    if (!block) pc::RunError(pc::kHeapOverflow);
    machine.heapUsed += bytes;
    return block;
}

void pc::Release(void* block, uint32_t bytes) {
    if (!block) return;
    std::free(block);
    machine.heapUsed = bytes > machine.heapUsed ? 0 : machine.heapUsed - bytes;
}

uint32_t pc::LargestFreeBlock() { return machine.heapBudget - machine.heapUsed; }

// ----- console

void pc::WriteText(std::string_view cp437) {
    SyncClock();
    {
        std::lock_guard lock(deviceMutex);
        for (char ch : cp437) {
            if (machine.cursorColumn >= 80) {
                machine.cursorColumn = 0;
                ++machine.cursorRow;
                ScrollIfNeeded();
            }
            machine.textBuffer[static_cast<size_t>(machine.cursorRow * 80 + machine.cursorColumn)] =
                static_cast<uint16_t>(static_cast<uint8_t>(ch) | machine.textAttribute << 8);
            ++machine.cursorColumn;
        }
        machine.screenChanged = true;
    }
    Mirror(Cp437ToUtf8(cp437));
}

void pc::EndLine() {
    {
        std::lock_guard lock(deviceMutex);
        machine.cursorColumn = 0;
        ++machine.cursorRow;
        ScrollIfNeeded();
        machine.screenChanged = true;
    }
    Mirror("\n");
}

void pc::SetTextColour(uint8_t colour) {
    machine.textAttribute = static_cast<uint8_t>((machine.textAttribute & 0xF0) | (colour & 0x0F));
}

void MirrorConsole(bool on) { machine.mirrorToStdout = on; }
const std::string& ConsoleOutput() { return machine.consoleOutput; }
const std::vector<std::string>& OpenedFiles() { return machine.openLog; }

std::vector<std::string> TextScreenLines() {
    std::vector<std::string> lines;
    for (int r = 0; r < 25; ++r) {
        std::string cp;
        for (int c = 0; c < 80; ++c)
            cp += static_cast<char>(machine.textBuffer[static_cast<size_t>(r * 80 + c)] & 0xFF);
        while (!cp.empty() && (cp.back() == ' ' || cp.back() == '\0')) cp.pop_back();
        lines.push_back(Cp437ToUtf8(cp));
    }
    return lines;
}

// ----- process

void pc::SetExitHandler(pc::ExitHandler handler) { machine.exitHandler = handler; }
void pc::ClearExitHandler() { machine.exitHandler = nullptr; }

void pc::ExitProgram(int code) {
    if (pc::ExitHandler handler = machine.exitHandler) {
        machine.exitHandler = nullptr;  // an exit routine runs at most once
        handler();
    }
    throw ProgramExit{code};
}

void pc::RunError(uint16_t code, pc::CallSite where) {
    machine.runtimeError = code;
    machine.runtimeErrorAddress = CodeLocation(where);
    if (insideInterrupt) {
        // An interrupt routine cannot end the run from the middle of the foreground's
        // work: the foreground takes the error at its next platform call.
        machine.deferredRuntimeError = true;
        throw InterruptAbort{};
    }
    RaiseRuntimeError();
}

void RaiseRuntimeError() {
    uint16_t code = machine.runtimeError;
    machine.deferredRuntimeError = false;
    // Whatever screen the program shows for it, standard error gets the error in one
    // line, with the file operation that failed when one did.
    if (machine.mirrorToStdout) {
        const std::string& detail = machine.runtimeErrorDetail;
        char line[48];
        std::snprintf(line, sizeof line, "runtime error %u at %04X:%04X", code, machine.runtimeErrorAddress.segment,
                      machine.runtimeErrorAddress.offset);
        BackendErrorLine(detail.empty() ? std::string(line) : line + (": " + detail));
    }
    if (pc::ExitHandler handler = machine.exitHandler) {
        machine.exitHandler = nullptr;
        handler();
    }
    // No handler took over: the runtime's own one-line report.
    char report[64];
    std::snprintf(report, sizeof report, "Runtime error %u at %04X:%04X.", code, machine.runtimeErrorAddress.segment,
                  machine.runtimeErrorAddress.offset);
    if (machine.cursorColumn != 0) pc::EndLine();
    pc::WriteText(report);
    pc::EndLine();
    throw ProgramExit{code > 255 ? 255 : code};
}

uint16_t pc::RuntimeErrorCode() { return machine.runtimeError; }
const std::string& RuntimeErrorDetail() { return machine.runtimeErrorDetail; }
pc::FarPointer pc::RuntimeErrorAddress() { return machine.runtimeErrorAddress; }
