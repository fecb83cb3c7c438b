// The build's own version, as the programs print it with --version and the
// console shows it on its About page ("1.0.0").
#pragma once

#include <QString>

namespace platform {

QString BuildVersion();

}  // namespace platform
