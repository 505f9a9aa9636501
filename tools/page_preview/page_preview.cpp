// corvanta-page-preview: the page backdrop as the page viewer colours it, with a review's
// first page of text on it, written as a PNG. For looking at the backdrop and the text
// colours together until the viewer shows real pages.
// usage: corvanta-page-preview OUT.png   (run in a scratch directory: it unpacks the
// issue's data files there and removes them again)
#include <cstdio>
#include <string>
#include <vector>

#include "display/palette.h"
#include "display/widgets.h"
#include "platform/headless/headless.h"
#include "platform/pc.h"
#include "platform/program.h"
#include "resources/resources.h"
#include "shell/backdrop.h"
#include "text/text.h"

namespace {

std::string Field(const uint8_t* record, int offset) {
    return std::string(reinterpret_cast<const char*>(record + offset + 1), record[offset]);
}

// A review line record's text: the first 50 bytes without trailing NULs and blanks.
std::string Trimmed(const uint8_t* line) {
    int end = 50;
    while (end > 0 && (line[end - 1] == 0 || line[end - 1] == ' ')) --end;
    return std::string(reinterpret_cast<const char*>(line), static_cast<size_t>(end));
}

void DrawPreview() {
    InitialiseProgram();
    SetVideoMode(0x13);
    SetUpUiPalette();
    for (int i = 0; i < 128; ++i) SetDacEntry(static_cast<uint8_t>(120 + i), 0, 0, static_cast<uint8_t>(i < 64 ? i : 127 - i));
    DrawBackdrop(1, 1);

    uint8_t record[413];
    RecordFile index = OpenRecordFile("kebissue.idx", 413);
    ReadRecords(index, record, 1);
    CloseFile(index);
    const int32_t first = record[0] | record[1] << 8 | record[2] << 16 | record[3] << 24;
    const int count = record[231];
    std::vector<uint8_t> text(static_cast<size_t>(count) * 60);
    RecordFile review = OpenRecordFile("kebissue.txt", 60);
    SeekRecord(review, first);
    ReadRecords(review, text.data(), static_cast<uint16_t>(count));
    CloseFile(review);

    std::vector<std::string> lines = {
        "\xFA" "1Game Name:\xFA" "4\xFB" "2" + Field(record, 4),
        "",
        "\xFA" "1File Name/Size    : \xFA" "4" + Field(record, 40),
        "\xFA" "1Installation Notes: \xFA" "4" + Field(record, 232),
        "                    " + Field(record, 262),
        "\xFA" "1Sound     : \xFA" "4" + Field(record, 147),
        "\xFA" "1Video     : \xFA" "4" + Field(record, 188),
        "",
    };
    for (int i = 0; i < count && lines.size() < 26; ++i) lines.push_back(Trimmed(&text[static_cast<size_t>(i) * 60]));
    for (size_t i = 0; i < lines.size(); ++i) DrawText(10, static_cast<int16_t>(10 + 6 * i), lines[i]);
    DrawButton(10, 190, "Quit");
    DrawButton(48, 190, "Extract");
    for (const char* name : {"keb.snd", "kebissue.idx", "kebissue.txt"}) DeleteFile(name);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: corvanta-page-preview OUT.png\n", stderr);
        return 64;
    }
    HeadlessReset();
    auto status = HeadlessRun(DrawPreview);
    if (status) {
        std::fprintf(stderr, "corvanta-page-preview: the preview ended with status %d\n", *status);
        return 1;
    }
    if (!HeadlessSaveScreen(argv[1])) {
        std::fprintf(stderr, "corvanta-page-preview: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
