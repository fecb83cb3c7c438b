/*
 * Exposes the console's bitmap controls to Qt's accessibility framework and draws their keyboard
 * focus mark. Factory matches each widget's dynamic type to an interface subclass, and each
 * subclass reads its value, state and text live from the widget whenever it is asked. Names come
 * from a Namer stored in a hidden child object of the control, falling back to accessibleName()
 * and then to a fixed word for the kind. The tab bar builds one registered interface per tab on
 * demand and deletes them when it goes. The change functions pass each event to an optional
 * in-process watcher and then to Qt, and the interfaces are only used once InstallFactory has run.
 */
#include "console/controls/accessible.h"

#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <algorithm>
#include <memory>
#include <vector>

#include "console/controls/bmpbutton.h"
#include "console/controls/bmpfader.h"
#include "console/controls/bmpknob.h"
#include "console/controls/bmptabbar.h"
#include "console/controls/captionlabel.h"
#include "console/units/metertables.h"
#include "console/controls/panelbuttons.h"
#include "console/units/panmath.h"
#include "console/controls/peakmeter.h"
#include "console/controls/tabhit.h"
#include "console/controls/tinymeter.h"

namespace a11y {
namespace {

// The namer travels with its control as a child object, so it goes when
// the control goes.
class NamerHolder : public QObject {
public:
    // Parenting to the control hands ownership to Qt, and the object name is what HolderOf
    // searches for.
    NamerHolder(QWidget& control, Namer n) : QObject(&control), namer(std::move(n)) {
        setObjectName(kObjectName);
    }
    static inline const QString kObjectName = QStringLiteral("a11y-namer");
    Namer namer;
};

// Only direct children are searched, so a namer on a child control never answers for its parent;
// returns null when the control has no namer.
NamerHolder* HolderOf(const QWidget& control) {
    // The holder has no meta-object of its own: found by its name.
    return dynamic_cast<NamerHolder*>(
        control.findChild<QObject*>(NamerHolder::kObjectName, Qt::FindDirectChildrenOnly));
}

// A lamp's stand-in: covers the lamp, paints nothing, takes no mouse.
class Indicator : public QWidget {
public:
    // The parent owns the new widget; `place` is in the parent's coordinates.
    Indicator(QWidget& parent, const QRect& place, std::function<bool()> l)
        : QWidget(&parent), lit(std::move(l)) {
        setGeometry(place);
        // Clicks and focus pass through to the parent, which draws and handles the lamp itself.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }
    // An empty function reads as dark rather than throwing.
    bool Lit() const { return lit && lit(); }

private:
    std::function<bool()> lit;
};

// Shared by WatchEvents and Raise; a function-local static, so it exists before first use. Empty
// until a watcher is set.
std::function<void(QAccessibleEvent&)>& Watcher() {
    static std::function<void(QAccessibleEvent&)> watcher;
    return watcher;
}

// Events are built only when someone will receive them: the in-process watcher or an active
// assistive technology.
bool Listening() { return Watcher() || QAccessible::isActive(); }

// The watcher sees each event before Qt does.
void Raise(QAccessibleEvent& event) {
    if (Watcher()) Watcher()(event);
    QAccessible::updateAccessibility(&event);
}

QString DbText(int32_t db) { return QStringLiteral("%1 dB").arg(db); }

// A level at or below the meter floor reads "no signal"; any other level, e.g. -12, reads "-12
// dB".
QString MeterText(int32_t db) {
    return db <= meters::kFloorDb ? QStringLiteral("no signal") : DbText(db);
}

// What every control's interface shares: the name from the namer, else
// the accessible name, else the kind's word.
class ControlAccessible : public QAccessibleWidget {
public:
    ControlAccessible(QWidget* w, QAccessible::Role role, QString kindWord)
        : QAccessibleWidget(w, role), kind(std::move(kindWord)) {}

    // For example, a fader with no namer and an empty accessibleName() announces "gain".
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            const QString name = NameOf(*widget());
            return name.isEmpty() ? kind : name;
        }
        if (t == QAccessible::Value) return ValueText();
        return QAccessibleWidget::text(t);
    }

protected:
    // Empty by default, so controls that do not override it, such as captions and push buttons,
    // report no value text.
    virtual QString ValueText() const { return {}; }

private:
    QString kind;
};

// Sliders and level indicators: a value with limits and its text.
class ValueAccessible : public ControlAccessible, public QAccessibleValueInterface {
public:
    using ControlAccessible::ControlAccessible;
    // Hands Qt the value interface so screen readers can read and set the value; every other
    // interface type goes to the base.
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return ControlAccessible::interface_cast(t);
    }
    // Values are whole numbers: whole dB for faders and meters, whole pan steps for the knob.
    QVariant minimumStepSize() const override { return 1; }
    // A level indicator is read, never set.
    void setCurrentValue(const QVariant&) override {}
};

class FaderAccessible : public ValueAccessible {
public:
    // The low end of the keys' range; the high end is 0 dB.
    static constexpr int32_t kKeyMinDb = -66;
    explicit FaderAccessible(CBmpFader* f) : ValueAccessible(f, QAccessible::Slider, "gain") {}
    CBmpFader* Fader() const { return static_cast<CBmpFader*>(widget()); }

    QVariant currentValue() const override { return Fader()->GainDb(); }
    // The keys' range; a gain below it (the floor) or above it (a gain
    // set elsewhere) widens it so the value always lies within.
    QVariant minimumValue() const override { return std::min(kKeyMinDb, Fader()->GainDb()); }
    // For example, a gain of -80 gives the range -80..0, and a gain of +3 gives -66..+3.
    QVariant maximumValue() const override { return std::max(0, Fader()->GainDb()); }
    // A disabled fader ignores outside changes; a value of -14.6 is rounded to -15 before it
    // reaches the fader.
    void setCurrentValue(const QVariant& value) override {
        if (!Fader()->isEnabled()) return;
        Fader()->SetGainDbAsKeys(static_cast<int32_t>(std::lround(value.toDouble())));
    }
    QStringList actionNames() const override {
        return {increaseAction(), decreaseAction(), setFocusAction()};
    }
    // Increase and decrease move the gain by 1 dB through setCurrentValue, so the disabled check
    // and the key path apply to them too.
    void doAction(const QString& action) override {
        if (action == increaseAction())
            setCurrentValue(Fader()->GainDb() + 1);
        else if (action == decreaseAction())
            setCurrentValue(Fader()->GainDb() - 1);
        else
            ValueAccessible::doAction(action);
    }

protected:
    QString ValueText() const override { return DbText(Fader()->GainDb()); }
};

class KnobAccessible : public ValueAccessible {
public:
    explicit KnobAccessible(CBmpKnob* k) : ValueAccessible(k, QAccessible::Slider, "pan") {}
    CBmpKnob* Knob() const { return static_cast<CBmpKnob*>(widget()); }

    // The range is the pan scale's two ends, whatever the knob's current value.
    QVariant currentValue() const override { return Knob()->Value(); }
    QVariant minimumValue() const override { return pan::kLeft; }
    QVariant maximumValue() const override { return pan::kRight; }
    void setCurrentValue(const QVariant& value) override {
        if (!Knob()->isEnabled()) return;
        Knob()->SetPanAsKeys(static_cast<int32_t>(std::lround(value.toDouble())));
    }
    QStringList actionNames() const override {
        return {increaseAction(), decreaseAction(), setFocusAction()};
    }
    // Each increase or decrease action moves the pan by 4 steps through setCurrentValue.
    void doAction(const QString& action) override {
        if (action == increaseAction())
            setCurrentValue(Knob()->Value() + 4);
        else if (action == decreaseAction())
            setCurrentValue(Knob()->Value() - 4);
        else
            ValueAccessible::doAction(action);
    }

protected:
    // The same caption the pan scale gives, such as "L 31".
    QString ValueText() const override {
        return QString::fromStdString(pan::Caption(Knob()->Value()));
    }
};

class PeakMeterAccessible : public ValueAccessible {
public:
    explicit PeakMeterAccessible(CPeakMeter* m)
        : ValueAccessible(m, QAccessible::ProgressBar, "level") {}
    const CPeakMeter* Meter() const { return static_cast<const CPeakMeter*>(widget()); }
    QVariant currentValue() const override { return Meter()->LevelDb(); }
    QVariant minimumValue() const override { return meters::kFloorDb; }
    QVariant maximumValue() const override { return 0; }
    // Marked read-only so assistive technology does not offer to change it; setCurrentValue
    // ignores writes as well.
    QAccessible::State state() const override {
        QAccessible::State s = ValueAccessible::state();
        s.readOnly = true;
        return s;
    }

protected:
    QString ValueText() const override { return MeterText(Meter()->LevelDb()); }
};

// The stereo pair's meter: the louder side is its value, both are its text.
class TinyMeterAccessible : public ValueAccessible {
public:
    explicit TinyMeterAccessible(CTinyMeter* m)
        : ValueAccessible(m, QAccessible::ProgressBar, "level") {}
    const CTinyMeter* Meter() const { return static_cast<const CTinyMeter*>(widget()); }
    // For example, left -20 dB and right -6 dB give the value -6 and the text "left -20 dB, right
    // -6 dB".
    QVariant currentValue() const override { return std::max(Meter()->LeftDb(), Meter()->RightDb()); }
    QVariant minimumValue() const override { return meters::kFloorDb; }
    QVariant maximumValue() const override { return 0; }
    QAccessible::State state() const override {
        QAccessible::State s = ValueAccessible::state();
        s.readOnly = true;
        return s;
    }

protected:
    QString ValueText() const override {
        return QStringLiteral("left %1, right %2")
            .arg(MeterText(Meter()->LeftDb()), MeterText(Meter()->RightDb()));
    }
};

// Mute, solo and gang: toggled by their press action, as by Space. Check
// boxes, the role whose checked state the accessibility bus carries and
// screen readers announce (Qt's checkable buttons arrive there as plain
// push buttons).
class ToggleAccessible : public ControlAccessible {
public:
    explicit ToggleAccessible(CBmpButton* b) : ControlAccessible(b, QAccessible::CheckBox, "switch") {}
    CBmpButton* Button() const { return static_cast<CBmpButton*>(widget()); }
    QAccessible::State state() const override {
        QAccessible::State s = ControlAccessible::state();
        s.checkable = true;
        // The checked state is whether the button is currently down.
        s.checked = Button()->Down();
        return s;
    }
    QStringList actionNames() const override {
        return {toggleAction(), pressAction(), setFocusAction()};
    }
    // Toggle and press do the same thing, since the button alternates its own state.
    void doAction(const QString& action) override {
        if (action == toggleAction() || action == pressAction())
            Button()->PressAsKey();
        else
            ControlAccessible::doAction(action);
    }

protected:
    QString ValueText() const override {
        return Button()->Down() ? QStringLiteral("on") : QStringLiteral("off");
    }
};

class PushAccessible : public ControlAccessible {
public:
    explicit PushAccessible(CBmpButton* b) : ControlAccessible(b, QAccessible::Button, "button") {}
    CBmpButton* Button() const { return static_cast<CBmpButton*>(widget()); }
    // No toggle action and no checked state: a command button only fires.
    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
    void doAction(const QString& action) override {
        if (action == pressAction())
            Button()->PressAsKey();
        else
            ControlAccessible::doAction(action);
    }
};

// A read-only check box: Qt's indicator role reaches the accessibility bus
// as an unknown one.
class IndicatorAccessible : public ControlAccessible {
public:
    // Its widget is the invisible Indicator, so its position is the lamp's place on the parent.
    explicit IndicatorAccessible(Indicator* i) : ControlAccessible(i, QAccessible::CheckBox, "lamp") {}
    QAccessible::State state() const override {
        QAccessible::State s = ControlAccessible::state();
        s.checkable = true;
        s.readOnly = true;
        s.checked = static_cast<const Indicator*>(widget())->Lit();
        return s;
    }
    // Nothing to perform: a lamp only reports.
    QStringList actionNames() const override { return {}; }

protected:
    QString ValueText() const override {
        return static_cast<const Indicator*>(widget())->Lit() ? QStringLiteral("lit")
                                                              : QStringLiteral("dark");
    }
};

class TabBarAccessible;

// One tab of the tab bar: no widget of its own, kept by the bar's interface.
class TabAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TabAccessible(CBmpTabBar* b, int i) : bar(b), index(i) {}

    // The QPointer turns null when the bar is destroyed, and a tab beyond a shrunken tab count is
    // no longer valid.
    bool isValid() const override { return bar && index < bar->TabCount(); }
    // A tab has no QObject; events about it go to the bar with the tab as child.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(bar); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    // Only the name is given; a tab with an empty name reads as its 1-based number, so tab 0
    // becomes "pair 1".
    QString text(QAccessible::Text t) const override {
        if (!bar || t != QAccessible::Name) return {};
        const QString name = NameOf(*bar, index);
        return name.isEmpty() ? QStringLiteral("pair %1").arg(index + 1) : name;
    }
    void setText(QAccessible::Text, const QString&) override {}
    // Screen rectangle of the tab: from TabWidth × index to TabRight for the tab, kTabRows high,
    // mapped to global. If TabWidth gave 40, tab 2 would start at x 80.
    QRect rect() const override {
        if (!bar) return {};
        const int left = tabs::TabWidth(bar->TabCount()) * index;
        const QRect local(left, 0, tabs::TabRight(bar->TabCount(), index) - left, tabs::kTabRows);
        return QRect(bar->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    // The tab follows the bar's visibility and enabled state; a bar that is gone yields an empty
    // state.
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!bar) return s;
        s.selectable = true;
        s.selected = bar->SelectedTab() == index;
        s.invisible = !bar->isVisible();
        s.disabled = !bar->isEnabled();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                 : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    // As a click in the middle of the tab.
    void doAction(const QString& action) override {
        // Ignored once the bar is gone or while it is disabled.
        if (!bar || action != pressAction() || !bar->isEnabled()) return;
        const int left = tabs::TabWidth(bar->TabCount()) * index;
        // If the tab ran from 80 to 120, the press would land at x 100, halfway down the tab rows.
        const int centre = (left + tabs::TabRight(bar->TabCount(), index)) / 2;
        bar->TabBarMouseDown(Qt::LeftButton, centre, tabs::kTabRows / 2);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Guarded pointer: each member checks it, because the registered interface can outlive the
    // bar.
    QPointer<CBmpTabBar> bar;
    int index;
};

class TabBarAccessible : public ControlAccessible {
public:
    explicit TabBarAccessible(CBmpTabBar* b) : ControlAccessible(b, QAccessible::PageTabList, "bus pairs") {}
    // Tab interfaces are registered with QAccessible, which keeps them, so the bar unregisters and
    // deletes the ones it made.
    ~TabBarAccessible() override {
        for (QAccessible::Id id : tabIds)
            if (id) QAccessible::deleteAccessibleInterface(id);
    }
    CBmpTabBar* Bar() const { return static_cast<CBmpTabBar*>(widget()); }

    int childCount() const override { return Bar()->TabCount(); }
    // Tab interfaces are made and registered on first request; later requests reuse the stored id.
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        // Grows to cover `index`, filling with 0, which marks a tab not yet created.
        if (tabIds.size() <= size_t(index)) tabIds.resize(size_t(index) + 1, 0);
        if (!tabIds[size_t(index)]) {
            auto* tab = new TabAccessible(Bar(), index);
            tabIds[size_t(index)] = QAccessible::registerAccessibleInterface(tab);
        }
        return QAccessible::accessibleInterface(tabIds[size_t(index)]);
    }
    // Compares interface pointers, so only tabs already made by child() are found.
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (size_t i = 0; i < tabIds.size(); ++i)
            if (tabIds[i] && QAccessible::accessibleInterface(tabIds[i]) == child) return int(i);
        return -1;
    }
    // Qt passes global coordinates; a negative hit means no tab lies under the point.
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint local = Bar()->mapFromGlobal(QPoint(x, y));
        const int tab = tabs::HitTab(Bar()->TabCount(), local.x(), local.y());
        return tab < 0 ? nullptr : child(tab);
    }
    // Only a focused bar reports a focused tab, the selected one; a selected index outside the tab
    // range yields null through child().
    QAccessibleInterface* focusChild() const override {
        return Bar()->hasFocus() ? child(Bar()->SelectedTab()) : nullptr;
    }

private:
    // Mutable because child() is const yet creates interfaces; index i holds tab i's id, or 0.
    mutable std::vector<QAccessible::Id> tabIds;
};

// Null when the bar is gone or its top-level widget has no native window yet.
QWindow* TabAccessible::window() const {
    QWidget* top = bar ? bar->window() : nullptr;
    return top ? top->windowHandle() : nullptr;
}

// Returning null for anything unmatched leaves the object to Qt's default interfaces.
QAccessibleInterface* Factory(const QString&, QObject* object) {
    auto* w = qobject_cast<QWidget*>(object);
    if (!w) return nullptr;
    if (auto* fader = dynamic_cast<CBmpFader*>(w)) return new FaderAccessible(fader);
    if (auto* knob = dynamic_cast<CBmpKnob*>(w)) return new KnobAccessible(knob);
    // The first cast that succeeds decides, so the panel-button test before the generic bitmap
    // button sends TPanelButton widgets to a push button rather than a toggle.
    if (auto* push = dynamic_cast<TPanelButton*>(w)) return new PushAccessible(push);
    if (auto* button = dynamic_cast<CBmpButton*>(w)) return new ToggleAccessible(button);
    if (auto* bar = dynamic_cast<CBmpTabBar*>(w)) return new TabBarAccessible(bar);
    if (auto* meter = dynamic_cast<CPeakMeter*>(w)) return new PeakMeterAccessible(meter);
    if (auto* tiny = dynamic_cast<CTinyMeter*>(w)) return new TinyMeterAccessible(tiny);
    if (auto* lamp = dynamic_cast<Indicator*>(w)) return new IndicatorAccessible(lamp);
    if (auto* caption = dynamic_cast<CCaptionLabel*>(w))
        return new ControlAccessible(caption, QAccessible::StaticText, "caption");
    return nullptr;
}

}  // namespace

// The static's initializer runs once per process, so the factory is installed only once, however
// often this is called.
void InstallFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}

// An existing holder gets the new namer, so a control never carries two holders.
void SetNamer(QWidget& control, Namer namer) {
    if (NamerHolder* holder = HolderOf(control))
        holder->namer = std::move(namer);
    else
        new NamerHolder(control, std::move(namer));
}

// A holder with an empty function counts as no namer.
QString NameOf(const QWidget& control, int part) {
    if (const NamerHolder* holder = HolderOf(control); holder && holder->namer)
        return holder->namer(part);
    // Without a namer the control itself answers with accessibleName() and its parts with an empty
    // string, which the tab turns into "pair N".
    return part < 0 ? control.accessibleName() : QString();
}

// The parent owns the returned widget.
QWidget* MakeIndicator(QWidget& parent, const QRect& place, std::function<bool()> lit) {
    return new Indicator(parent, place, std::move(lit));
}

// Replaces any earlier watcher; an empty function stops the watching.
void WatchEvents(std::function<void(QAccessibleEvent&)> watcher) { Watcher() = std::move(watcher); }

// The event carries the value read from the interface at the moment of the call.
void ValueChanged(QWidget* control) {
    if (!control || !Listening()) return;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(control);
    QAccessibleValueInterface* value = iface ? iface->valueInterface() : nullptr;
    // Controls without a value interface, such as buttons, lamps and the tab bar, raise nothing
    // here.
    if (!value) return;
    QAccessibleValueChangeEvent event(control, value->currentValue());
    Raise(event);
}

void StateChanged(QWidget* control) {
    if (!control || !Listening()) return;
    // The event's state mask sets only the checked flag, saying which flag changed; listeners read
    // the new state from the interface.
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(control, changed);
    Raise(event);
}

void SelectionChanged(QWidget* control, int part) {
    if (!control || !Listening()) return;
    QAccessibleEvent event(control, QAccessible::Selection);
    // The child is the index of the selected part, such as a tab.
    event.setChild(part);
    Raise(event);
}

void NameChanged(QWidget* control) {
    if (!control || !Listening()) return;
    QAccessibleEvent event(control, QAccessible::NameChanged);
    Raise(event);
}

void PaintFocusMark(QPainter& painter, const QWidget& control) {
    if (!control.hasFocus()) return;
    // save and restore return the caller's pen and brush after the frame is drawn.
    painter.save();
    // Shrinking by one keeps the right and bottom lines inside: a 20 × 10 control gets a frame
    // over pixels 0–19 and 0–9.
    const QRect frame = control.rect().adjusted(0, 0, -1, -1);
    painter.setBrush(Qt::NoBrush);
    // Light dots over dark ones: seen on the dark panel and on a lit button.
    painter.setPen(QPen(QColor(0, 0, 0), 1));
    painter.drawRect(frame);
    // Dotted on top of the solid black line, so the gaps between the dots show black.
    QPen dots(QColor(255, 214, 64), 1, Qt::DotLine);
    painter.setPen(dots);
    painter.drawRect(frame);
    painter.restore();
}

}  // namespace a11y
