// A firmware image file as the updater reads it: the token text with its
// signature, then the header checks and the version stamping. Image files
// arrive as mail attachments; nothing in them may reach past the image
// buffer or plan a write outside the flash.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "device/wire.h"
#include "flashupdate/core/imagefile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The updater reads the whole file into a buffer one byte longer.
    std::vector<char> text(size + 1);
    if (size > 0) std::memcpy(text.data(), data, size);
    static std::vector<uint32_t> image(imagefmt::kMaxImageWords);
    uint32_t wordCount = 0;
    if (!ParseImageText(text.data(), size, image.data(), wordCount)) return 0;
    if (wordCount > imagefmt::kMaxImageWords) std::abort();

    ImagePlan plan;
    if (!ValidateImage(image.data(), wordCount, plan)) return 0;
    // What the programming sequence relies on: a word address, at least one
    // word, every word inside the image buffer and inside the flash.
    if (plan.address % 4 != 0 || plan.length == 0 || plan.length > imagefmt::kMaxDataWords)
        std::abort();
    if (uint64_t(plan.address) + uint64_t(plan.length) * 4 > wire::kFlashBytes) std::abort();
    return 0;
}
