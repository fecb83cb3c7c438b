// The Win32 link's own part: what it asks of SetupAPI, CreateFileA,
// DeviceIoControl and CloseHandle, and what it makes of their answers.
// The system calls are answered by FakeWin32Api.
#include "device/link/win32_link.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "tests/device/case_name.h"
#include "tests/device/fake_win32.h"

namespace {

using devicetest::operator<<;

// Behind the fake: interfaces that answer every call with a pattern the
// test can recognise, byte i of the output being 0xA0 + i.
class PatternLink : public driver::Link {
public:
    std::vector<std::string> paths;
    std::unique_ptr<driver::InterfaceSet> Enumerate() override {
        return std::make_unique<driver::PathList>(paths);
    }
    std::unique_ptr<driver::Handle> Open(const std::string& path) override {
        for (const auto& known : paths)
            if (known == path) return std::make_unique<Pattern>();
        return nullptr;
    }

private:
    struct Pattern : driver::Handle {
        bool IoControl(uint32_t, const void*, uint32_t, void* out, uint32_t outLength,
                       uint32_t& bytesReturned) override {
            auto* bytes = static_cast<uint8_t*>(out);
            for (uint32_t i = 0; i < outLength; ++i) bytes[i] = uint8_t(0xA0 + i);
            bytesReturned = outLength;
            return true;
        }
    };
};

struct CallCase {
    const char* name;
    std::function<void(FakeWin32Api&)> script;
    bool ok;
    uint32_t returned;  // also the bytes of the answer that reach the output
};

class Win32LinkCall : public testing::TestWithParam<CallCase> {};

TEST_P(Win32LinkCall, ResultCountAndOutput) {
    PatternLink behind;
    behind.paths = {"\\\\?\\cb#0"};
    FakeWin32Api api(behind);
    driver::Win32Link link(api);
    auto handle = link.Open("\\\\?\\cb#0");
    ASSERT_NE(nullptr, handle);

    const uint8_t in[6] = {1, 2, 3, 4, 5, 6};
    uint8_t out[16];
    std::memset(out, 0xEE, sizeof out);
    uint32_t returned = 77;
    GetParam().script(api);
    EXPECT_EQ(GetParam().ok, handle->IoControl(0x1D2004, in, sizeof in, out, sizeof out, returned));
    EXPECT_EQ(GetParam().returned, returned);
    for (uint32_t i = 0; i < sizeof out; ++i)
        EXPECT_EQ(i < GetParam().returned ? 0xA0 + i : 0xEE, out[i]) << "byte " << i;

    // What the system was asked: the code, the bytes, both lengths.
    const auto calls = api.Calls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(0x1D2004u, calls[0].code);
    EXPECT_EQ(std::vector<uint8_t>(in, in + sizeof in), calls[0].in);
    EXPECT_EQ(sizeof in, calls[0].inLength);
    EXPECT_EQ(sizeof out, calls[0].outLength);

    // Whatever became of that call, the handle goes on working.
    EXPECT_TRUE(handle->IoControl(0x1D2008, in, sizeof in, out, sizeof out, returned));
    EXPECT_EQ(sizeof out, returned);
    handle.reset();
    EXPECT_EQ(0, api.OpenHandles());
    EXPECT_EQ((std::vector<std::string>{}), api.Misuses());
}

INSTANTIATE_TEST_SUITE_P(
    Win32Link, Win32LinkCall,
    testing::Values(CallCase{"Answered", [](FakeWin32Api&) {}, true, 16},
                    // The fake leaves the whole length in the count of a
                    // failed call; the link must report none of it.
                    CallCase{"Failed", [](FakeWin32Api& api) { api.FailNextCall(); }, false, 0},
                    CallCase{"Short", [](FakeWin32Api& api) { api.ShortenNextCall(5); }, true, 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Win32Link, OpensForReadAndWriteSharedAndClosesOnce) {
    PatternLink behind;
    behind.paths = {"\\\\?\\cb#0", "\\\\?\\cb#1"};
    FakeWin32Api api(behind);
    driver::Win32Link link(api);
    {
        auto first = link.Open("\\\\?\\cb#1");
        auto second = link.Open("\\\\?\\cb#1");
        ASSERT_NE(nullptr, first);
        ASSERT_NE(nullptr, second);
        EXPECT_EQ(2, api.OpenHandles());
        EXPECT_EQ(nullptr, link.Open("\\\\?\\cb#7"));  // no such interface
    }
    EXPECT_EQ(0, api.OpenHandles());
    const auto opens = api.Opens();
    ASSERT_EQ(3u, opens.size());
    for (const Win32Open& open : opens) {
        EXPECT_EQ(DWORD(GENERIC_READ | GENERIC_WRITE), open.access) << open.path;
        EXPECT_EQ(DWORD(FILE_SHARE_READ | FILE_SHARE_WRITE), open.share) << open.path;
        EXPECT_EQ(DWORD(OPEN_EXISTING), open.disposition) << open.path;
    }
    EXPECT_EQ("\\\\?\\cb#1", opens[0].path);
    EXPECT_EQ("\\\\?\\cb#7", opens[2].path);
    EXPECT_EQ((std::vector<std::string>{}), api.Misuses());
}

// Each member's path comes through the detail record whatever its length
// (the size query first, then the record of that size), in member order;
// the set is destroyed exactly once.
TEST(Win32Link, EnumeratesEveryPathInOrder) {
    PatternLink behind;
    behind.paths = {"\\\\?\\1394#velk&cb8#1&2a&0#{8e0985ca-509a-4718-a8a5-ef0cfc99ee87}", "x",
                    std::string(300, 'p')};
    FakeWin32Api api(behind);
    driver::Win32Link link(api);
    {
        auto set = link.Enumerate();
        ASSERT_NE(nullptr, set);
        EXPECT_EQ(1, api.OpenLists());
        std::vector<std::string> paths;
        std::string path;
        for (int i = 0; set->Member(i, path); ++i) paths.push_back(path);
        EXPECT_EQ(behind.paths, paths);
        EXPECT_FALSE(set->Member(-1, path));
    }
    EXPECT_EQ(0, api.OpenLists());
    EXPECT_EQ((std::vector<std::string>{}), api.Misuses());
}

TEST(Win32Link, NoListWhenTheEnumerationFails) {
    PatternLink behind;
    behind.paths = {"a"};
    FakeWin32Api api(behind);
    api.enumerationFails = true;
    driver::Win32Link link(api);
    EXPECT_EQ(nullptr, link.Enumerate());
    EXPECT_EQ((std::vector<std::string>{}), api.Misuses());
}

}  // namespace
