// The record's CRC and the three checks an apply makes before it sends
// anything.
#include <gtest/gtest.h>

#include <cstring>

#include "console/sessions/sessionrecord.h"

namespace {

using session::Check;
using session::Record;

TEST(SessionCrcTest, IsTheStandardCrc32) {
    struct Case {
        const char* bytes;
        uint32_t crc;
    };
    const Case cases[] = {
        {"123456789", 0xCBF43926},
        {"", 0x00000000},
        {"a", 0xE8B7BE43},
    };
    for (const Case& c : cases)
        EXPECT_EQ(session::SessionCrc(reinterpret_cast<const uint8_t*>(c.bytes), std::strlen(c.bytes)),
                  c.crc)
            << '"' << c.bytes << '"';
}

// A sealed CB8 record, as a capture leaves it.
Record Sealed(const char* modelName = "CoralBeam8") {
    Record r;
    r.PutWord(0, 2048);
    std::strcpy(reinterpret_cast<char*>(r.data() + 4), modelName);
    r.PutWord(36, 256);
    r.PutWord(40, 1);
    session::Seal(r);
    return r;
}

TEST(CheckSessionTest, SizeWordThenModelThenCrc) {
    struct Case {
        const char* what;
        void (*damage)(Record&);
        Check expected;
    };
    const Case cases[] = {
        {"as sealed", [](Record&) {}, Check::Accepted},
        {"size word 2047", [](Record& r) { r.PutWord(0, 2047); }, Check::WrongSize},
        // The size test comes first: a wrong size with a bad CRC says nothing.
        {"size word 0 and a bad CRC", [](Record& r) { r.PutWord(0, 0); r.PutByte(100, 1); },
         Check::WrongSize},
        {"other model", [](Record& r) { std::strcpy(reinterpret_cast<char*>(r.data() + 4), "CoralBeam12"); },
         Check::OtherModel},
        {"model name a prefix", [](Record& r) { r.PutByte(4 + 9, 0); }, Check::OtherModel},
        {"model name without a zero in its 32 bytes",
         [](Record& r) { std::memset(r.data() + 4, 'C', 32); }, Check::OtherModel},
        {"one byte of the mix changed", [](Record& r) { r.PutByte(620, 0x55); }, Check::BadCrc},
        {"last byte before the CRC changed", [](Record& r) { r.PutByte(8187, 1); }, Check::BadCrc},
        {"CRC itself changed", [](Record& r) { r.PutByte(8188, r.Byte(8188) ^ 1); }, Check::BadCrc},
        // The format tag is written but never judged.
        {"format tag changed, CRC fixed", [](Record& r) { r.PutWord(36, 7); session::Seal(r); },
         Check::Accepted},
    };
    for (const Case& c : cases) {
        Record r = Sealed();
        c.damage(r);
        EXPECT_EQ(session::CheckSession(r, "CoralBeam8"), c.expected) << c.what;
    }
}

TEST(RecordTest, NamesKeepAtMost21Characters) {
    struct Case {
        const char* stored;
        const char* read;
    };
    const Case cases[] = {
        {"", ""},
        {"100% Kick %s %d", "100% Kick %s %d"},
        {"ABCDEFGHIJKLMNOPQRSTU", "ABCDEFGHIJKLMNOPQRSTU"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRSTU"},
    };
    for (const Case& c : cases) {
        Record r;
        std::memset(r.data() + 46, 0xAA, 22);  // whatever the field held before
        r.PutName(46, c.stored);
        EXPECT_EQ(r.Name(46), c.read);
        EXPECT_EQ(r.Byte(46 + 21), 0) << "the field's last byte";
        EXPECT_EQ(r.Byte(46 + std::strlen(c.read)), 0);
    }
    // A field holding 22 characters (a foreign record) still reads as 21.
    Record r;
    std::memset(r.data() + 46, 'x', 22);
    EXPECT_EQ(r.Name(46), std::string(21, 'x'));
}

}  // namespace
