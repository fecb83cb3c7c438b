// The small round lamp beside each clock source's button: lime while the
// interface detects a signal at that source, black while it does not.
#pragma once

#include <QColor>
#include <QWidget>

class CClockLamp : public QWidget {
public:
    static const QColor kDetected;
    static const QColor kAbsent;

    CClockLamp(QWidget* owner, const QColor& colour);

    const QColor& Colour() const { return colour; }
    // Repaints only when the colour changes: the meter tick sets every lamp
    // twenty times a second.
    void SetColour(const QColor& newColour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor colour;
};
