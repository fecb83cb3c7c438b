// The records the interface describes itself with: the capabilities of
// each model and the driver information, and the driver-control calls.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "sim/interface.h"
#include "sim_support.h"

namespace {

using coralsim::Interface;
using coralsim::Model;

struct ModelCase {
    Model model;
    uint32_t code;
    const char* name;
    // A bit mask in the order given by the comment on kModels. 0x1F sets all five bits; 0x17 is
    // 0x1F without 0x08, the S/PDIF bit.
    uint32_t clockSources;
    // Expected as the pipe count and as both meter counts.
    uint32_t channels;
};

const ModelCase kModels[] = {
    // Internal, 1394, Word, S/PDIF, ADAT
    {Model::CB8, 0xCB8, "CoralBeam8", 0x1F, 10},
    // no S/PDIF input on the twelve-channel model
    {Model::CB12, 0xCB12, "CoralBeam12", 0x17, 12},
};

TEST(SimCapabilitiesTest, EachModelDescribesItself) {
    for (const ModelCase& m : kModels) {
        SCOPED_TRACE(m.name);
        // A fresh interface for each model, so no state carries over between models.
        Interface iface(m.model, "caps");
        const simtest::Reply reply = simtest::Send(iface, wire::op::kGetHardwareCaps);
        ASSERT_TRUE(reply.Done());
        // The reply must be exactly the caps record placed at its offset, no longer and no
        // shorter.
        ASSERT_EQ(reply.bytesReturned, wire::kCapsReplyOffset + wire::kCapsBytes);
        const uint8_t* caps = reply.out.data() + wire::kCapsReplyOffset;
        // The vendor word carries the vendor id above its low byte, and that low byte must be
        // zero.
        EXPECT_EQ(wire::GetU32(caps, wire::caps::kVendorWord) >> 8, wire::kVendorId);
        EXPECT_EQ(wire::GetU32(caps, wire::caps::kVendorWord) & 0xFF, 0u);
        EXPECT_EQ(wire::GetU32(caps, wire::caps::kModelCode), m.code);
        // The model name is read as a NUL-terminated string inside the record.
        EXPECT_STREQ(reinterpret_cast<const char*>(caps + wire::caps::kModelName), m.name);
        EXPECT_EQ(wire::GetU32(caps, wire::caps::kClockSources), m.clockSources);
        EXPECT_EQ(wire::GetU32(caps, wire::caps::kPipeCount), m.channels);
        EXPECT_EQ(wire::GetU32(caps, wire::caps::kOutputMeterCount), m.channels);
        EXPECT_EQ(wire::GetU32(caps, wire::caps::kInputMeterCount), m.channels);
        EXPECT_EQ(wire::GetU32(caps, wire::caps::kFirmwareVersion), wire::MakeVersion(1, 2, 0));
        EXPECT_EQ(wire::GetU32(caps, wire::caps::kFirmwareVersion2), wire::MakeVersion(1, 2, 0));
    }
}

// Sends a driver-control record through the raw io-control, with an output length of exactly one
// control record. The argument defaults to 0 for functions that take none.
simtest::Reply Control(Interface& iface, uint32_t function, uint32_t argument = 0) {
    return simtest::Raw(iface, wire::kDriverControlCode, simtest::ControlRecord(function, argument),
                        wire::kControlBytes);
}

// Reads a driver-info field counted from where the driver-info part of the reply begins.
uint32_t InfoWord(const simtest::Reply& reply, size_t field) {
    return wire::GetU32(reply.out.data(), wire::kDriverInfoReplyOffset + field);
}

TEST(SimDriverInfoTest, ReportsVersionAndBufferSizes) {
    Interface iface(Model::CB8, "info");
    const simtest::Reply reply = Control(iface, wire::kFunctionDriverInfo);
    ASSERT_TRUE(reply.ok);
    EXPECT_EQ(reply.bytesReturned, wire::kControlBytes);
    EXPECT_EQ(InfoWord(reply, wire::driverinfo::kDriverVersion), wire::MakeVersion(2, 1, 4));
    // A fresh interface reports limits of 64 to 2048 and a current buffer size of 256.
    EXPECT_EQ(InfoWord(reply, wire::driverinfo::kMinBufferSize), 64u);
    EXPECT_EQ(InfoWord(reply, wire::driverinfo::kMaxBufferSize), 2048u);
    EXPECT_EQ(InfoWord(reply, wire::driverinfo::kBufferSize), 256u);
}

TEST(SimDriverInfoTest, BufferSizeMustBeAStepWithinTheLimits) {
    const struct {
        int32_t samples;
        bool accepted;
    } cases[] = {
        {64, true}, {2048, true}, {992, true}, {128, true},
        {32, false},    // below the minimum, although a step
        {2080, false},  // above the maximum
        {1000, false},  // not a multiple of 32
        {0, false},     {-64, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.samples);
        // A new interface for each case, so a rejected size leaves the default of 256 rather than
        // a size accepted by an earlier case.
        Interface iface(Model::CB12, "buffer");
        // -64 becomes a large unsigned value here and is rejected. 992 is 31 × 32 and is accepted,
        // while 1000 is 8 past that step and is rejected.
        const simtest::Reply set = Control(iface, wire::kFunctionSetBufferSize, uint32_t(c.samples));
        EXPECT_EQ(set.ok, c.accepted);
        const simtest::Reply info = Control(iface, wire::kFunctionDriverInfo);
        EXPECT_EQ(InfoWord(info, wire::driverinfo::kBufferSize), c.accepted ? uint32_t(c.samples) : 256u);
    }
}

TEST(SimDriverInfoTest, MalformedControlRecordsFailTheCall) {
    Interface iface(Model::CB8, "control");
    // Identical to a valid driver-info request except that word zero holds 1.
    std::vector<uint8_t> nonzero = simtest::ControlRecord(wire::kFunctionDriverInfo);
    wire::PutWord(nonzero.data(), wire::kControlWordZero, 1);
    std::vector<uint8_t> shortRecord = simtest::ControlRecord(wire::kFunctionDriverInfo);
    // Cut to 60 bytes.
    shortRecord.resize(60);
    const struct {
        const char* name;
        std::vector<uint8_t> record;
        uint32_t outLength;
    } cases[] = {
        {"unknown function", simtest::ControlRecord(7), 64},
        {"word 1 not zero", nonzero, 64},
        {"short record", shortRecord, 64},
        {"short output", simtest::ControlRecord(wire::kFunctionDriverInfo), 48},
    };
    for (const auto& c : cases) {
        // One interface serves every case. Each call must fail and report 0 bytes returned.
        const simtest::Reply reply = simtest::Raw(iface, wire::kDriverControlCode, c.record, c.outLength);
        EXPECT_FALSE(reply.ok) << c.name;
        EXPECT_EQ(reply.bytesReturned, 0u) << c.name;
    }
}

}  // namespace
