// Flash ranges: the blocks they go out in, where they stop, and what a
// failed range leaves behind.
#include <numeric>

#include "tests/device/device_fixture.h"

namespace {

using devicetest::operator<<;
using Block = CVelk1394::FlashBlock;

constexpr uint32_t kBase = 0x40000;
constexpr uint32_t kUnread = 0x5A5A5A5A;

enum class Step { None, GoOn, StopAfterFirst };

struct RangeCase {
    const char* name;
    uint32_t words;
    size_t failing;             // the block (from 1) the interface fails; 0: none
    Step step;
    std::vector<uint32_t> sent; // words in each request that went out
    bool ok;
};

const RangeCase kRanges[] = {
    {"NoWords", 0, 0, Step::None, {}, true},
    {"OneWord", 1, 0, Step::None, {1}, true},
    {"OneFullBlock", 64, 0, Step::None, {64}, true},
    {"OneWordOver", 65, 0, Step::None, {64, 1}, true},
    {"TwoFullAndTwoWords", 130, 0, Step::None, {64, 64, 2}, true},
    {"MiddleBlockFailsAndStops", 130, 2, Step::None, {64, 64}, false},
    {"LastBlockFails", 130, 3, Step::None, {64, 64, 2}, false},
    {"StepGoesOnPastAFailure", 130, 2, Step::GoOn, {64, 64, 2}, false},
    {"StepStopsAfterTheFirst", 130, 0, Step::StopAfterFirst, {64}, false},
};

class FlashRange : public DeviceTest, public testing::WithParamInterface<RangeCase> {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        pattern.resize(GetParam().words);
        std::iota(pattern.begin(), pattern.end(), 0x1000u);
        // The failing block's request answers "failed"; a failed result is
        // not retried, so each block is one call.
        link.beforeAnswer = [this](const RecordedCall& call, FakeDriver& fake) {
            if (call.code == wire::kCommandCode && call.InWord(wire::kWordCategory) == wire::kCatFlash &&
                ++flashCalls == GetParam().failing)
                fake.Script({ResultFailed()});
        };
    }

    // Runs `range` with the case's step; checks the requests, the blocks the
    // step saw and the last block handed back.
    void Check(const wire::Op& op, const std::function<bool(const CVelk1394::FlashStep&, Block*)>& range) {
        const RangeCase& c = GetParam();
        flashCalls = 0;
        link.ClearCalls();
        std::vector<Block> seen;
        CVelk1394::FlashStep step;
        if (c.step != Step::None)
            step = [&](const Block& b) {
                seen.push_back(b);
                return c.step == Step::GoOn;
            };
        Block last;
        last.address = 0xFFFFFFFF;
        EXPECT_EQ(c.ok, range(step, &last));

        const auto calls = link.Calls();
        ASSERT_EQ(c.sent.size(), calls.size());
        uint32_t first = 0;
        for (size_t i = 0; i < calls.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(op.code, calls[i].InWord(wire::kWordCode));
            EXPECT_EQ(op.sent, calls[i].in.size());
            EXPECT_EQ(kBase + 4 * first, calls[i].InWord(wire::kWordParam1));
            EXPECT_EQ(c.sent[i], calls[i].InWord(wire::kWordParam2));
            if (op.code == wire::op::kWriteFlash.code) {
                for (uint32_t w = 0; w < c.sent[i]; ++w)
                    ASSERT_EQ(pattern[first + w], calls[i].InWord(wire::kWordData + w));
            }
            if (c.step != Step::None && i < seen.size()) {
                EXPECT_EQ(first, seen[i].first);
                EXPECT_EQ(c.sent[i], seen[i].count);
                EXPECT_EQ(i + 1 != c.failing, seen[i].ok);
            }
            if (i + 1 < calls.size()) first += c.sent[i];
        }
        if (c.step != Step::None) {
            EXPECT_EQ(calls.size(), seen.size());
        }
        if (calls.empty()) {
            EXPECT_EQ(0xFFFFFFFFu, last.address) << "no block, nothing handed back";
            return;
        }
        EXPECT_EQ(first, last.first);
        EXPECT_EQ(kBase + 4 * first, last.address);
        EXPECT_EQ(c.sent.back(), last.count);
        EXPECT_EQ(calls.size() != c.failing, last.ok);
        // A failed read hands back the reply's result word.
        if (op.code == wire::op::kReadFlash.code && !last.ok) {
            EXPECT_EQ(wire::kResultFailed, last.result);
        }
    }

    std::vector<uint32_t> pattern;
    size_t flashCalls = 0;
};

TEST_P(FlashRange, WritesThenReadsInBlocksOfTheWireLimit) {
    const RangeCase& c = GetParam();
    Check(wire::op::kWriteFlash, [&](const CVelk1394::FlashStep& step, Block* last) {
        return device->WriteFlashRange(kBase, c.words, pattern.data(), step, last);
    });

    std::vector<uint32_t> words(c.words, kUnread);
    Check(wire::op::kReadFlash, [&](const CVelk1394::FlashStep& step, Block* last) {
        return device->ReadFlashRange(kBase, c.words, words.data(), step, last);
    });
    // Blocks read successfully hold what was written; a failed block and the
    // blocks never sent keep what the buffer held.
    uint32_t first = 0;
    for (size_t i = 0; i < c.sent.size(); first += c.sent[i++]) {
        const bool read = i + 1 != c.failing;
        for (uint32_t w = first; w < first + c.sent[i]; ++w)
            ASSERT_EQ(read ? pattern[w] : kUnread, words[w]) << w;
    }
    for (uint32_t w = first; w < c.words; ++w) ASSERT_EQ(kUnread, words[w]) << w;
}

INSTANTIATE_TEST_SUITE_P(Device, FlashRange, testing::ValuesIn(kRanges),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
