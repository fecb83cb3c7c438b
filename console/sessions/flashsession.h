// The session kept in the interface's flash: one 8 KiB erase sector at
// 0xE000 holding the record byte for byte. The console stores it when it
// closes and takes the channel names and gang states back from it when it
// starts; with no valid session there it starts with the default names and
// every gang engaged.
#pragma once

#include <cstdint>
#include <string>

#include "console/sessions/sessionhost.h"
#include "console/sessions/sessionrecord.h"
#include "device/wire.h"

class CVelk1394;
struct ModelInfo;

namespace session {

inline constexpr uint32_t kFlashArea = wire::kSessionSector;
inline constexpr uint32_t kFlashBlockWords = wire::kFlashMaxWords;   // one request's worth
inline constexpr size_t kFlashBlockBytes = kFlashBlockWords * 4;    // 256
inline constexpr size_t kFlashBlocks = kRecordBytes / kFlashBlockBytes;  // 32
static_assert(kRecordBytes % kFlashBlockBytes == 0);
static_assert(kRecordBytes == wire::kSmallSectorBytes);

// The session name shown after a valid session was taken from flash.
inline constexpr const char* kFlashSessionName = "Flash Settings";

// Captures the session and stores it: erase, wait, then all 32 blocks each
// followed by a wait. A capture with any request unanswered, a failed erase
// or a failed wait after it writes nothing, so the flash keeps what it held; once writing has begun every
// block is sent. True when every step succeeded.
bool SaveSessionToFlash(CVelk1394& device, const ModelInfo& model, ISessionHost& host,
                        Record& record);

// Reads the session area into the record as it stands, 32 blocks of 64
// words; false at the first read that fails.
bool ReadSessionArea(CVelk1394& device, Record& record);

// Reads the flash session into the record and checks it without sending
// anything; on success the session name becomes "Flash Settings". 1 for a
// valid session, else 0 (a failed read or a foreign or erased area quietly,
// a damaged one with the CRC message).
int ReadSessionFromFlash(CVelk1394& device, const ModelInfo& model, ISessionHost& host,
                         Record& record);

// At start-up: names and gang memories from the flash session, or the
// default names with every gang engaged. Sends nothing to the interface.
void LoadStartupNames(CVelk1394& device, const ModelInfo& model, ISessionHost& host,
                      Record& record);

// The default channel names: "IN A1".., "IN D1".., "PLAY A1".., "OUT A1"..;
// the digital channels follow the analog ones and count from 1.
std::string DefaultInputName(const ModelInfo& model, int input);
std::string DefaultPipeName(const ModelInfo& model, int pipe);
std::string DefaultBusName(const ModelInfo& model, int bus);

}  // namespace session
