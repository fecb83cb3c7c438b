// `flintmend --screenshot FILE`: the window as it opens on the interface,
// or with `auto` as it stands when the update has run, written as a PNG.
#pragma once

#include <QString>
#include <QStringList>

namespace driver {
class Link;
}

// 0 when written; 1 when the window would not open on an interface or the
// file cannot be written. Every box is answered OK with its text on stderr.
// With `auto` in `arguments` the update runs as Begin runs it, and the
// picture shows the summary; the restart prompt is not repeated.
int WriteUpdaterScreenshot(const QStringList& arguments, driver::Link& link, const QString& file);
