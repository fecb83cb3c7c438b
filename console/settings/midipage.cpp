/*
 * Builds the MIDI page from two group boxes and keeps it in step with IMidiHost by polling. The
 * timer, the Learn and Remove buttons and Apply all end in ShowState, which reads one MidiState
 * snapshot and updates the status line, the learn controls and the bindings list from it. The
 * surface, port and system fields are copied from the host only on the first ShowState; after that
 * only Apply sends them. An Apply failure message is stored as a property on the status label, so
 * later polls keep showing it while MIDI is off.
 */
#include "console/settings/midipage.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace settings {

namespace {
// Five polls a second, so learn progress made on the desk or the controller shows here without any
// action on this page.
constexpr int kRefreshMs = 200;
}

TMidiPage::TMidiPage(QWidget* parent, IMidiHost& h) : QWidget(parent), host(h) {
    setObjectName(QStringLiteral("MidiPage"));
    auto* layout = new QVBoxLayout(this);

    auto* surface = new QGroupBox(QStringLiteral("MIDI surface"), this);
    auto* form = new QFormLayout(surface);
    modeBox = new QComboBox(surface);
    // Item data is the mode word the host uses; ShowState finds it with findData and Apply sends
    // it back.
    modeBox->addItem(QStringLiteral("Off"), QStringLiteral("off"));
    modeBox->addItem(QStringLiteral("Mackie Control surface"), QStringLiteral("mackie"));
    modeBox->addItem(QStringLiteral("MIDI learn (any controller)"), QStringLiteral("learn"));
    form->addRow(QStringLiteral("&Surface:"), modeBox);
    portEdit = new QLineEdit(surface);
    portEdit->setPlaceholderText(QStringLiteral("empty: virtual ports \"Mixquill Surface\""));
    portEdit->setToolTip(QStringLiteral("Connect to the hardware port whose name contains this text"));
    form->addRow(QStringLiteral("&Port:"), portEdit);
    apiBox = new QComboBox(surface);
    apiBox->addItem(QStringLiteral("ALSA sequencer"), QStringLiteral("alsa"));
    apiBox->addItem(QStringLiteral("JACK"), QStringLiteral("jack"));
    form->addRow(QStringLiteral("MIDI &system:"), apiBox);
    applyButton = new QPushButton(QStringLiteral("&Apply"), surface);
    statusLabel = new QLabel(surface);
    statusLabel->setWordWrap(true);
    auto* applyRow = new QHBoxLayout;
    applyRow->addWidget(statusLabel, 1);
    applyRow->addWidget(applyButton);
    form->addRow(applyRow);
    layout->addWidget(surface);

    auto* learnBox = new QGroupBox(QStringLiteral("MIDI learn"), this);
    auto* learnLayout = new QVBoxLayout(learnBox);
    auto* learnRow = new QHBoxLayout;
    learnLabel = new QLabel(learnBox);
    learnLabel->setWordWrap(true);
    learnButton = new QPushButton(QStringLiteral("&Learn"), learnBox);
    learnRow->addWidget(learnLabel, 1);
    learnRow->addWidget(learnButton);
    learnLayout->addLayout(learnRow);
    bindingList = new QListWidget(learnBox);
    bindingList->setObjectName(QStringLiteral("MidiBindings"));
    learnLayout->addWidget(bindingList, 1);
    layout->addWidget(learnBox, 1);

    connect(applyButton, &QPushButton::clicked, this, [this] { Apply(); });
    connect(learnButton, &QPushButton::clicked, this, [this] {
        // Decides from the host's state at click time, not from the button's text, which can lag
        // the host by up to one poll.
        if (host.MidiNow().learn == MidiState::Learn::Off) host.StartLearn();
        else host.CancelLearn();
        // Immediate refresh, so the button turns to Cancel without waiting for the timer.
        ShowState();
    });
    refresh = new QTimer(this);
    connect(refresh, &QTimer::timeout, this, [this] { ShowState(); });
    refresh->start(kRefreshMs);
    ShowState();
}

void TMidiPage::ShowState() {
    const MidiState s = host.MidiNow();
    if (firstShow) {
        // The fields show what runs once; then they are the user's to edit.
        firstShow = false;
        // findData gives -1 for a value the box does not hold; std::max turns that into item 0
        // (Off here, ALSA for the system box).
        modeBox->setCurrentIndex(std::max(0, modeBox->findData(s.mode)));
        portEdit->setText(s.port);
        apiBox->setCurrentIndex(std::max(0, apiBox->findData(s.api)));
    }
    // The last Apply's error, empty after a successful Apply or before any.
    const QString error = statusLabel->property("error").toString();
    // While running, the taken port name is shown instead of any stored error.
    if (s.running)
        statusLabel->setText(QStringLiteral("On %1.").arg(s.portName));
    else
        statusLabel->setText(error.isEmpty() ? QStringLiteral("MIDI is off.") : error);
    // The button works only with a running surface in learn mode; otherwise it stays disabled even
    // while its text still follows s.learn below.
    const bool learnOn = s.running && s.mode == QLatin1String("learn");
    learnButton->setEnabled(learnOn);
    switch (s.learn) {
        case MidiState::Learn::Off:
            learnButton->setText(QStringLiteral("&Learn"));
            learnLabel->setText(learnOn ? QStringLiteral("Click Learn (or press Ctrl+L on the desk), touch a "
                                                         "control of the desk, then move a MIDI control.")
                                        : QStringLiteral("Choose MIDI learn above to bind any controller."));
            break;
        case MidiState::Learn::WaitingForDesk:
            learnButton->setText(QStringLiteral("&Cancel"));
            learnLabel->setText(QStringLiteral("Touch a control of the desk..."));
            break;
        case MidiState::Learn::WaitingForMidi:
            learnButton->setText(QStringLiteral("&Cancel"));
            learnLabel->setText(QStringLiteral("Now move a MIDI control for %1...").arg(s.learnAddress));
            break;
    }
    ShowBindings(s.bindings);
}

void TMidiPage::ShowBindings(const QStringList& bindings) {
    // Skips the rebuild when nothing changed, since every poll would otherwise recreate all row
    // widgets; the count check also forces a rebuild if the list widget's rows no longer match.
    if (bindings == shownBindings && bindingList->count() == bindings.size()) return;
    shownBindings = bindings;
    bindingList->clear();
    for (int i = 0; i < bindings.size(); ++i) {
        // Each list item is covered by a small row widget holding the text and a Remove button;
        // the item takes the row's size hint so the row is not clipped.
        auto* item = new QListWidgetItem(bindingList);
        auto* row = new QWidget(bindingList);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(4, 1, 4, 1);
        auto* text = new QLabel(bindings[i], row);
        auto* remove = new QPushButton(QStringLiteral("Remove"), row);
        remove->setAccessibleName(QStringLiteral("Remove %1").arg(bindings[i]));
        rowLayout->addWidget(text, 1);
        rowLayout->addWidget(remove);
        item->setSizeHint(row->sizeHint());
        bindingList->setItemWidget(item, row);
        // The row's position i is sent as the binding's index; the following ShowState rebuilds
        // the list, so the remaining rows get fresh positions.
        connect(remove, &QPushButton::clicked, this, [this, i] {
            host.RemoveBinding(i);
            ShowState();
        });
    }
}

void TMidiPage::Apply() {
    QString error;
    // The port text is trimmed so stray spaces do not become part of the text a port name must
    // contain.
    const bool ok = host.ApplyMidi(modeBox->currentData().toString(), portEdit->text().trimmed(),
                                   apiBox->currentData().toString(), error);
    // Success clears the stored error; failure stores it for ShowState, which shows it only while
    // MIDI is not running.
    statusLabel->setProperty("error", ok ? QString() : error);
    ShowState();
}

}  // namespace settings
