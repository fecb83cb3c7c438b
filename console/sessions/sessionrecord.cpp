#include "console/sessions/sessionrecord.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "console/model/modelinfo.h"
#include "device/wire.h"

namespace session {

uint32_t Record::Word(size_t offset) const { return wire::GetU32(bytes.data(), offset); }

void Record::PutWord(size_t offset, uint32_t value) { wire::PutU32(bytes.data(), offset, value); }

void Record::GetName(size_t offset, char* buffer) const {
    const uint8_t* field = bytes.data() + offset;
    size_t n = 0;
    while (n < kNameChars && field[n] != 0) ++n;
    std::memcpy(buffer, field, n);
    buffer[n] = 0;
}

std::string Record::Name(size_t offset) const {
    char buffer[kNameBytes];
    GetName(offset, buffer);
    return buffer;
}

void Record::PutName(size_t offset, const char* name) {
    uint8_t* field = bytes.data() + offset;
    std::memset(field, 0, kNameBytes);
    for (size_t n = 0; n < kNameChars && name[n] != 0; ++n) field[n] = uint8_t(name[n]);
}

std::string Record::ModelName() const {
    const auto* field = reinterpret_cast<const char*>(bytes.data() + kModelName);
    return std::string(field, strnlen(field, kModelNameBytes - 1));
}

Counts CountsOf(const ModelInfo& model) {
    // The record has room for 24 channels; a model record claiming more
    // cannot be kept in it.
    const int slots = int(kSlots);
    const int outputs = std::clamp(model.analogOutputs + model.digitalOutputs, 0, slots);
    return {std::clamp(model.analogInputs + model.digitalInputs, 0, slots), outputs, outputs / 2};
}

uint32_t SessionCrc(const uint8_t* bytes, size_t length) {
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes lengths of its own width; the record is far below it, but
    // the function takes any buffer.
    while (length > 0) {
        const uInt chunk = uInt(std::min<size_t>(length, 1u << 30));
        crc = crc32(crc, bytes, chunk);
        bytes += chunk;
        length -= chunk;
    }
    return uint32_t(crc);
}

uint32_t ComputedCrc(const Record& record) { return SessionCrc(record.data(), kCrc); }

uint32_t Seal(Record& record) {
    const uint32_t crc = ComputedCrc(record);
    record.PutWord(kCrc, crc);
    return crc;
}

Check CheckSession(const Record& record, const char* modelName) {
    if (record.Word(kWordCount) != kRecordWords) return Check::WrongSize;
    // Byte for byte up to the zero; a stored name without a zero in its 32
    // bytes matches no model name, which has at most 31 characters.
    const auto* stored = reinterpret_cast<const char*>(record.data() + kModelName);
    if (std::strncmp(stored, modelName, kModelNameBytes) != 0 ||
        strnlen(stored, kModelNameBytes) == kModelNameBytes)
        return Check::OtherModel;
    if (ComputedCrc(record) != record.Word(kCrc)) return Check::BadCrc;
    return Check::Accepted;
}

}  // namespace session
