/*
 * Turns the build-defined CORALBEAM_VERSION_TEXT macro into the QString the programs show.
 */
#include "platform/buildversion.h"

namespace platform {

QString BuildVersion() { return QStringLiteral(CORALBEAM_VERSION_TEXT); }

}  // namespace platform
