// OSC arguments read by their type tag where liblo leaves them: packed at
// 4-byte steps, so at addresses of 4 mod 8 as often as not. A read through
// lo_arg's 8-byte union there is a misaligned access, which the sanitizer
// build stops at; the reader copies the bytes instead.
#include <gtest/gtest.h>
#include <lo/lo.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/remote/oscargs.h"

namespace {

using remote::OscValue;
using remote::ReadOscArg;

struct ArgCase {
    const char* name;
    char type;
    std::vector<uint8_t> wire;  // as the packet carries it: big-endian, strings padded
    OscValue value;
};

const std::vector<ArgCase>& ArgCases() {
    static const std::vector<ArgCase> cases = {
        {"int", 'i', {0x00, 0x00, 0x23, 0x29}, int32_t(9001)},
        {"negative int", 'i', {0xff, 0xff, 0xff, 0xfa}, int32_t(-6)},
        {"float", 'f', {0xc0, 0xc0, 0x00, 0x00}, -6.0f},
        {"float below one", 'f', {0x3f, 0x00, 0x00, 0x00}, 0.5f},
        {"int64, both halves", 'h', {0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02}, int64_t(0x100000002)},
        {"double", 'd', {0xc0, 0x1a, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, -6.5},
        {"string", 's', {'K', 'i', 'c', 'k', 0, 0, 0, 0}, std::string_view("Kick")},
        {"empty string", 's', {0, 0, 0, 0}, std::string_view("")},
        {"symbol", 'S', {'V', 'o', 'x', 0}, std::string_view("Vox")},
        {"MIDI, not read", 'm', {0x00, 0x90, 0x3c, 0x7f}, std::monostate{}},
        {"true, no bytes", 'T', {}, std::monostate{}},
    };
    return cases;
}

TEST(OscArgs, ReadByTypeTagAtFourModEight) {
    for (const ArgCase& c : ArgCases()) {
        SCOPED_TRACE(c.name);
        // The argument at an odd multiple of 4 from an 8-aligned start, in
        // host order as liblo's decoder turns it.
        alignas(8) uint8_t buffer[32] = {};
        uint8_t* at = buffer + 4;
        ASSERT_EQ(reinterpret_cast<uintptr_t>(at) % 8, 4u);
        ASSERT_LE(c.wire.size(), sizeof buffer - 4);
        if (!c.wire.empty()) std::memcpy(at, c.wire.data(), c.wire.size());
        lo_arg_host_endian(lo_type(c.type), at);
        EXPECT_EQ(ReadOscArg(c.type, at), c.value);
    }
}

// The same values in one message, through liblo's encoder and decoder, after
// a leading int: the int64 and the double (and half the 4-byte ones) then
// start 4 bytes past an 8-byte boundary of liblo's copy of the arguments.
TEST(OscArgs, EveryArgumentOfADecodedMessage) {
    lo_message m = lo_message_new();
    lo_message_add_int32(m, 7);
    std::vector<OscValue> added = {int32_t(7)};
    for (const ArgCase& c : ArgCases()) {
        switch (c.type) {
            case 'i': lo_message_add_int32(m, std::get<int32_t>(c.value)); break;
            case 'f': lo_message_add_float(m, std::get<float>(c.value)); break;
            case 'h': lo_message_add_int64(m, std::get<int64_t>(c.value)); break;
            case 'd': lo_message_add_double(m, std::get<double>(c.value)); break;
            case 's': lo_message_add_string(m, std::string(std::get<std::string_view>(c.value)).c_str()); break;
            case 'S': lo_message_add_symbol(m, std::string(std::get<std::string_view>(c.value)).c_str()); break;
            default: continue;
        }
        added.push_back(c.value);
    }
    size_t size = 0;
    void* data = lo_message_serialise(m, "/input/10/bus/1/gain", nullptr, &size);
    lo_message_free(m);
    ASSERT_NE(data, nullptr);
    int result = 0;
    lo_message decoded = lo_message_deserialise(data, size, &result);
    std::free(data);
    ASSERT_NE(decoded, nullptr) << result;
    const std::string types = lo_message_get_types(decoded);
    lo_arg** argv = lo_message_get_argv(decoded);
    ASSERT_EQ(types.size(), added.size());
    for (size_t i = 0; i < types.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ReadOscArg(types[i], argv[i]), added[i]);
    }
    lo_message_free(decoded);
}

}  // namespace
