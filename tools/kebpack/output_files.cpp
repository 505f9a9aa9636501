/*
 * Writes output files singly or as a set that replaces a whole folder in one step. For a set,
 * BeginOutputs makes a locked staging folder beside the target, StageOutput fills it file by file,
 * and CommitOutputs exchanges the two folders; AbandonOutputs drops a set that is not committed.
 * Stop signals are held from BeginOutputs until the set ends and are polled for in between. The
 * signal mask and the in-place flag belong to the process, not to the OutputSet, so one set is to
 * be open at a time.
 */
#include "output_files.h"

#include "platform/host_files.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

namespace fs = std::filesystem;

namespace {

std::string Reason(int err) { return err ? std::strerror(err) : "write error"; }

}  // namespace

bool WriteFileWith(const fs::path& path, const ProduceOutput& produce, std::string& error) {
    HostOutput output;
    std::string why;
    if (!OpenHostOutput(output, path.string(), true, why)) {
        error = "cannot be created: " + why;
        return false;
    }
    std::string produceError;
    // Cleared so that an errno found after `produce` does not stem from an earlier call.
    errno = 0;
    const bool produced = produce(output.file, produceError);
    if (FinishHostOutput(output, produced, why)) return true;
    error = produced ? "cannot be written: " + why : produceError;
    return false;
}

// Empty content skips fwrite, so `data` is not read when `size` is 0.
bool WriteWholeFile(const fs::path& path, const void* data, size_t size, std::string& error) {
    return WriteFileWith(
        path, [&](std::FILE* out, std::string&) { return size == 0 || std::fwrite(data, 1, size, out) == size; },
        error);
}

namespace {

const int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
// Meaningful only while stopsHeld is true.
sigset_t savedMask;
bool stopsHeld = false;
// Set by the exchange in CommitOutputs and reset by the next BeginOutputs or CommitOutputs. It can
// be true although CommitOutputs returned false, when a step after the exchange failed.
bool inPlace = false;

// The stop signals wait while the staging folder exists; once it is gone they take
// their course (kebpack build's handler, or the default).
void HoldStops() {
    sigset_t stops;
    sigemptyset(&stops);
    for (int number : kStopSignals) sigaddset(&stops, number);
    // A second call must not block again: it would overwrite savedMask with a mask that already
    // holds the stop signals, and ReleaseStops would then leave them blocked.
    if (!stopsHeld && sigprocmask(SIG_BLOCK, &stops, &savedMask) == 0) stopsHeld = true;
}

void ReleaseStops() {
    if (!stopsHeld) return;
    // Cleared before the mask is restored, because a pending signal can be delivered before
    // sigprocmask returns.
    stopsHeld = false;
    sigprocmask(SIG_SETMASK, &savedMask, nullptr);
}

// A blocked signal stays pending instead of interrupting, so the long steps ask here whether one
// has come. If the pending set cannot be read, the answer is no.
bool StopWaiting() {
    sigset_t waiting;
    if (sigpending(&waiting) != 0) return false;
    for (int number : kStopSignals)
        if (sigismember(&waiting, number) == 1) return true;
    return false;
}

// ".OUT.kebpack-XXXXXX" beside OUT, and an earlier kebpack's ".kebpack-staging-XXXXXX"
// inside it.
bool StagingName(std::string_view entry, const std::string& out) {
    // For OUT named `site` the prefix is `.site.kebpack-`, 14 characters, so a match has 20. The
    // older form has 17 and 6, hence 23.
    const std::string beside = "." + out + ".kebpack-";
    if (entry.size() == beside.size() + 6 && entry.substr(0, beside.size()) == beside) return true;
    return entry.size() == 23 && entry.substr(0, 17) == ".kebpack-staging-";
}

// `from` (an entry of OUT) given a further name `to`: a hard link, or for a folder a
// folder of hard links, so the files stay the same files.
bool Carry(const fs::path& from, const fs::path& to, std::string& error) {
    struct stat st {};
    // lstat keeps a symbolic link a link instead of carrying over what it points to. An entry that
    // has vanished since it was listed counts as carried.
    if (::lstat(from.c_str(), &st) != 0) return errno == ENOENT;  // gone meanwhile
    if (!S_ISDIR(st.st_mode)) {
        if (::link(from.c_str(), to.c_str()) == 0) return true;
        error = from.filename().string() + " in the folder cannot be carried over: " + Reason(errno);
        return false;
    }
    // Folders cannot be hard-linked, so a new one is made with the same mode bits, less the umask,
    // and filled recursively.
    if (::mkdir(to.c_str(), st.st_mode & 07777) != 0) {
        error = from.filename().string() + " in the folder cannot be carried over: " + Reason(errno);
        return false;
    }
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(from, ec))
        if (!Carry(entry.path(), to / entry.path().filename(), error)) return false;
    if (ec) {
        error = from.filename().string() + " in the folder cannot be read: " + ec.message();
        return false;
    }
    return true;
}

}  // namespace

bool BeginOutputs(OutputSet& set, const fs::path& folder, std::string& error) {
    set = OutputSet{};
    set.folder = folder;
    inPlace = false;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec)) {
        error = "cannot be created as a folder";
        return false;
    }
    // Symbolic links are resolved so that the real folder is exchanged and the staging folder
    // stands beside it, not beside a link to it.
    set.target = fs::canonical(folder, ec);
    // The root is tested by itself because its parent path is the root again, so has_parent_path
    // alone would let it through.
    if (ec || !set.target.has_parent_path() || set.target == set.target.root_path()) {
        error = "cannot be used as the output folder";
        return false;
    }
    const std::string name = set.target.filename().string();
    const std::string parent = set.target.parent_path().string();
    std::string swept;
    const auto ours = [&](std::string_view entry) { return StagingName(entry, name); };
    const auto always = [](const std::string&) { return true; };
    if (!RemoveDeadFolders(parent, ours, always, swept) ||
        !RemoveDeadFolders(set.target.string(), ours, always, swept)) {
        error = "cannot be written: a dead build's staging folder cannot be removed: " + swept;
        return false;
    }
    // Held before the staging folder exists, so that a stop signal cannot end the process between
    // making the folder and recording it.
    HoldStops();
    std::string pattern = (set.target.parent_path() / ("." + name + ".kebpack-XXXXXX")).string();
    set.lock = CreateLockedFolder(pattern);
    if (set.lock < 0) {
        error = "cannot hold a staging folder beside it: " + Reason(errno);
        ReleaseStops();
        return false;
    }
    set.staging = pattern;
    return true;
}

// Needs a set opened by BeginOutputs. After a failure the staging folder, the lock and the held
// signals remain until AbandonOutputs is called.
bool StageOutput(OutputSet& set, const std::string& name, const void* data, size_t size, std::string& error) {
    if (StopWaiting()) {
        error = "cannot be written: stopped by a signal";
        return false;
    }
    const fs::path path = set.staging / name;
    // O_EXCL makes a second output of the same name fail instead of overwriting the first.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // The data is synced before the folder can be exchanged, so that after a crash the new folder
    // does not name files whose contents never reached the disk.
    if (fd < 0 || !WriteAllTo(fd, data, size) || ::fsync(fd) != 0) {
        // Saved first, as close may change errno.
        const int err = errno;
        if (fd >= 0) ::close(fd);
        error = "cannot be written: " + Reason(err);
        return false;
    }
    if (::close(fd) != 0) {
        error = "cannot be written: " + Reason(errno);
        return false;
    }
    // CommitOutputs leaves the earlier files of these names behind.
    set.names.push_back(name);
    return true;
}

// Up to the exchange a failure abandons the set and leaves the target's own entries as they were.
// After it the new outputs stay in place, and false only reports that syncing or cleaning up
// failed.
bool CommitOutputs(OutputSet& set, std::string& error) {
    inPlace = false;
    // AbandonOutputs also releases the signals, so a waiting stop may take effect before this
    // returns.
    auto give_up = [&](const std::string& why) {
        error = why;
        AbandonOutputs(set);
        return false;
    };
    if (StopWaiting()) return give_up("cannot be replaced: stopped by a signal");
    if (!SyncFolder(set.staging.string())) return give_up("cannot be replaced: " + Reason(errno));
    // DIR locked while it is replaced: a second build waits here, not half way.
    int earlier = -1;
    for (int attempt = 0; earlier < 0 && attempt < 100; ++attempt) {
        earlier = ::open(set.target.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (earlier < 0 || !LockDescriptor(earlier, true)) {
            const int err = errno;
            if (earlier >= 0) ::close(earlier);
            return give_up("cannot be replaced: " + Reason(err));
        }
        // Another build may have put its folder in place while this one waited.
        struct stat locked {
        }, named{};
        // The lock belongs to the folder that was opened, not to its path. If another build
        // exchanged folder 10 for folder 11 during the wait, the descriptor still says 10 while
        // the path says 11; the lock then guards the wrong folder and the loop opens the path
        // again.
        if (::fstat(earlier, &locked) != 0 || ::stat(set.target.c_str(), &named) != 0 ||
            locked.st_ino != named.st_ino || locked.st_dev != named.st_dev) {
            ::close(earlier);
            earlier = -1;
        }
    }
    if (earlier < 0) return give_up("cannot be replaced: it keeps changing");
    // The folder's other files (not outputs of this build) go on in the new folder.
    std::set<std::string> carried;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(set.target, ec)) {
        const std::string entryName = entry.path().filename().string();
        // An earlier output of the same name is not carried over, since the staged file takes its
        // place.
        if (std::find(set.names.begin(), set.names.end(), entryName) != set.names.end()) continue;
        if (StagingName(entryName, set.target.filename().string())) continue;
        std::string why;
        if (!Carry(entry.path(), set.staging / entryName, why)) {
            ::close(earlier);
            return give_up(why);
        }
        carried.insert(entryName);
    }
    if (ec) {
        ::close(earlier);
        return give_up("cannot be read: " + ec.message());
    }
    // The exchange is atomic: the target path names either the complete earlier folder or the
    // complete new one, with no moment where it is missing.
    if (::renameat2(AT_FDCWD, set.staging.c_str(), AT_FDCWD, set.target.c_str(), RENAME_EXCHANGE) != 0) {
        const int err = errno;
        ::close(earlier);
        return give_up("cannot be replaced: " + Reason(err));
    }
    inPlace = true;
    bool ok = SyncFolder(set.target.parent_path().string());
    if (!ok) error = "the outputs are in place, but their folder cannot be synced: " + Reason(errno);
    // The earlier folder now stands at the staging name. Anything that came into it while
    // this build carried the rest over goes to the new one.
    for (const auto& entry : fs::directory_iterator(set.staging, ec)) {
        // Entries carried over or replaced by this build are already settled. A newcomer is moved
        // rather than linked, because its folder is removed next.
        const std::string entryName = entry.path().filename().string();
        if (carried.count(entryName) || std::find(set.names.begin(), set.names.end(), entryName) != set.names.end() ||
            StagingName(entryName, set.target.filename().string()))
            continue;
        ::renameat2(AT_FDCWD, entry.path().c_str(), AT_FDCWD, (set.target / entryName).c_str(), RENAME_NOREPLACE);
    }
    // Carried files survive this, as their hard links in the new folder keep them.
    fs::remove_all(set.staging, ec);
    // An earlier sync error is kept rather than replaced by this one.
    if (ec && ok) {
        error = "the outputs are in place, but the earlier ones cannot be removed from " + set.staging.string() + ": " +
                ec.message();
        ok = false;
    }
    ::close(earlier);
    // Emptied so that AbandonOutputs does not try the removal again, but only closes the lock,
    // forgets the names and releases the signals.
    set.staging.clear();
    AbandonOutputs(set);
    return ok;
}

bool OutputsInPlace() { return inPlace; }

// Can be repeated: a second call finds no staging path, no lock and no held signals. The signals
// are released last, because a pending one may end the process at once and the staging folder
// should be gone by then.
void AbandonOutputs(OutputSet& set) {
    if (!set.staging.empty()) {
        std::error_code ec;
        fs::remove_all(set.staging, ec);
        set.staging.clear();
    }
    if (set.lock >= 0) ::close(set.lock);
    set.lock = -1;
    set.names.clear();
    ReleaseStops();
}
