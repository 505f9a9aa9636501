// The issue builder's writing side: packs the compressed resources with their catalogue
// flags, checks each block by decoding it again, and writes the resource files, the issue
// file and the C++ source that carries it in the programs.
#include <cstring>
#include <exception>
#include <fstream>
#include <future>

#include <nlohmann/json.hpp>

#include "build_issue.h"
#include "implode_encode.h"
#include "output_files.h"
#include "resources/implode.h"
#include "zip_writer.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Turns an issue held in memory into resources, and those into files. PackIssue packs and proves
// the compressed blocks in parallel, then appends the plain ones; WriteIssueFile zips that list
// behind a JSON manifest, and GenerateResourceSources renders the zip as a C++ array.
// BuildIssueFile chains reading, packing and zipping without touching the disk for output, while
// WriteIssueOutputs takes an already packed list and stages every file as one set. State travels
// through the parameters, so PackIssue has to succeed before its list is passed on.
constexpr uint32_t kMaxPackedBytes = 65535;  // the packed size is a 16-bit count

// data is borrowed: it points into the IssueData given to PackIssue, whose buffers must stay alive
// and unresized until every packing job has finished.
struct BlockSpec {
    std::string name;
    uint16_t flags;
    const uint8_t* data;
    uint32_t size;
    std::string source;  // the issue file it comes from, for messages
};

// Packs one block and proves it: decoded with the magazine's decoder and its end rule,
// it must give back exactly the input.
bool PackBlock(const BlockSpec& spec, BlockEncoder encode, BuiltResource& out, std::string& problem) {
    // out is filled before the checks, so after a false return it may hold an unproved block;
    // PackIssue drops its entire list in that case.
    out.name = spec.name;
    out.compressed = true;
    out.flags = spec.flags;
    out.unpackedSize = spec.size;
    out.bytes = encode(spec.data, spec.size, spec.flags, nullptr);
    // Two bytes of flags word and at least one of stream. The test also keeps the subtraction
    // below from wrapping round.
    if (out.bytes.size() < 3) {
        problem = "the encoder gave no stream";
        return false;
    }
    const size_t packed = out.bytes.size() - 2;
    // 65,535 passes and 65,536 does not. This has to come before the cast to uint16_t in the
    // decoder call, which would turn 65,536 into 0.
    if (packed > kMaxPackedBytes) {
        problem = "packs to " + Grouped(static_cast<int64_t>(packed)) +
                  " stream bytes; a block holds at most 65,535 (its packed size is 16-bit)";
        return false;
    }
    // One byte more than expected: for a 1,000-byte input the buffer holds 1,001, so a stream that
    // yields too much has room to show it in written.
    std::vector<uint8_t> check(spec.size + 1);
    uint32_t written = 0;
    const ImplodeStatus status = ImplodeDecode(out.bytes.data() + 2, check.data(), static_cast<uint16_t>(packed),
                                               static_cast<uint32_t>(check.size()), &written);
    // The count is compared as well as the bytes because check starts zeroed: a stream that
    // stopped early, just before trailing zero bytes of the input, would otherwise pass memcmp.
    if (status != ImplodeStatus::Ok || written != spec.size || std::memcmp(check.data(), spec.data, spec.size) != 0) {
        problem = "the packed block does not decode back to its " + Grouped(static_cast<int64_t>(spec.size)) + " bytes";
        return false;
    }
    return true;
}

// Copies the bytes, so the resource does not depend on the issue's buffers, and leaves compressed
// and flags at BuiltResource's defaults.
BuiltResource Plain(std::string name, const uint8_t* data, size_t size) {
    BuiltResource r;
    r.name = std::move(name);
    r.unpackedSize = static_cast<uint32_t>(size);
    r.bytes.assign(data, data + size);
    return r;
}

// ---------------------------------------------------------------------------------
// Generated C++

void AppendHex(std::string& out, const uint8_t* data, size_t size, const char* indent) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Sixteen bytes a line, with no comma after the last: 18 bytes give a line of 16 ending in a
    // comma and a line of two ending without one. A byte A7h is split into 10 and 7, giving 0xA7.
    // Size 0 appends nothing.
    for (size_t i = 0; i < size; ++i) {
        if (i % 16 == 0) out += indent;
        out += "0x";
        out += kDigits[data[i] >> 4];
        out += kDigits[data[i] & 15];
        out += i + 1 == size ? "" : ",";
        out += (i % 16 == 15 || i + 1 == size) ? "\n" : " ";
    }
}

// A code page 437 text as UTF-8, for the manifest.
std::string Utf8(std::string_view cp437) {
    std::string out;
    // Where char is signed, byte C4h is -60; the cast makes it 196.
    for (char c : cp437) out += Cp437Character(static_cast<uint8_t>(c));
    return out;
}

// The manifest: the issue's words (issue.json's fields as the sources give them), its
// tables, and the unpacked size of each compressed resource.
std::string Manifest(const IssueData& issue, const std::vector<BuiltResource>& resources) {
    json identity = json::parse(issue.identityJson);
    // Kept out of the manifest. Erasing a key that the object lacks does nothing.
    identity.erase("exactSizes");
    json m = {{"format", "Corvanta issue"}, {"version", 1}};
    // Copied before the tables are set, so groups, adverts and blocks below replace identity
    // fields of the same names.
    for (auto& [key, value] : identity.items()) m[key] = value;
    json groups = json::array();
    // Groups count from 1 in the issue but from 0 in the JSON array: group 1 becomes element 0,
    // and issue.groups[0] is not written.
    for (int g = 1; g <= issue.groupCount; ++g) {
        const GroupSource& group = issue.groups[static_cast<size_t>(g)];
        // The conversion is required, not cosmetic: dump throws on a string that is not valid
        // UTF-8, which raw code page 437 bytes from 80h up generally are not.
        groups.push_back({{"tag", Utf8(group.tag)},
                          {"name", Utf8(group.name)},
                          {"caption", Utf8(group.caption)},
                          {"priorMeggage", group.priorMeggage},
                          {"priorScore", group.priorScore}});
    }
    m["groups"] = groups;
    json adverts = json::array();
    for (int n = 1; n <= kBuildAdverts; ++n)
        adverts.push_back({{"caption", Utf8(issue.advertCaptions[static_cast<size_t>(n)])},
                           {"shows", Utf8(issue.advertShows[static_cast<size_t>(n)])}});
    m["adverts"] = adverts;
    // Starts as an object so that a list without compressed resources gives {} rather than null.
    json blocks = json::object();
    for (const auto& r : resources)
        if (r.compressed) blocks[r.name] = {{"unpackedSize", r.unpackedSize}};
    m["blocks"] = blocks;
    return m.dump(2) + "\n";
}

}  // namespace

// resources is replaced only when every block packed. The order is then fixed: compressed blocks
// first, plain resources after them.
bool PackIssue(const IssueData& issue, std::vector<BuiltResource>& resources, BuildErrors& errors,
               BlockEncoder encode) {
    // The module in two blocks: the first half, and the rest.
    const auto half = static_cast<uint32_t>(issue.module.size() / 2);
    // A module of 100,001 bytes has half = 50,000: block A takes 50,000 bytes and block B the
    // other 50,001, so an odd size loses nothing. Flags 0006h set both the 8 KB window and the
    // literal tree.
    std::vector<BlockSpec> specs{
        {"ModuleBlockA", 0x0000, issue.module.data(), half, "music/keb.snd"},
        {"ModuleBlockB", 0x0000, issue.module.data() + half, static_cast<uint32_t>(issue.module.size() - half),
         "music/keb.snd"},
        {"IssueIndexBlock", 0x0000, issue.issueIndex.data(), static_cast<uint32_t>(issue.issueIndex.size()),
         "releases.json"},
        {"ReviewTextBlock", 0x0006, issue.reviewText.data(), static_cast<uint32_t>(issue.reviewText.size()), "reviews"},
        {"StartupPicture", 0x0000, issue.startupPicture.data(), kBuildPictureBytes, "pictures/StartupPicture.png"},
    };
    for (int n = 1; n <= kBuildAdverts; ++n) {
        const std::string name = "AdvertPicture" + std::to_string(n);
        specs.push_back({name, 0x0000, issue.advertPicture[static_cast<size_t>(n)].data(), kBuildAdvertBytes,
                         "pictures/" + name + ".png"});
    }
    // The blocks are independent; pack them side by side. A job that fails, the encoder
    // included, reports it as its own block's problem.
    std::vector<BuiltResource> packed(specs.size());
    // Both result vectors get their full size before a job starts. Each job writes only its own
    // elements, so no lock is needed and nothing is reallocated under a running job.
    std::vector<std::string> problems(specs.size());
    // Declared after the vectors that the jobs use. Futures from std::async wait in their
    // destructors, so if starting a later job throws, the running ones finish before specs, packed
    // and problems are destroyed.
    std::vector<std::future<bool>> jobs;
    for (size_t i = 0; i < specs.size(); ++i)
        jobs.push_back(std::async(std::launch::async, [&, i] {
            // An exception that left the job would be thrown again by get() below and end the loop
            // before the other blocks' problems were reported.
            try {
                return PackBlock(specs[i], encode, packed[i], problems[i]);
            } catch (const std::exception& e) {
                problems[i] = std::string("cannot be packed: ") + e.what();
            } catch (...) {
                problems[i] = "cannot be packed: the encoder failed";
            }
            return false;
        }));
    bool ok = true;
    // get() waits for the job, which makes problems[i] readable here. Walking in spec order keeps
    // the messages in the same order whichever job ends first.
    for (size_t i = 0; i < specs.size(); ++i) {
        if (jobs[i].get()) continue;
        AddError(errors, issue.issueDir / specs[i].source, specs[i].name, problems[i]);
        ok = false;
    }
    if (!ok) return false;

    resources = std::move(packed);
    resources.push_back(Plain("MenuBackdrop", issue.menuBackdrop.data(), issue.menuBackdrop.size()));
    resources.push_back(Plain("PageBackdrop", issue.pageBackdrop.data(), issue.pageBackdrop.size()));
    resources.push_back(Plain("MenuPalette", issue.menuPalette.data(), 768));
    for (int n = 1; n <= kBuildAdverts; ++n)
        resources.push_back(
            Plain("PicturePalette" + std::to_string(n), issue.picturePalette[static_cast<size_t>(n)].data(), 768));
    resources.push_back(Plain("StartupColourTable", issue.startupColourTable.data(), 768));
    for (int n = 1; n <= kBuildArticles; ++n) {
        const auto& block = issue.articleBlock[static_cast<size_t>(n)];
        resources.push_back(Plain("ArticleBlock" + std::to_string(n), block.data(), block.size()));
    }
    return true;
}

bool WriteIssueFile(const IssueData& issue, const std::vector<BuiltResource>& resources, std::vector<uint8_t>& file,
                    std::string& error) {
    std::vector<ZipMember> members;
    const std::string manifest = Manifest(issue, resources);
    members.push_back({"issue.json", std::vector<uint8_t>(manifest.begin(), manifest.end())});
    // WriteIssueOutputs repeats this suffix rule for the loose files; change both together so that
    // StartupPicture.blk and MenuPalette.bin keep one name in both places.
    for (const auto& r : resources) members.push_back({r.name + (r.compressed ? ".blk" : ".bin"), r.bytes});
    return WriteStoredZipArchive(members, file, error);
}

bool BuildIssueFile(const fs::path& issueDir, std::vector<uint8_t>& file, BuildErrors& errors, BlockEncoder encode) {
    IssueData issue;
    std::vector<BuiltResource> resources;
    // Packing starts only after a successful read. Both steps take errors themselves, while
    // WriteIssueFile hands back a string that has to be added below.
    if (!ReadIssue(issueDir, issue, errors) || !PackIssue(issue, resources, errors, encode)) return false;
    std::string error;
    if (!WriteIssueFile(issue, resources, file, error)) {
        AddError(errors, issueDir, "", error);
        return false;
    }
    return true;
}

std::vector<std::pair<std::string, std::string>> GenerateResourceSources(const std::vector<uint8_t>& issueFile) {
    // The extern declarations come first for a reason: a const at namespace scope is otherwise
    // local to its source file, and the program could not link to it.
    std::string out =
        "// Generated by kebpack build from the issue's sources; changes here are overwritten.\n"
        "// The issue file the program carries and opens when it is given none.\n"
        "#include <cstddef>\n#include <cstdint>\n\n"
        "extern const uint8_t CarriedIssueFile[];\nextern const size_t CarriedIssueFileBytes;\n\n"
        "alignas(8) const uint8_t CarriedIssueFile[] = {\n";
    AppendHex(out, issueFile.data(), issueFile.size(), "    ");
    out += "};\nconst size_t CarriedIssueFileBytes = " + std::to_string(issueFile.size()) + ";\n";
    return {{std::string(kGeneratedSources[0]), out}};
}

bool WriteIssueOutputs(const IssueData& issue, const std::vector<BuiltResource>& resources, const fs::path& outDir,
                       BuildErrors& errors) {
    // Every output is written into a staging folder first and moved in only when all of
    // them were written, so a failed build leaves the previous outputs exactly as they were.
    OutputSet set;
    std::string error;
    if (!BeginOutputs(set, outDir, error)) {
        AddError(errors, outDir, "", error);
        return false;
    }
    // Once ok is false, the later steps stage nothing more, so the first failure is the one
    // reported and control still reaches AbandonOutputs.
    bool ok = true;
    for (const auto& r : resources) {
        const std::string name = r.name + (r.compressed ? ".blk" : ".bin");
        if (ok && !StageOutput(set, name, r.bytes.data(), r.bytes.size(), error)) {
            AddError(errors, outDir / name, "", error);
            ok = false;
        }
    }
    std::vector<uint8_t> issueFile;
    if (ok && !WriteIssueFile(issue, resources, issueFile, error)) {
        AddError(errors, outDir / kIssueFileName, "", error);
        ok = false;
    }
    if (ok && !StageOutput(set, kIssueFileName, issueFile.data(), issueFile.size(), error)) {
        AddError(errors, outDir / kIssueFileName, "", error);
        ok = false;
    }
    // Runs after a failure too, when issueFile may be empty; the text is then made but not staged.
    for (const auto& [name, text] : GenerateResourceSources(issueFile)) {
        if (ok && !StageOutput(set, name, text.data(), text.size(), error)) {
            AddError(errors, outDir / name, "", error);
            ok = false;
        }
    }
    if (!ok) {
        AbandonOutputs(set);
        return false;
    }
    if (!CommitOutputs(set, error)) {
        AddError(errors, outDir, "", error);
        return false;
    }
    return true;
}
