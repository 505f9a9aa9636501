// Stand-in resources: every table at its size, filled with nothing worth showing. The
// data files are written as zero bytes of their exact sizes.
#include "resources/resources.h"

const ResourceBlock ModuleBlockA{nullptr, 0, kModuleHalfBytes};
const ResourceBlock ModuleBlockB{nullptr, 0, kModuleHalfBytes};
const ResourceBlock IssueIndexBlock{nullptr, 0, kIssueIndexBytes};
const ResourceBlock ReviewTextBlock{nullptr, 0, kReviewTextBytes};
const ResourceBlock StartupPicture{nullptr, 0, 64000};
const std::array<ResourceBlock, kAdvertCount + 1> AdvertPicture{};

const std::array<uint8_t, 64000> MenuBackdrop{};
const std::array<uint8_t, 64000> PageBackdrop{};
const std::array<uint8_t, 768> MenuPalette{};
const std::array<std::array<uint8_t, 768>, kAdvertCount + 1> PicturePalette{};
std::array<uint8_t, 768> StartupColourTable{};
const std::array<uint8_t, 9526> ArticleBlocks{};

const std::array<GroupTableEntry, kGroupCount + 1> GroupTable{};
const std::array<std::string_view, kGroupCount + 1> GroupCaptions{};
const std::array<int32_t, kGroupCount + 1> PriorMeggage{};
const std::array<std::array<uint8_t, 6>, kGroupCount + 1> PriorScore{};
const std::array<std::string_view, kAdvertCount + 1> AdvertCaptions{};
