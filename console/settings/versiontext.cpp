/*
 * Unpacks a version word's top three bytes into text: 0x01020300 gives "1.02.3", and 0x01020000
 * gives "1.02".
 */
#include "console/settings/versiontext.h"

namespace settings {

QString VersionWordText(uint32_t word) {
    const int major = int(word >> 24);
    const int minor = int(word >> 16 & 0xFF);
    const int build = int(word >> 8 & 0xFF);
    if (build == 0) return QString::asprintf("%d.%02d", major, minor);
    return QString::asprintf("%d.%02d.%d", major, minor, build);
}

}  // namespace settings
