// Links to the pages, both ways: a word to the page it names, a page to its word.
#include "content/page_links.h"

#include <array>

#include "content/issue_files.h"
#include "content/page_viewer.h"
#include "content/rankings.h"
#include "content/review_file.h"

namespace {

// Articles 1..5 by their block numbers (entry 0 unused).
constexpr std::array<uint8_t, 6> kArticlePages{
    0, kEditorsNotesPage, kWarezPage, kScoringSystemPage, kReviewPolicyPage, kProgrammersNotePage};
constexpr std::string_view kReview = "review=", kArticle = "article=";
constexpr std::string_view kRankings = "rankings", kCumulative = "rankings-cumulative";
constexpr size_t kReviewNameChars = 8;

// Folds only a to z, so any other character, code page 437 letters included, must match exactly.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// "rankings" or "rankings-cumulative", then nothing, "=score" or "=size".
PageLinkRead ReadRankings(std::string_view word, std::string_view stem, int line, PageLinkTarget& target,
                          std::string& why) {
    // The callers have already matched the stem, so its length never exceeds that of the word. For
    // "rankings=size" the rest is "=size"; for "rankingsx" it is "x", which is reported as
    // malformed rather than as no link.
    const std::string_view rest = word.substr(stem.size());
    if (rest.empty() || rest == "=score") {
        target.page = kRankingsByScorePage;
    } else if (rest == "=size") {
        target.page = kRankingsBySizePage;
    } else {
        why = std::string(stem) + " is followed by nothing, =score or =size";
        return kMalformedPageLink;
    }
    target.line = line;
    return kPageLink;
}

}  // namespace

PageLinkRead ReadPageLink(std::string_view word, PageLinkTarget& target, std::string& why) {
    // Cleared before any test, so a word that is refused or is no link leaves nothing from an
    // earlier call in the target. The reason is written only for a malformed link.
    target = PageLinkTarget{};
    if (word.starts_with(kReview)) {
        const std::string_view name = word.substr(kReview.size());
        if (name.empty() || name.size() > kReviewNameChars) {
            why = "a review's name has 1 to 8 characters";
            return kMalformedPageLink;
        }
        for (char c : name)
            if (!SavedNameCharacter(c)) {
                why = "a review's name holds no blank or any of \"&,.:;/\\*?<>|+=[]";
                return kMalformedPageLink;
            }
        // Only the name is stored: the page keeps its default, and whether a release has this name
        // is not checked here.
        target.review.assign(name);
        return kPageLink;
    }
    if (word.starts_with(kArticle)) {
        const std::string_view n = word.substr(kArticle.size());
        // The length is tested first, so an empty number never reaches n[0], and "article=12" is
        // refused instead of being read as 1.
        if (n.size() != 1 || n[0] < '1' || n[0] > '5') {
            why = "the articles are 1 to 5";
            return kMalformedPageLink;
        }
        target.page = kArticlePages[static_cast<size_t>(n[0] - '0')];
        return kPageLink;
    }
    // The longer stem first: "rankings-cumulative" also starts with "rankings".
    if (word.starts_with(kCumulative)) return ReadRankings(word, kCumulative, kCumulativeRankingsLine, target, why);
    if (word.starts_with(kRankings)) return ReadRankings(word, kRankings, 1, target, why);
    return kNoPageLink;
}

// Compares against the name the review would be saved under, without its four-character extension
// and ignoring ASCII case. Titles that yield the same file name therefore match the same link.
bool ReviewNameMatches(std::string_view gameName, std::string_view name) {
    const std::string saved = ReviewFileName(gameName);
    const std::string_view stem = std::string_view(saved).substr(0, saved.size() - 4);  // without ".rev"
    if (stem.size() != name.size()) return false;
    for (size_t i = 0; i < stem.size(); ++i)
        if (Upper(stem[i]) != Upper(name[i])) return false;
    return true;
}

// The reverse of ReadPageLink. A review page takes its name from CurrentRelease, so that record
// must still be the one shown; the result is empty when the page has no link.
std::string LinkOfPage(uint8_t page, int topLine) {
    if (page <= kLastReviewPage) {
        if (CurrentRelease.gameName.empty()) return {};
        const std::string saved = ReviewFileName(CurrentRelease.gameName.view());
        return std::string(kReview) + saved.substr(0, saved.size() - 4);
    }
    if (page == kRankingsByScorePage || page == kRankingsBySizePage) {
        std::string link(topLine >= kCumulativeRankingsLine ? kCumulative : kRankings);
        if (page == kRankingsBySizePage) link += "=size";
        return link;
    }
    for (size_t n = 1; n < kArticlePages.size(); ++n)
        if (kArticlePages[n] == page) return std::string(kArticle) + static_cast<char>('0' + n);
    return {};
}
