// The exact request every operation puts on the wire, and where each one
// finds its results in the reply.
#include <functional>

#include "tests/device/device_fixture.h"

namespace {

using devicetest::operator<<;

using Results = std::vector<int64_t>;

struct WireCase {
    const char* name;
    // This runs the operation, fills Results with what it hands back, and returns its success.
    std::function<bool(CVelk1394&, Results&)> call;
    // The category and code are request words 4 and 5, and sizeWord is word 1. The sent and out
    // values are the byte lengths of the request and of the output buffer.
    uint32_t category, code, sizeWord, sent, out;
    std::vector<uint32_t> params;  // words 7, 8, ... of the request
    // These pairs give a reply word index and its value. The operation must find its results at
    // exactly those words.
    std::vector<std::pair<size_t, uint32_t>> reply;  // reply words the fake sets
    Results expected;              // what the operation hands back
};

// Getters read a single result word.
template <typename Get>
std::function<bool(CVelk1394&, Results&)> One(Get get) {
    // This wraps a getter with one int32 output. v starts at 0, so a getter that writes nothing
    // yields 0.
    return [get](CVelk1394& d, Results& r) {
        int32_t v = 0;
        bool ok = get(d, v);
        r = {v};
        return ok;
    };
}

const std::vector<WireCase>& Cases() {
    // This is a function-local static, built on first use and shared by both instantiations below.
    // The monitor gets send 40 bytes like the sets, though they carry only two parameters, and
    // their result comes back in word 9. uint32_t(-5) and the reply word uint32_t(-2) show that
    // values travel as 32-bit two's complement and come back signed.
    static const std::vector<WireCase> cases = {
        {"SetMonitorGain", [](CVelk1394& d, Results&) { return d.SetMonitorGain(3, 5, 16777216); },
         8, 0, 9, 40, 40, {3, 5, 16777216}, {}, {}},
        {"GetMonitorGain", One([](CVelk1394& d, int32_t& v) { return d.GetMonitorGain(3, 5, v); }),
         8, 1, 9, 40, 40, {3, 5}, {{9, 0x00ABCDEF}}, {0x00ABCDEF}},
        {"SetMonitorMute", [](CVelk1394& d, Results&) { return d.SetMonitorMute(1, 2, 1); },
         8, 2, 9, 40, 40, {1, 2, 1}, {}, {}},
        {"GetMonitorMute", One([](CVelk1394& d, int32_t& v) { return d.GetMonitorMute(1, 2, v); }),
         8, 3, 9, 40, 40, {1, 2}, {{9, 1}}, {1}},
        {"SetMonitorSolo", [](CVelk1394& d, Results&) { return d.SetMonitorSolo(9, 0, 1); },
         8, 4, 9, 40, 40, {9, 0, 1}, {}, {}},
        {"GetMonitorSolo", One([](CVelk1394& d, int32_t& v) { return d.GetMonitorSolo(9, 0, v); }),
         8, 5, 9, 40, 40, {9, 0}, {{9, 7}}, {7}},
        {"SetMonitorPan", [](CVelk1394& d, Results&) { return d.SetMonitorPan(4, 3, 255); },
         8, 6, 9, 40, 40, {4, 3, 255}, {}, {}},
        {"GetMonitorPan", One([](CVelk1394& d, int32_t& v) { return d.GetMonitorPan(4, 3, v); }),
         8, 7, 9, 40, 40, {4, 3}, {{9, 127}}, {127}},
        {"SetPipeOutGain", [](CVelk1394& d, Results&) { return d.SetPipeOutGain(6, -5); },
         6, 0, 8, 36, 36, {6, uint32_t(-5)}, {}, {}},
        {"GetPipeOutGain", One([](CVelk1394& d, int32_t& v) { return d.GetPipeOutGain(6, v); }),
         6, 1, 8, 36, 36, {6}, {{8, 0x123456}}, {0x123456}},
        {"SetPipeOutMute", [](CVelk1394& d, Results&) { return d.SetPipeOutMute(7, 1); },
         6, 2, 8, 36, 36, {7, 1}, {}, {}},
        {"GetPipeOutMute", One([](CVelk1394& d, int32_t& v) { return d.GetPipeOutMute(7, v); }),
         6, 3, 8, 36, 36, {7}, {{8, 1}}, {1}},
        {"SetInputNominal", [](CVelk1394& d, Results&) { return d.SetInputNominal(2, 2); },
         5, 8, 8, 36, 36, {2, 2}, {}, {}},
        {"GetInputNominal", One([](CVelk1394& d, int32_t& v) { return d.GetInputNominal(2, v); }),
         5, 9, 8, 36, 36, {2}, {{8, 2}}, {2}},
        {"SetBusOutGain", [](CVelk1394& d, Results&) { return d.SetBusOutGain(1, 8388608); },
         4, 0, 8, 36, 36, {1, 8388608}, {}, {}},
        {"GetBusOutGain", One([](CVelk1394& d, int32_t& v) { return d.GetBusOutGain(1, v); }),
         4, 1, 8, 36, 36, {1}, {{8, 8388608}}, {8388608}},
        {"SetBusOutMute", [](CVelk1394& d, Results&) { return d.SetBusOutMute(3, 0); },
         4, 2, 8, 36, 36, {3, 0}, {}, {}},
        {"GetBusOutMute", One([](CVelk1394& d, int32_t& v) { return d.GetBusOutMute(3, v); }),
         4, 3, 8, 36, 36, {3}, {{8, 1}}, {1}},
        {"SetOutputNominal", [](CVelk1394& d, Results&) { return d.SetOutputNominal(5, 2); },
         4, 8, 8, 36, 36, {5, 2}, {}, {}},
        {"GetOutputNominal", One([](CVelk1394& d, int32_t& v) { return d.GetOutputNominal(5, v); }),
         4, 9, 8, 36, 36, {5}, {{8, uint32_t(-2)}}, {-2}},
        {"SetClock source only", [](CVelk1394& d, Results&) { return d.SetClock(2, -1); },
         3, 0, 9, 40, 28, {2, uint32_t(-1), 0}, {}, {}},
        {"SetClock rate only", [](CVelk1394& d, Results&) { return d.SetClock(-1, 44100); },
         3, 0, 9, 40, 28, {uint32_t(-1), 44100, 0}, {}, {}},
        {"GetClock",
         [](CVelk1394& d, Results& r) {
             // GetClock finds the source in reply word 7 and the rate in word 8.
             int32_t source = 0, rate = 0;
             bool ok = d.GetClock(source, rate);
             r = {source, rate};
             return ok;
         },
         3, 1, 9, 28, 40, {}, {{7, 4}, {8, 96000}}, {4, 96000}},
        {"SetFlags", [](CVelk1394& d, Results&) { return d.SetFlags(2); },
         3, 3, 8, 36, 28, {2, 0}, {}, {}},
        {"ClearFlags", [](CVelk1394& d, Results&) { return d.ClearFlags(2); },
         3, 3, 8, 36, 28, {0, 2}, {}, {}},
        {"GetFlags", One([](CVelk1394& d, int32_t& v) { return d.GetFlags(v); }),
         3, 4, 7, 28, 32, {}, {{7, 3}}, {3}},
        {"EraseFlash", [](CVelk1394& d, Results&) { return d.EraseFlash(0xE000); },
         1, 0, 7, 32, 292, {0xE000}, {}, {}},
        {"ReadFlash",
         [](CVelk1394& d, Results& r) {
             // result starts at 99, so the expected 0 proves a successful read writes it. The two
             // data words come from reply words 9 and 10.
             uint32_t words[2] = {0, 0}, result = 99;
             bool ok = d.ReadFlash(0x1F0000, 2, words, result);
             r = {result, words[0], words[1]};
             return ok;
         },
         1, 1, 8, 36, 292, {0x1F0000, 2}, {{9, 0xCAFEF00D}, {10, 0x12345678}},
         {0, 0xCAFEF00D, 0x12345678}},
        {"WriteFlash",
         [](CVelk1394& d, Results&) {
             // Writing two words still sends 292 bytes with size word 72, so the request always
             // has its full data area. The data sits in words 9 and 10.
             const uint32_t words[2] = {0xDEADBEEF, 0x01020304};
             return d.WriteFlash(0x10000, 2, words);
         },
         1, 2, 72, 292, 292, {0x10000, 2, 0xDEADBEEF, 0x01020304}, {}, {}},
        {"GetFlashReady",
         [](CVelk1394& d, Results& r) {
             // ready starts at -1. With no script, the fake answers "ready", so the expected
             // result is 1.
             int ready = -1;
             bool ok = d.GetFlashReady(ready);
             r = {ready};
             return ok;
         },
         1, 3, 8, 28, 292, {}, {}, {1}},
        {"GetMeters",
         [](CVelk1394& d, Results& r) {
             // The fake writes each value's own offset, so the word at byte 64 reads 64. A
             // non-null pointer is stored as 1.
             const uint8_t* m = d.GetMeters();
             r = {m != nullptr, m ? wire::GetU32(m, 64) : 0};
             return m != nullptr;
         },
         0, 1, 6, 28, 144, {}, {}, {1, 64}},
    };
    return cases;
}

// Test names must be identifiers, so "SetClock source only" becomes "SetClock_source_only" plus
// the link suffix. The cast keeps isalnum defined for negative chars.
std::string CaseName(std::string name, Via via) {
    for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name + ViaSuffix(via);
}

class BlockWire : public DeviceTest,
                  public testing::WithParamInterface<std::tuple<WireCase, Via>> {
protected:
    // This picks the link the fixture builds the device on, so each case runs directly and, where
    // available, through Win32.
    Via Through() const override { return std::get<1>(GetParam()); }
};

TEST_P(BlockWire, RequestAndResults) {
    const WireCase& c = std::get<0>(GetParam());
    // Without reply words, the fake's default reply is used.
    if (!c.reply.empty()) driver.Script({Words(c.reply)});
    Results results;
    EXPECT_TRUE(c.call(*device, results));
    // Each operation here must be a single exchange, with no retries or extra calls.
    const RecordedCall call = OnlyCall();
    EXPECT_EQ(0x1D2004u, call.code);
    ASSERT_EQ(c.sent, call.in.size());
    EXPECT_EQ(c.out, call.outLength);
    EXPECT_EQ(c.sizeWord, call.InWord(1));
    // Word 2 is 0 in every block request checked here, unlike the control calls, which put their
    // function there.
    EXPECT_EQ(0u, call.InWord(2));
    EXPECT_EQ(c.category, call.InWord(4));
    EXPECT_EQ(c.code, call.InWord(5));
    // The parameters start at word 7. For WriteFlash they run on into the data words 9 and 10.
    for (size_t i = 0; i < c.params.size(); ++i)
        EXPECT_EQ(c.params[i], call.InWord(7 + i)) << "word " << 7 + i;
    EXPECT_EQ(c.expected, results);
}

INSTANTIATE_TEST_SUITE_P(EveryOperation, BlockWire,
                         testing::Combine(testing::ValuesIn(Cases()), testing::ValuesIn(EveryVia())),
                         [](const auto& info) {
                             return CaseName(std::get<0>(info.param).name, std::get<1>(info.param));
                         });

// ---------------------------------------------------------------- driver-control calls

struct ControlCase {
    const char* name;
    std::function<void(CVelk1394&)> call;
    // These are the expected request words 2 and 3.
    uint32_t function, argument;
};

class ControlWire : public DeviceTest,
                    public testing::WithParamInterface<std::tuple<ControlCase, Via>> {
protected:
    Via Through() const override { return std::get<1>(GetParam()); }
};

TEST_P(ControlWire, FreshRecord) {
    const ControlCase& c = std::get<0>(GetParam());
    // Control requests are built fresh: 64 bytes each way, word 1 zero, and words 4 to 15 zero.
    // Unlike block requests, nothing is carried over from earlier calls.
    c.call(*device);
    const RecordedCall call = OnlyCall();
    EXPECT_EQ(0x1D2008u, call.code);
    ASSERT_EQ(64u, call.in.size());
    EXPECT_EQ(64u, call.outLength);
    EXPECT_EQ(0u, call.InWord(1));
    EXPECT_EQ(c.function, call.InWord(2));
    EXPECT_EQ(c.argument, call.InWord(3));
    for (size_t word = 4; word < 16; ++word) EXPECT_EQ(0u, call.InWord(word)) << word;
}

// GetDriverInfo sends function 3 with argument 0. SetBufferSize sends function 9 with the size as
// argument.
const std::vector<ControlCase> kControlCases = {
    {"GetDriverInfo", [](CVelk1394& d) { d.GetDriverInfo(); }, 3, 0},
    {"SetBufferSize", [](CVelk1394& d) { d.SetBufferSize(512); }, 9, 512},
};

INSTANTIATE_TEST_SUITE_P(
    Calls, ControlWire,
    testing::Combine(testing::ValuesIn(kControlCases), testing::ValuesIn(EveryVia())),
    [](const auto& info) { return CaseName(std::get<0>(info.param).name, std::get<1>(info.param)); });

#ifdef _WIN32
// Through the Win32 link the driver sees exactly what the direct link
// hands it: every call from the device's construction to the operation,
// control code, bytes and output length, and the operation's results.
struct Exchange {
    // Each call is stored as its control code, the request bytes and the output length, so the two
    // runs compare element by element.
    std::vector<std::tuple<uint32_t, std::vector<uint8_t>, uint32_t>> calls;
    Results results;
    bool ok = false;
};

// Each run builds its own link, fake and device, so the direct and Win32 runs start from identical
// state.
Exchange Exchanged(const WireCase& c, Via via) {
    RecordingLink link;
    FakeDriver& driver = link.Add("fake:0");
    FakeWin32Api api(link);
    driver::Win32Link win32(api);
    Exchange exchange;
    {
        // The device lives in this block so that its destructor runs before the handle and misuse
        // checks below.
        CVelk1394 device(via == Via::Win32 ? static_cast<driver::Link&>(win32) : link, "fake:0",
                         nullptr, 0);
        device.Open();
        if (!c.reply.empty()) driver.Script({Words(c.reply)});
        exchange.ok = c.call(device, exchange.results);
    }
    if (via == Via::Win32) {
        // Through Win32, the calls come from the fake API's record, and each declared input length
        // must match the bytes captured.
        for (const Win32Call& call : api.Calls()) {
            EXPECT_EQ(call.inLength, call.in.size());
            exchange.calls.emplace_back(call.code, call.in, call.outLength);
        }
        // An empty misuse list means the Win32 link used the fake API as the fake expects.
        EXPECT_EQ((std::vector<std::string>{}), api.Misuses());
        EXPECT_EQ(0, api.OpenHandles());
    } else {
        for (const RecordedCall& call : link.Calls())
            exchange.calls.emplace_back(call.code, call.in, call.outLength);
    }
    return exchange;
}

class Win32Wire : public testing::TestWithParam<WireCase> {};

TEST_P(Win32Wire, SameBytesAsTheDirectLink) {
    const Exchange direct = Exchanged(GetParam(), Via::Direct);
    const Exchange win32 = Exchanged(GetParam(), Via::Win32);
    // Only the Win32 run's success is checked here; BlockWire already checks the direct run.
    EXPECT_TRUE(win32.ok);
    ASSERT_EQ(direct.calls.size(), win32.calls.size());
    for (size_t i = 0; i < direct.calls.size(); ++i)
        EXPECT_EQ(direct.calls[i], win32.calls[i]) << "call " << i;
    EXPECT_EQ(direct.results, win32.results);
}

// Both links run inside each case, so the name uses the direct suffix only to form an identifier.
INSTANTIATE_TEST_SUITE_P(EveryOperation, Win32Wire, testing::ValuesIn(Cases()),
                         [](const auto& info) { return CaseName(info.param.name, Via::Direct); });
#endif

TEST_F(DeviceTest, SetBufferSizeIsSentEvenWhenRefused) {
    driver.Script({CallFails()});
    // The request goes out with 96 in word 3 even though the call fails.
    device->SetBufferSize(96);
    EXPECT_EQ(96u, OnlyCall().InWord(3));
}

}  // namespace
