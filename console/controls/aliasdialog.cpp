/*
 * Builds the fixed-size modal label editor and moves one channel name between a caller's byte
 * buffer and its line edit. RunAliasDialog loads the buffer through SetLabelText, runs the dialog
 * modally, then copies the labelText array back. OK rewrites labelText from the edit before
 * accepting. Cancel and closing leave it as SetLabelText left it, so the buffer gets its old text
 * back, cut to 21 characters. The name crosses as Latin-1 bytes in both directions.
 */
#include "console/controls/aliasdialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <algorithm>
#include <cstring>

#include "console/controls/artwork.h"
#include "platform/dialogs.h"

TAliasDialog::TAliasDialog(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("AliasDialog"));
    setWindowTitle(QStringLiteral("Channel Label"));
    setFont(artwork::ConsoleFont(-11));
    setFixedSize(216, 79);

    auto* label = new QLabel(QStringLiteral("Label:"), this);
    label->setObjectName(QStringLiteral("AliasLabel"));
    label->setFont(artwork::ConsoleFont(-13));
    label->setGeometry(21, 17, 37, 16);

    aliasEdit = new QLineEdit(this);
    aliasEdit->setObjectName(QStringLiteral("AliasEdit"));
    aliasEdit->setGeometry(65, 16, 128, 21);
    aliasEdit->setMaxLength(static_cast<int>(kLabelChars));
    // Names are stored one byte per character: only what Latin-1 can hold
    // can be typed, so 21 characters always fit the 22-byte record field.
    aliasEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[\\x{20}-\\x{7E}\\x{A0}-\\x{FF}]*")), aliasEdit));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OkButton"));
    ok->setGeometry(74, 50, 50, 25);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { OkButtonClick(); });

    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    cancel->setGeometry(142, 50, 50, 25);
    connect(cancel, &QPushButton::clicked, this, [this] { CancelButtonClick(); });

    platform::CentreOnPointer(*this);
}

void TAliasDialog::SetLabelText(const char* text) {
    // Zeroing first keeps labelText terminated: strncpy copies at most 21 bytes and adds no
    // terminator when the source is longer, and the later bytes stay zero. A null text gives an
    // empty edit.
    std::memset(labelText, 0, sizeof labelText);
    if (text) std::strncpy(labelText, text, kLabelChars);
    aliasEdit->setText(QString::fromLatin1(labelText));
    // Selecting everything lets the first keystroke replace the old name.
    aliasEdit->selectAll();
}

void TAliasDialog::OkButtonClick() {
    // left(kLabelChars) caps the copy at 21 bytes even for text the validator never checked, so
    // the memcpy below stays inside the 24-byte array.
    const QByteArray typed = aliasEdit->text().toLatin1().left(kLabelChars);
    // Clearing all 22 bytes first terminates any shorter name: typing "Vox" leaves bytes 3 to 21
    // zero.
    std::memset(labelText, 0, kLabelBytes);
    std::memcpy(labelText, typed.constData(), typed.size());
    accept();
}

void TAliasDialog::CancelButtonClick() { reject(); }

char* RunAliasDialog(QWidget* owner, char* buffer) {
    TAliasDialog dialog(owner);
    dialog.SetLabelText(buffer);
    // The result code is not read, because labelText already holds the edited text after OK or the
    // loaded text after Cancel.
    platform::ExecModal(dialog);
    // At most 21 characters and the terminator go back, whatever the
    // initial text was.
    std::memcpy(buffer, dialog.GetLabelText(), kLabelBytes);
    buffer[kLabelChars] = '\0';
    return buffer;
}
