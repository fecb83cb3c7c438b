// The small modal dialog "Channel Label" that edits one channel name.
#pragma once

#include <QDialog>

#include "console/controls/aliasreadout.h"

class QLineEdit;

class TAliasDialog : public QDialog {
public:
    explicit TAliasDialog(QWidget* owner);

    void SetLabelText(const char* text);
    const char* GetLabelText() const { return labelText; }

    void OkButtonClick();
    void CancelButtonClick();

private:
    char labelText[24] = {};
    QLineEdit* aliasEdit;
};

// Runs the dialog on `buffer` (at least 22 bytes): OK stores the edited
// text (up to 21 characters, possibly empty), Cancel, Escape or closing
// keep the old one. Returns `buffer`.
char* RunAliasDialog(QWidget* owner, char* buffer);
