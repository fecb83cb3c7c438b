// The desk for the keyboard and for assistive technology: the focus order
// (the tab bar, the input strips left to right, the playback strips, the
// master section, the command column) and the names the controls announce,
// which follow the displayed bus pair and the channel names.
#pragma once

#include <QString>

class TConsoleForm;
struct ModelInfo;

namespace deskaccess {

// "Analog Out 1-2", "Digital Out 1-2": the output bus pair `pair`, as its
// tab and the master section's caption show it; `word` "Play" names the
// playback pair instead.
QString PairName(const ModelInfo& model, int pair, const char* word = "Out");

// Names every control of a set-up desk, orders the focus through them and
// stands indicators over the lamps. Once, after the desk is built.
void Arrange(TConsoleForm& form);

}  // namespace deskaccess
