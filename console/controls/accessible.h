// How the bitmap controls appear to assistive technology (screen readers
// on the desktop's accessibility bus) and to the keyboard user:
//   faders and the pan knob   sliders with a value and its text ("-15 dB",
//                             "L 31"); a value set from outside goes the way
//                             of the control's own keys
//   mute, solo, gang          toggles (check boxes) with their checked state
//   command buttons           push buttons
//   the tab bar               a page-tab list, one tab per bus pair
//   meters                    level indicators showing the displayed level
//   lamps                     read-only indicators (check boxes), lit or not
// The controls say when their value or state changes; whoever places a
// control gives it a name (SetNamer), read again each time it is asked for.
#pragma once

#include <QRect>
#include <QString>
#include <functional>

class QAccessibleEvent;
class QPainter;
class QWidget;

namespace a11y {

// Installs the controls' interface factory. Once per process is enough;
// calling it again does nothing.
void InstallFactory();

// The name a control announces, asked each time it is read. `part` is -1
// for the control itself and the index of a part (a tab of the tab bar)
// otherwise. A control without a namer announces its accessibleName(), or
// a word for its kind.
using Namer = std::function<QString(int part)>;
void SetNamer(QWidget& control, Namer namer);
// The control's name as assistive technology reads it.
QString NameOf(const QWidget& control, int part = -1);

// A lamp drawn by its parent: an invisible child over `place` that
// announces itself as an indicator, lit while `lit` says so.
QWidget* MakeIndicator(QWidget& parent, const QRect& place, std::function<bool()> lit);

// A control shows another value (a fader, the knob, a meter), another
// checked state (a button, a lamp), another selection (the tab bar) or is
// named otherwise. Nothing happens while no assistive technology listens.
void ValueChanged(QWidget* control);
void StateChanged(QWidget* control);
void SelectionChanged(QWidget* control, int part);
void NameChanged(QWidget* control);
// Hands every one of those events to `watcher` as well (an empty one:
// none), raised whether or not assistive technology is on the bus: for a
// process that reads them itself.
void WatchEvents(std::function<void(QAccessibleEvent& event)> watcher);

// The focus mark of a focused bitmap control: a dotted frame just inside
// its edges, drawn over the artwork. Draws nothing when the control does
// not have the focus.
void PaintFocusMark(QPainter& painter, const QWidget& control);

}  // namespace a11y
