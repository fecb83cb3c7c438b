// The request envelope as the device layer sends it: every operation is
// accepted in its exact shape, and every malformed request is refused with
// a failure status that the transport does not mistake for busy.
#include <gtest/gtest.h>

#include <string>

#include "sim/interface.h"
#include "sim_support.h"

namespace {

using coralsim::Interface;
using coralsim::Model;
using simtest::Send;
using simtest::Shape;

struct WellFormed {
    const char* name;
    wire::Op op;
    std::initializer_list<uint32_t> params;
};

namespace op = wire::op;
// There is one in-range request per operation, and both shape tests iterate this table. Flash
// entries target the session sector.
const WellFormed kEveryOp[] = {
    {"GetHardwareCaps", op::kGetHardwareCaps, {}},
    {"GetMeters", op::kGetMeters, {}},
    {"SetMonitorGain", op::kSetMonitorGain, {1, 2, uint32_t(wire::kUnityGain / 2)}},
    {"GetMonitorGain", op::kGetMonitorGain, {1, 2}},
    {"SetMonitorMute", op::kSetMonitorMute, {1, 2, 1}},
    {"GetMonitorMute", op::kGetMonitorMute, {1, 2}},
    {"SetMonitorSolo", op::kSetMonitorSolo, {1, 2, 1}},
    {"GetMonitorSolo", op::kGetMonitorSolo, {1, 2}},
    {"SetMonitorPan", op::kSetMonitorPan, {1, 2, 200}},
    {"GetMonitorPan", op::kGetMonitorPan, {1, 2}},
    {"SetPipeOutGain", op::kSetPipeOutGain, {3, 0}},
    {"GetPipeOutGain", op::kGetPipeOutGain, {3}},
    {"SetPipeOutMute", op::kSetPipeOutMute, {3, 1}},
    {"GetPipeOutMute", op::kGetPipeOutMute, {3}},
    {"SetInputNominal", op::kSetInputNominal, {4, 2}},
    {"GetInputNominal", op::kGetInputNominal, {4}},
    {"SetBusOutGain", op::kSetBusOutGain, {5, 0}},
    {"GetBusOutGain", op::kGetBusOutGain, {5}},
    {"SetBusOutMute", op::kSetBusOutMute, {5, 1}},
    {"GetBusOutMute", op::kGetBusOutMute, {5}},
    {"SetOutputNominal", op::kSetOutputNominal, {6, 2}},
    {"GetOutputNominal", op::kGetOutputNominal, {6}},
    {"SetClock", op::kSetClock, {2, 96000, 0}},
    {"GetClock", op::kGetClock, {}},
    {"SetClearFlags", op::kSetClearFlags, {2, 0}},
    {"GetFlags", op::kGetFlags, {}},
    {"EraseFlash", op::kEraseFlash, {wire::kSessionSector}},
    {"ReadFlash", op::kReadFlash, {wire::kSessionSector, 64}},
    {"WriteFlash", op::kWriteFlash, {wire::kSessionSector, 2, 0x12345678, 0x9ABCDEF0}},
    {"GetFlashReady", op::kGetFlashReady, {}},
};

class SimEnvelopeTest : public ::testing::TestWithParam<Model> {
protected:
    // gtest builds a fresh fixture for each test, so each test starts from a new Interface of the
    // parameter model.
    Interface iface{GetParam(), "test"};
    // An op whose out is 0 replies with a length that depends on the model's meters, so the
    // expected reply length comes from MeterBytes instead.
    uint32_t ReplyBytes(const wire::Op& o) const {
        return o.out == 0 ? simtest::MeterBytes(GetParam()) : o.out;
    }
};

TEST_P(SimEnvelopeTest, EveryOperationIsAcceptedInItsExactShape) {
    for (const WellFormed& c : kEveryOp) {
        SCOPED_TRACE(c.name);
        const simtest::Reply reply = Send(iface, c.op, c.params, {}, simtest::MeterBytes(GetParam()));
        EXPECT_TRUE(reply.Done()) << "status " << std::hex << reply.Status() << " result "
                                  << reply.Result();
        // Past bytesReturned, every byte of the output must still hold kUntouched.
        EXPECT_EQ(reply.bytesReturned, ReplyBytes(c.op));
        // The driver writes its reply and nothing past it.
        for (size_t i = reply.bytesReturned; i < reply.out.size(); ++i)
            ASSERT_EQ(reply.out[i], simtest::kUntouched) << "byte " << i;
        // Size word, category and code come back as sent.
        EXPECT_EQ(reply.Word(wire::kWordCategory), c.op.category);
        EXPECT_EQ(reply.Word(wire::kWordCode), c.op.code);
    }
}

enum class Fault { WrongSizeWord, ShortInput, ShortOutput };

TEST_P(SimEnvelopeTest, EveryMalformedRequestIsRefusedAsInvalidNotBusy) {
    const struct {
        const char* name;
        Fault fault;
    } faults[] = {{"wrong size word", Fault::WrongSizeWord},
                  {"short input", Fault::ShortInput},
                  {"short output", Fault::ShortOutput}};
    // Each fault changes exactly one dimension of the op's exact shape: the size word plus one,
    // input four bytes short, or output four bytes short of the reply length.
    for (const WellFormed& c : kEveryOp) {
        for (const auto& f : faults) {
            SCOPED_TRACE(std::string(c.name) + ": " + f.name);
            Shape shape;
            if (f.fault == Fault::WrongSizeWord) shape.sizeWord = c.op.sizeWord + 1;
            if (f.fault == Fault::ShortInput) shape.sent = c.op.sent - 4;
            if (f.fault == Fault::ShortOutput) shape.outLength = ReplyBytes(c.op) - 4;
            const simtest::Reply reply =
                Send(iface, c.op, c.params, shape, simtest::MeterBytes(GetParam()));
            // This branch is taken only when an output length was set and it is below
            // kHeaderBytes. In that case IoControl itself fails and returns no bytes, instead of
            // writing a status.
            if (shape.outLength >= 0 && shape.outLength < int64_t(wire::kHeaderBytes)) {
                // No room for even the reply header: the call itself fails.
                EXPECT_FALSE(reply.ok);
                EXPECT_EQ(reply.bytesReturned, 0u);
                continue;
            }
            // Otherwise the call succeeds, but the reply is only the header, carrying
            // kStatusInvalid.
            ASSERT_TRUE(reply.ok);
            EXPECT_EQ(reply.Status(), wire::kStatusInvalid);
            EXPECT_EQ(reply.bytesReturned, wire::kHeaderBytes);
        }
    }
}

TEST_P(SimEnvelopeTest, UnknownCategoryOrCodeIsRefused) {
    // The first two fields are category and code; each entry is invalid in exactly the way its
    // comment names.
    const wire::Op unknown[] = {
        {2, 0, 6, 28, 204},  // no category 2
        {7, 0, 6, 28, 204},  // nor 7
        {0, 2, 6, 28, 204},  // device has codes 0 and 1 only
        {8, 8, 9, 40, 40},   // monitor codes end at 7
        {1, 4, 8, 36, 292},  // flash codes end at 3
        {3, 2, 9, 40, 40},   // clock code 2 does not exist
    };
    for (const wire::Op& o : unknown) {
        SCOPED_TRACE(testing::Message() << "category " << o.category << " code " << o.code);
        const simtest::Reply reply = Send(iface, o);
        ASSERT_TRUE(reply.ok);
        EXPECT_EQ(reply.Status(), wire::kStatusInvalid);
        // Beyond being invalid, the result must not be kResultBusy.
        EXPECT_NE(reply.Result(), wire::kResultBusy);
        EXPECT_EQ(reply.bytesReturned, wire::kHeaderBytes);
    }
}

// One set is sent with a changed size word and the other with a changed input length. Neither
// call's reply is checked; only the following gets are, which must show neither value applied.
TEST_P(SimEnvelopeTest, RefusedSetChangesNothing) {
    Send(iface, op::kSetMonitorGain, {0, 0, 12345}, {.sizeWord = 8});
    Send(iface, op::kSetBusOutMute, {0, 1}, {.sent = 32});
    EXPECT_NE(Send(iface, op::kGetMonitorGain, {0, 0}).Int(wire::kWordParam3), 12345);
    EXPECT_EQ(Send(iface, op::kGetBusOutMute, {0}).Int(wire::kWordParam2), 0);
}

// Input and output both larger than the operation needs are accepted, but bytesReturned stays the
// operation's own out length.
TEST_P(SimEnvelopeTest, LongerBuffersAreAcceptedAndTheReplyKeepsItsLength) {
    const simtest::Reply reply = Send(iface, op::kGetHardwareCaps, {}, {.sent = 292, .outLength = 600});
    EXPECT_TRUE(reply.Done());
    EXPECT_EQ(reply.bytesReturned, op::kGetHardwareCaps.out);
}

TEST_P(SimEnvelopeTest, TooShortToNameAnOperationIsRefused) {
    // Twenty zero bytes cannot hold the words that name an operation, so the call succeeds with an
    // invalid status.
    const simtest::Reply reply = simtest::Raw(iface, wire::kCommandCode, std::vector<uint8_t>(20, 0), 292);
    ASSERT_TRUE(reply.ok);
    EXPECT_EQ(reply.Status(), wire::kStatusInvalid);
}

TEST_P(SimEnvelopeTest, OtherControlCodesFailTheCall) {
    // Any control code other than kCommandCode makes the call fail outright with no bytes
    // returned.
    for (uint32_t code : {0u, 0x1D2000u, 0x1D200Cu, 0x222004u}) {
        const simtest::Reply reply =
            simtest::Raw(iface, code, std::vector<uint8_t>(wire::kBlockBytes, 0), 292);
        EXPECT_FALSE(reply.ok) << std::hex << code;
        EXPECT_EQ(reply.bytesReturned, 0u);
    }
}

// The in-process link hands the same block as input and output, as the
// device layer does with its one request block.
TEST_P(SimEnvelopeTest, InputAndOutputMayBeOneBuffer) {
    uint8_t block[wire::kBlockBytes] = {};
    wire::PutWord(block, wire::kWordSize, op::kReadFlash.sizeWord);
    wire::PutWord(block, wire::kWordCategory, op::kReadFlash.category);
    wire::PutWord(block, wire::kWordCode, op::kReadFlash.code);
    wire::PutWord(block, wire::kWordParam1, wire::kFirmwareVersionAddress);
    wire::PutWord(block, wire::kWordParam2, 2);
    uint32_t bytes = 0;
    // The same pointer is passed as input and output, so the reply is written over the request as
    // it is read.
    ASSERT_TRUE(iface.IoControl(wire::kCommandCode, block, op::kReadFlash.sent, block,
                                op::kReadFlash.out, bytes));
    EXPECT_EQ(wire::GetWord(block, wire::kWordResult), wire::kResultOk);
    EXPECT_EQ(wire::GetWord(block, wire::kWordData), wire::MakeVersion(1, 2, 0));
    // Param1 still holds the address after the reply is written, so the reply leaves the request
    // words in place.
    EXPECT_EQ(wire::GetWord(block, wire::kWordParam1), wire::kFirmwareVersionAddress);
}

// The name generator gives the instances readable suffixes, CB8 and CB12, instead of numeric
// indexes.
INSTANTIATE_TEST_SUITE_P(Models, SimEnvelopeTest, ::testing::Values(Model::CB8, Model::CB12),
                         [](const auto& info) { return info.param == Model::CB8 ? "CB8" : "CB12"; });

}  // namespace
