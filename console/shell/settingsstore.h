// The five things the console remembers between runs, per model: where its
// window was, the bus pair it showed, whether it stayed on top, and the
// most recent session name. Read once while the window is set up, written
// once when it closes; nothing in between, so a crash keeps the values of
// the run before.
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <cstdint>

struct StoredConsole {
    QPoint position;
    uint16_t displayedBus = 0;
    int32_t alwaysOnTop = 0;
    QString sessionName;
};

class SettingsStore {
public:
    // Settings of organisation "Velk", application "Mixquill", in the group
    // of `modelName`: the two models never share values.
    explicit SettingsStore(const char* modelName);

    // Reads in order "Left", "Top", "DisplayedBus", "Always on top",
    // "Most recent session name". The first value missing or of the wrong
    // kind ends the reading: it and every value after it keep what
    // `defaults` holds. A left or top edge that was read is kept only when
    // it lies on the desktop.
    StoredConsole Read(const StoredConsole& defaults, const QRect& desktop) const;

    // Writes the five values in the same order. A store that cannot be
    // written is given up silently: the window closes regardless.
    void Write(const StoredConsole& values) const;

private:
    QString group;
};
