/*
 * Names the desk's controls for assistive technology and sets the keyboard focus order, once,
 * after the desk is built. Arrange makes one NameFollower owned by the form; each Name… routine
 * then gives a control a namer closure. The closures read label text, the displayed bus and the
 * model each time they are called, so the names follow renames and bus switches. The follower
 * listens to the mixer and re-announces every named control on a name or bus change. StandLamps
 * puts named indicators over the lamps, and FocusOrder's list is chained with setTabOrder.
 */
#include "console/shell/deskaccess.h"

#include <QPointer>
#include <vector>

#include "console/controls/accessible.h"
#include "console/controls/aliasreadout.h"
#include "console/controls/bmptabbar.h"
#include "console/controls/captionlabel.h"
#include "console/controls/gang.h"
#include "console/controls/panelbuttons.h"
#include "console/controls/tinymeter.h"
#include "console/model/modelinfo.h"
#include "console/model/modeltable.h"
#include "console/shell/consoleform.h"
#include "console/strips/bindings.h"

namespace deskaccess {
namespace {

// Keeps the desk's named controls and tells assistive technology when
// their names change: on a bus switch and when a channel is renamed.
class NameFollower : public QObject {
public:
    // The form is the QObject parent, so the follower is deleted with the form. The subscription
    // is a member, so it lives exactly as long as the follower.
    NameFollower(TConsoleForm& form) : QObject(&form) {
        subscription = form.Mixer().Subscribe([this](const mixer::Change& c) {
            using Kind = mixer::Change::Kind;
            // Only a rename or a switch of the displayed bus pair can change what a namer returns,
            // so every other kind of change returns here without announcing anything.
            if (c.kind != Kind::Name && c.kind != Kind::DisplayedBus) return;
            // A QPointer becomes null once its widget is destroyed, so a control deleted after
            // Arrange is skipped instead of being dereferenced.
            for (const QPointer<QWidget>& control : named)
                if (control) a11y::NameChanged(control);
        });
    }
    // A null control is ignored, so callers pass strip parts that a model may lack without
    // checking them. The namer is stored on the control itself; the follower only keeps a guarded
    // pointer for re-announcing.
    void Name(QWidget* control, a11y::Namer namer) {
        if (!control) return;
        a11y::SetNamer(*control, std::move(namer));
        named.emplace_back(control);
    }

private:
    // Entries are never removed. A destroyed control's entry stays in the list as a null pointer.
    std::vector<QPointer<QWidget>> named;
    mixer::Subscription subscription;
};

// A missing label, or text that is blank after trimming, gives the fallback. For example, "  Kick
// " gives "Kick", while "   " on the third strip gives "IN 3".
QString LabelText(const TAliasReadout* label, const QString& fallback) {
    const QString text = label ? label->text().trimmed() : QString();
    return text.isEmpty() ? fallback : text;
}

void NameInputStrips(TConsoleForm& form, NameFollower& names) {
    const ModelInfo& model = form.Model();
    for (int i = 0; i < model.inputStripCount && i < TConsoleForm::kSlots; ++i) {
        CBusInStrip& strip = form.InputStrip(i);
        const QString fallback = QStringLiteral("IN %1").arg(i + 1);
        // The strip is captured by reference and the label is read at announce time, so a renamed
        // channel is announced by its new name.
        auto input = [&strip, fallback] { return LabelText(strip.label, fallback); };
        // Builds one namer per control word. For example, strip 0 with an empty label, displayed
        // bus 4 and "gain" gives "IN 1 to " followed by PairName of pair 2, then ", gain". `what`
        // is always a string literal here, so keeping the pointer is fine.
        auto send = [&form, input](const char* what) {
            return [&form, input, what](int) {
                return QStringLiteral("%1 to %2, %3")
                    .arg(input(), PairName(form.Model(), form.DisplayedBus() / 2),
                         QLatin1String(what));
            };
        };
        names.Name(strip.fader, send("gain"));
        names.Name(strip.mute, send("mute"));
        names.Name(strip.solo, send("solo"));
        names.Name(strip.panKnob, [input](int) { return input() + QStringLiteral(" pan"); });
        names.Name(strip.meter.get(), [input](int) { return input() + QStringLiteral(" level"); });
        // The gang button links this strip with its right neighbour, so it is named only when a
        // neighbour exists within the model's input count.
        if (strip.gangButton && i + 1 < model.inputStripCount) {
            CBusInStrip& right = form.InputStrip(i + 1);
            const QString rightFallback = QStringLiteral("IN %1").arg(i + 2);
            names.Name(strip.gangButton, [input, &right, rightFallback](int) {
                return QStringLiteral("%1 and %2 gang")
                    .arg(input(), LabelText(right.label, rightFallback));
            });
        }
    }
}

void NamePlaybackStrips(TConsoleForm& form, NameFollower& names) {
    for (int side = 0; side < 2; ++side) {
        CPipeOutStrip& strip = form.PlaybackStrip(side);
        // The fallback numbers the channel from the displayed bus. For example, bus 4 on side 1
        // gives "PLAY 6".
        auto pipe = [&strip, &form, side] {
            return LabelText(strip.label,
                             QStringLiteral("PLAY %1").arg(form.DisplayedBus() + side + 1));
        };
        names.Name(strip.fader, [pipe](int) { return pipe() + QStringLiteral(" gain"); });
        names.Name(strip.mute, [pipe](int) { return pipe() + QStringLiteral(" mute"); });
        names.Name(strip.meter.get(), [pipe](int) { return pipe() + QStringLiteral(" level"); });
        // The caption names the current pair with the word "Play" instead of the default "Out".
        names.Name(strip.pairLabel, [&form](int) {
            return PairName(form.Model(), form.DisplayedBus() / 2, "Play");
        });
        // Only the left strip's gang button is named, and it names both sides. rightPipe's
        // fallback, the bus plus 2, matches side 1's "PLAY" number.
        if (side == 0 && strip.gangButton) {
            CPipeOutStrip& right = form.PlaybackStrip(1);
            auto rightPipe = [&right, &form] {
                return LabelText(right.label, QStringLiteral("PLAY %1").arg(form.DisplayedBus() + 2));
            };
            names.Name(strip.gangButton, [pipe, rightPipe](int) {
                return QStringLiteral("%1 and %2 gang").arg(pipe(), rightPipe());
            });
        }
    }
}

void NameMasterSection(TConsoleForm& form, NameFollower& names) {
    CMasterPanel* master = form.MasterSection();
    if (!master) return;
    for (int side = 0; side < 2; ++side) {
        // A side with no label is named from the pair plus left or right. For example, bus 2, side
        // 0 gives PairName of pair 1 followed by " left". A labelled side uses its text, or "OUT
        // n" when that text is blank.
        auto bus = [master, &form, side] {
            if (!master->labels[side]) {
                const QString pair = PairName(form.Model(), form.DisplayedBus() / 2);
                return pair + (side == 0 ? QStringLiteral(" left") : QStringLiteral(" right"));
            }
            return LabelText(master->labels[side],
                             QStringLiteral("OUT %1").arg(form.DisplayedBus() + side + 1));
        };
        names.Name(master->faders[side], [bus](int) { return bus() + QStringLiteral(" gain"); });
        names.Name(master->mutes[side], [bus](int) { return bus() + QStringLiteral(" mute"); });
        names.Name(master->meters[side].get(), [bus](int) { return bus() + QStringLiteral(" level"); });
    }
    if (master->gangButton)
        names.Name(master->gangButton, [master](int) {
            return QStringLiteral("%1 and %2 gang")
                .arg(LabelText(master->labels[0], QStringLiteral("left")),
                     LabelText(master->labels[1], QStringLiteral("right")));
        });
    names.Name(master->busLabel,
               [&form](int) { return PairName(form.Model(), form.DisplayedBus() / 2); });
}

void NameTabRow(TConsoleForm& form, NameFollower& names) {
    // The tab bar passes a part index. A negative index names the bar as a whole, and any other
    // index is a bus pair.
    names.Name(form.TabBar(), [&form](int part) {
        return part < 0 ? QStringLiteral("Bus pairs") : PairName(form.Model(), part);
    });
    // There are eight tiny meters, one per pair 0 to 7. Each names its own fixed pair, whichever
    // pair is displayed.
    for (int pair = 0; pair < 8; ++pair)
        names.Name(form.TinyMeter(pair), [&form, pair](int) {
            return PairName(form.Model(), pair) + QStringLiteral(" level");
        });
}

// The command column's buttons in the order they were made: settings,
// load, save. (The controls have no meta-object of their own, so Qt's
// typed look-up would take any widget.)
std::vector<TPanelButton*> CommandButtons(TConsoleForm& form) {
    std::vector<TPanelButton*> buttons;
    // Only direct children are searched, and dynamic_cast keeps just the panel buttons. They come
    // in child order, which is the order they were made in.
    for (QWidget* w : form.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (auto* button = dynamic_cast<TPanelButton*>(w)) buttons.push_back(button);
    return buttons;
}

void NameCommandColumn(TConsoleForm& form, NameFollower& names) {
    for (TPanelButton* button : CommandButtons(form)) {
        QString name;
        // A button of any other subclass still gets a namer, one that returns an empty string.
        if (dynamic_cast<TSettingsButton*>(button))
            name = QStringLiteral("Settings");
        else if (dynamic_cast<TLoad*>(button))
            name = QStringLiteral("Load session");
        else if (dynamic_cast<TSave*>(button))
            name = QStringLiteral("Save session");
        names.Name(button, [name](int) { return name; });
    }
}

void StandLamps(TConsoleForm& form) {
    // Indexed like LampRect and the paint routine's lamp table: 0 is solo, 1 is MIDI in, 2 is MIDI
    // out.
    static const char* const kLampNames[] = {"Solo", "MIDI in", "MIDI out"};
    for (int lamp = 0; lamp < 3; ++lamp) {
        const QRect place = form.LampRect(lamp);
        // LampRect returns a null rectangle when there is no layout or no lamp column, and then no
        // indicator is made.
        if (place.isNull()) continue;
        // The lit state is read on each query, so the indicator reflects the form's current lamps.
        QWidget* indicator = a11y::MakeIndicator(form, place, [&form, lamp] {
            return lamp == 0 ? form.SoloLampLit() : lamp == 1 ? form.MidiInLampLit()
                                                              : form.MidiOutLampLit();
        });
        // This object name is what ShowLamp looks up with findChild to announce a lamp's change of
        // state.
        indicator->setObjectName(QStringLiteral("lamp%1").arg(lamp));
        const QString name = QString::fromLatin1(kLampNames[lamp]);
        a11y::SetNamer(*indicator, [name](int) { return name; });
    }
}

// The focus order: top to bottom within a strip, strips left to right.
std::vector<QWidget*> FocusOrder(TConsoleForm& form) {
    std::vector<QWidget*> order;
    // Null controls are left out, so a model without a knob or gang button leaves no hole in the
    // chain.
    auto add = [&order](QWidget* w) {
        if (w) order.push_back(w);
    };
    add(form.TabBar());
    const ModelInfo& model = form.Model();
    for (int i = 0; i < model.inputStripCount && i < TConsoleForm::kSlots; ++i) {
        CBusInStrip& strip = form.InputStrip(i);
        add(strip.panKnob);
        add(strip.solo);
        add(strip.mute);
        add(strip.fader);
        add(strip.gangButton);
    }
    for (int side = 0; side < 2; ++side) {
        CPipeOutStrip& strip = form.PlaybackStrip(side);
        add(strip.mute);
        add(strip.fader);
        add(strip.gangButton);
    }
    if (CMasterPanel* master = form.MasterSection()) {
        for (int side = 0; side < 2; ++side) {
            add(master->mutes[side]);
            add(master->faders[side]);
        }
        add(master->gangButton);
    }
    // The command buttons come last, in the same order CommandButtons returns.
    for (TPanelButton* button : CommandButtons(form)) add(button);
    return order;
}

}  // namespace

// Converts the model's std::string pair title into a QString.
QString PairName(const ModelInfo& model, int pair, const char* word) {
    return QString::fromStdString(PairTitle(model, pair, word));
}

void Arrange(TConsoleForm& form) {
    // Owned by the form through its QObject parent. A second call to Arrange would add a second
    // follower and set every namer again.
    auto* names = new NameFollower(form);
    NameTabRow(form, *names);
    NameInputStrips(form, *names);
    NamePlaybackStrips(form, *names);
    NameMasterSection(form, *names);
    NameCommandColumn(form, *names);
    StandLamps(form);
    const std::vector<QWidget*> order = FocusOrder(form);
    // Links each control to the next one. With fewer than two controls there is no call, and the
    // `i + 1 < size` form avoids the unsigned underflow that `size - 1` would give on an empty
    // list.
    for (size_t i = 0; i + 1 < order.size(); ++i) QWidget::setTabOrder(order[i], order[i + 1]);
}

}  // namespace deskaccess
