// The rich-text parser on any markup: the runs' texts make up the plain text, neighbouring runs
// differ in style, and every style is one a tag can give (colours within 0..1, finite sizes).
#include <cmath>
#include <string>

#include "fuzz_support.h"
#include "platform/ui/rich_text.h"

namespace {

bool InUnitRange(float v) { return v >= 0.0f && v <= 1.0f; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view markup = fuzz::AsText(data, size);
    const TextStyle base{};
    const std::vector<TextRun> runs = RichText::Parse(markup, base);
    std::string joined;
    for (size_t i = 0; i < runs.size(); ++i) {
        const TextRun& run = runs[i];
        FUZZ_CHECK(!run.text.empty());
        if (i > 0) FUZZ_CHECK(!(runs[i - 1].style == run.style));
        FUZZ_CHECK(InUnitRange(run.style.color.r) && InUnitRange(run.style.color.g) &&
                   InUnitRange(run.style.color.b) && InUnitRange(run.style.color.a));
        FUZZ_CHECK(std::isfinite(run.style.size) && run.style.size > 0);
        joined += run.text;
    }
    FUZZ_CHECK(joined == RichText::PlainText(markup));
    FUZZ_CHECK(joined.size() <= markup.size());
    return 0;
}
