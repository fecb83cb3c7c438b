#include "console/controls/gaindialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "console/controls/artwork.h"
#include "platform/dialogs.h"

TGainDialog::TGainDialog(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("GainDialog"));
    setWindowTitle(QStringLiteral("Gain setting"));
    setFont(artwork::ConsoleFont(-11));
    setFixedSize(130, 79);

    auto* label = new QLabel(QStringLiteral("Gain:"), this);
    label->setObjectName(QStringLiteral("GainLabel"));
    label->setFont(artwork::ConsoleFont(-13));
    label->setGeometry(29, 17, 31, 16);

    gainEdit = new QLineEdit(this);
    gainEdit->setObjectName(QStringLiteral("GainEdit"));
    gainEdit->setGeometry(65, 16, 36, 21);
    gainEdit->setMaxLength(3);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OkButton"));
    ok->setGeometry(10, 50, 50, 25);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { OkButtonClick(); });

    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    cancel->setGeometry(70, 50, 50, 25);
    connect(cancel, &QPushButton::clicked, this, [this] { CancelButtonClick(); });
}

void TGainDialog::SetGain(int32_t gainDb) {
    gain = gainDb;
    gainEdit->setText(QString::number(gainDb));
    gainEdit->selectAll();
}

void TGainDialog::OkButtonClick() {
    bool isNumber = false;
    const int typed = gainEdit->text().trimmed().toInt(&isNumber);
    if (isNumber) gain = typed;
    accept();
}

void TGainDialog::CancelButtonClick() { reject(); }

int32_t RunGainDialog(QWidget* owner, int32_t maximum, int32_t minimum, int32_t initialDb) {
    TGainDialog dialog(owner);
    dialog.SetGain(initialDb);
    platform::CentreOnPointer(dialog);
    platform::ExecModal(dialog);
    return std::clamp(dialog.GetGain(), minimum, maximum);
}
