// kebpack import-picture [--kind KIND] IN.png OUT.png: a paint program's PNG as the
// issue's picture format, an 8-bit indexed PNG whose palette is in 6-bit steps and whose
// pixels use only the entries the picture may.
//
// Each colour is taken to 6-bit steps (v becomes round(v * 63 / 255), stored in the PNG
// as (v << 2) | (v >> 4)); a pixel that is not opaque is laid on black first. Then:
// - an indexed picture whose pixels already use only the picture's entries, with the
//   magazine's colours where it sets them, keeps its entries;
// - otherwise black goes to an entry the magazine keeps black (0, where there is one), a
//   colour the magazine gives a fixed entry goes there, and the other colours take the
//   free entries in order of their values. More distinct colours than free entries is
//   refused (no colours are merged behind the author's back), except on the page
//   backdrop, whose every entry is the viewer's blue ramp: there each colour becomes the
//   ramp's entry of its brightest component, and the count of colours so changed is said.
#include <algorithm>
#include <map>

#include "kit.h"
#include "picture_kinds.h"

namespace fs = std::filesystem;

namespace {

int Fail(const std::string& message) {
    std::fprintf(stderr, "kebpack import-picture: %s\n", message.c_str());
    return 1;
}

uint32_t Key(Colour6 c) { return static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | c.b; }

Colour6 PixelColour(const PngImage& image, size_t i) {
    const uint8_t* p = image.rgba.data() + 4 * i;
    const auto over = [&](uint8_t v) { return static_cast<uint8_t>((v * p[3] + 127) / 255); };
    return {SixBitLevel(over(p[0])), SixBitLevel(over(p[1])), SixBitLevel(over(p[2]))};
}

}  // namespace

int KebpackImportPicture(const KebpackArgs& args) {
    std::string kindName;
    std::vector<std::string> operands;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--kind" && i + 1 < args.size()) {
            kindName = args[++i];
        } else if (args[i].rfind("--kind=", 0) == 0) {
            kindName = args[i].substr(7);
        } else if (args[i] == "--") {
            operands.insert(operands.end(), args.begin() + static_cast<long>(i) + 1, args.end());
            break;
        } else if (args[i].size() > 1 && args[i][0] == '-') {
            std::fprintf(stderr, "kebpack import-picture: unknown option \"%s\"\n%s", args[i].c_str(),
                         "usage: kebpack import-picture [--kind startup|menu|page|advert] IN.png OUT.png\n");
            return kUsageStatus;
        } else {
            operands.push_back(args[i]);
        }
    }
    if (operands.size() != 2) {
        std::fputs("usage: kebpack import-picture [--kind startup|menu|page|advert] IN.png OUT.png\n", stderr);
        return kUsageStatus;
    }
    const fs::path in = operands[0], out = operands[1];
    const PictureKind* kind = nullptr;
    if (!kindName.empty()) {
        if (kindName != "startup" && kindName != "menu" && kindName != "page" && kindName != "advert")
            return Fail("--kind \"" + kindName + "\" is none of startup, menu, page, advert");
        kind = &PictureKindNamed(kindName);
    } else {
        kind = PictureKindOfFile(out);
        if (!kind)
            return Fail(out.filename().string() +
                        " is not one of the issue's picture names (StartupPicture, MenuBackdrop, PageBackdrop, "
                        "AdvertPicture1..4.png); say which picture it is with --kind startup|menu|page|advert");
    }

    PngImage image;
    std::string problem;
    if (!ReadPngFile(in, image, problem)) return Fail(in.string() + ": " + problem);
    if (image.width != kind->width || image.height != kind->height)
        return Fail(in.string() + ": " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                    " pixels; a " + std::string(kind->kind) + " picture is " + std::to_string(kind->width) + " x " +
                    std::to_string(kind->height));

    const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    std::vector<Colour6> colours(count);
    for (size_t i = 0; i < count; ++i) colours[i] = PixelColour(image, i);

    std::vector<uint8_t> pixels(count);
    std::array<Colour6, 256> palette{};
    for (int e = 0; e < 256; ++e)
        if (kind->use[static_cast<size_t>(e)] == EntryUse::Fixed)
            palette[static_cast<size_t>(e)] = kind->fixed[static_cast<size_t>(e)];

    // An indexed picture that already fits keeps its entries.
    bool keep = image.indexed;
    for (size_t i = 0; keep && i < count; ++i) {
        const uint8_t e = image.indices[i];
        const EntryUse use = kind->use[e];
        keep = use == EntryUse::Free || (use == EntryUse::Fixed && colours[i] == kind->fixed[e]);
        if (use == EntryUse::Free) palette[e] = colours[i];  // one colour an entry
    }
    size_t changed = 0;
    if (keep) {
        pixels = image.indices;
    } else {
        for (int e = 0; e < 256; ++e)
            palette[static_cast<size_t>(e)] =
                kind->use[static_cast<size_t>(e)] == EntryUse::Fixed ? kind->fixed[static_cast<size_t>(e)] : Colour6{};
        // Colours with a fixed entry of their own go there; black to the first black one.
        std::map<uint32_t, int> entryOf;
        for (int e = 255; e >= 0; --e)
            if (kind->use[static_cast<size_t>(e)] == EntryUse::Fixed)
                entryOf[Key(kind->fixed[static_cast<size_t>(e)])] = e;
        std::map<uint32_t, Colour6> others;
        for (const Colour6& c : colours)
            if (!entryOf.count(Key(c))) others.emplace(Key(c), c);
        if (kind->freeEntries == 0) {
            for (const auto& [key, c] : others) {
                const int level = std::clamp<int>(std::max({c.r, c.g, c.b}), 1, 58);
                entryOf[key] = 120 + level;
                ++changed;
            }
        } else {
            if (others.size() > static_cast<size_t>(kind->freeEntries))
                return Fail(in.string() + ": " + std::to_string(others.size()) +
                            " distinct colours in 6-bit steps besides the magazine's own; a " +
                            std::string(kind->kind) + " picture has room for " + std::to_string(kind->freeEntries) +
                            " (entries " + std::string(kind->where) +
                            "). Reduce its colours in the paint program (an indexed mode of at most " +
                            std::to_string(kind->freeEntries) + " colours), then import it again");
            int e = 0;
            for (const auto& [key, c] : others) {
                while (kind->use[static_cast<size_t>(e)] != EntryUse::Free) ++e;
                entryOf[key] = e;
                palette[static_cast<size_t>(e)] = c;
                ++e;
            }
        }
        for (size_t i = 0; i < count; ++i) pixels[i] = static_cast<uint8_t>(entryOf.at(Key(colours[i])));
    }

    std::vector<uint8_t> png(768);
    for (size_t e = 0; e < 256; ++e) {
        png[3 * e] = PngPaletteValue(palette[e].r);
        png[3 * e + 1] = PngPaletteValue(palette[e].g);
        png[3 * e + 2] = PngPaletteValue(palette[e].b);
    }
    std::string error;
    if (!WriteIndexedPngFile(out, image.width, image.height, pixels, png, error))
        return Fail(out.string() + ": " + error);
    std::printf("kebpack import-picture: %s -> %s (%s picture)%s\n", in.string().c_str(), out.string().c_str(),
                std::string(kind->kind).c_str(), keep ? ", its entries kept" : "");
    if (changed > 0)
        std::printf(
            "kebpack import-picture: %zu colours are not on the viewer's blue ramp and were drawn in the ramp's "
            "blue of their brightest component\n",
            changed);
    return 0;
}
