#include "console/controls/gaindialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>
#include <algorithm>

#include "console/controls/artwork.h"
#include "platform/dialogs.h"

// At most three characters can be typed. The limit holds for typing only:
// a gain the fader shows as -100 .. -128 is offered whole, so that OK
// without an edit takes that gain (and brings it to -60) rather than a cut
// "-12". A line edit's own length limit would cut the offered text too.
class TGainDialog::TypedLengthLimit : public QValidator {
public:
    static constexpr int kMaxChars = 3;
    using QValidator::QValidator;
    void Offer(const QString& text) { offered = text; }
    State validate(QString& input, int&) const override {
        return input.size() <= kMaxChars || input == offered ? Acceptable : Invalid;
    }

private:
    QString offered;
};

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
    lengthLimit = new TypedLengthLimit(gainEdit);
    gainEdit->setValidator(lengthLimit);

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
    const QString text = QString::number(gainDb);
    lengthLimit->Offer(text);
    gainEdit->setText(text);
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
