// kebpack new DIR: a small, complete issue to start from.
#include <set>

#include "kit.h"
#include "output_files.h"
#include "picture_kinds.h"
#include "scaffold_issue.h"

namespace fs = std::filesystem;

int KebpackNew(const KebpackArgs& args) {
    if (args.size() != 1) {
        std::fputs("usage: kebpack new DIR\n", stderr);
        return kUsageStatus;
    }
    const fs::path dir = args[0];
    // Returns 1 so that each caller can print the reason and leave with `return fail(...)`.
    const auto fail = [&](const std::string& what) {
        std::fprintf(stderr, "kebpack new: %s: %s\n", dir.string().c_str(), what.c_str());
        return 1;
    };
    std::error_code ec;
    // The link itself is looked at, not what it points to, so a dangling symbolic link counts as
    // existing and is then refused as not being a folder.
    const fs::file_status status = fs::symlink_status(dir, ec);
    const bool existed = fs::exists(status);
    if (existed) {
        if (!fs::is_directory(fs::status(dir, ec))) return fail("exists and is not a folder; nothing written");
        // A folder whose contents cannot be read is refused like one that is not empty.
        if (!fs::is_empty(dir, ec) || ec)
            return fail("exists and is not empty; name a new folder or an empty one (nothing written)");
    }
    // Every folder made on the way, so that a failed write leaves nothing behind.
    std::vector<fs::path> made;
    std::vector<fs::path> written;
    // Files go before folders and the newest before the oldest, so a folder has lost what was made
    // in it by the time its turn comes; fs::remove does not take a folder that still has entries.
    const auto undo = [&] {
        for (auto it = written.rbegin(); it != written.rend(); ++it) fs::remove(*it, ec);
        for (auto it = made.rbegin(); it != made.rend(); ++it) fs::remove(*it, ec);
    };
    // Climbs from `folder` to the nearest ancestor that exists, then creates the missing ones from
    // the top down. For a/b/c where only a exists, `missing` holds a/b/c, a/b, and a/b is made
    // first.
    const auto makeFolder = [&](const fs::path& folder) {
        std::vector<fs::path> missing;
        for (fs::path p = folder; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
            missing.push_back(p);
            // The parent of a root path is that path itself, so without this the climb would not
            // end.
            if (p == p.parent_path()) break;
        }
        for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
            // create_directory also returns false, with no error, when the folder is already
            // there: `issue/` is listed as both `issue` and `issue/`, and the second is no
            // failure.
            if (!fs::create_directory(*it, ec) && ec) return false;
            made.push_back(*it);
        }
        return true;
    };
    if (!makeFolder(dir)) return fail("cannot be made: " + ec.message());
    for (const ScaffoldFile& f : ScaffoldIssueFiles()) {
        const fs::path target = dir / f.path;
        if (!makeFolder(target.parent_path())) {
            // Copied before undo, whose removals overwrite the shared `ec`.
            const std::string why = ec.message();
            undo();
            return fail(target.parent_path().string() + " cannot be made: " + why + "; nothing is left written");
        }
        std::string error;
        // A height above 0 marks a picture, 320 pixels wide; anything else is written from its
        // bytes.
        const bool ok = f.height > 0 ? WriteIndexedPngFile(target, 320, f.height, f.pixels, f.palette, error)
                                     : WriteWholeFile(target, f.bytes.data(), f.bytes.size(), error);
        if (!ok) {
            undo();
            return fail(f.path + " " + error + "; nothing is left written");
        }
        written.push_back(target);
    }
    std::printf("kebpack new: a new issue in %s (%zu files); check it with `kebpack check %s`\n", dir.string().c_str(),
                written.size(), dir.string().c_str());
    return 0;
}
