// The review page of one release: sixteen header lines, the review text and the footer,
// composed into PageLines.
#pragma once

#include <cstdint>
#include <string_view>

#include "content/issue_records.h"

// Record n and its text into PageLines 1..20 + textLineCount; CurrentRelease holds it.
void BuildReviewPage(uint8_t n);
// The first 50 bytes up to the last one that is neither NUL nor space.
std::string_view TrimReviewLine(const ReviewLineRecord& record);
