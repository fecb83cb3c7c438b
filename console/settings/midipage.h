// The MIDI page: the surface (off, Mackie Control or MIDI learn), the text a
// hardware port's name contains (empty: the virtual "Mixquill Surface"
// ports) and the MIDI system; MIDI learn's "touch a control, then move a
// MIDI control"; and the bindings, each with a Remove button. A
// self-contained page: it reaches MIDI through IMidiHost only, and any
// window adds it with one call (new TMidiPage(parent, host)).
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;

namespace settings {

struct MidiState {
    QString mode = QStringLiteral("off");  // off, mackie, learn
    QString port;
    QString api = QStringLiteral("alsa");   // alsa, jack
    bool running = false;
    QString portName;  // the port taken, when running
    enum class Learn { Off, WaitingForDesk, WaitingForMidi } learn = Learn::Off;
    QString learnAddress;
    QStringList bindings;  // "CONTROL -> ADDRESS"
};

class IMidiHost {
public:
    virtual MidiState MidiNow() = 0;
    // Stops MIDI and starts what is asked, kept in Mixquill.conf; false with
    // `error` (one line) when the MIDI system is not there.
    virtual bool ApplyMidi(const QString& mode, const QString& port, const QString& api, QString& error) = 0;
    // Learn: the next control touched on the desk, then the MIDI control moved.
    virtual void StartLearn() = 0;
    virtual void CancelLearn() = 0;
    virtual void RemoveBinding(int index) = 0;

protected:
    ~IMidiHost() = default;
};

class TMidiPage : public QWidget {
public:
    TMidiPage(QWidget* parent, IMidiHost& host);

    // Shows the host's state (a timer calls it while the page is shown).
    void ShowState();
    void Apply();

    QComboBox* modeBox = nullptr;
    QLineEdit* portEdit = nullptr;
    QComboBox* apiBox = nullptr;
    QPushButton* applyButton = nullptr;
    QLabel* statusLabel = nullptr;
    QPushButton* learnButton = nullptr;
    QLabel* learnLabel = nullptr;
    QListWidget* bindingList = nullptr;

private:
    void ShowBindings(const QStringList& bindings);
    IMidiHost& host;
    QTimer* refresh = nullptr;
    QStringList shownBindings;
    bool firstShow = true;
};

}  // namespace settings
