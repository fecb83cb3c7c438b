// The small modal dialog in which a gain is typed in whole decibels.
#pragma once

#include <QDialog>
#include <cstdint>

class QLineEdit;

class TGainDialog : public QDialog {
public:
    explicit TGainDialog(QWidget* owner);

    void SetGain(int32_t gainDb);
    int32_t GetGain() const { return gain; }

    void OkButtonClick();
    void CancelButtonClick();

private:
    class TypedLengthLimit;
    int32_t gain = 0;
    QLineEdit* gainEdit;
    TypedLengthLimit* lengthLimit;
};

// Runs the dialog centred on the mouse pointer with `initialDb` and returns
// the gain it ends with, limited to minimum..maximum. OK or Enter accepts
// the typed number; Cancel, Escape or text that is not a whole number keeps
// the initial gain.
int32_t RunGainDialog(QWidget* owner, int32_t maximum, int32_t minimum, int32_t initialDb);
