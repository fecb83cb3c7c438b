/*
 * Builds the fixed-size window and runs one update through it. The first show defers FormShow to
 * the event loop; FormShow keeps the single interface and, in auto mode, presses Begin itself.
 * beginbtnClick hands the device and list path to a worker thread, and the worker calls this
 * window's sink methods on this thread, each call blocking the worker until it is done. While a
 * worker is set, a close is refused; the worker's finished signal leads to FlashDone, which clears
 * it.
 */
#include "flashupdate/mainform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTimer>

#include "device/velk1394.h"
#include "flashupdate/core/imageformat.h"
#include "flashupdate/core/messages.h"
#include "flashupdate/core/textscan.h"
#include "flashupdate/cprogbar.h"
#include "flashupdate/flashthread.h"
#include "platform/keystate.h"
#include "platform/messagebox.h"

namespace {

constexpr int kClientWidth = 331;
constexpr int kClientHeight = 342;
constexpr int kBarLeft = 105;
// Listed in the Bar enum's order, so bars[size_t(bar)] picks the matching bar.
constexpr int kBarTops[] = {57, 88, 120, 152, 184};  // overall, Read, Erase, Write, Verify
constexpr int kAutoSize = 0;

struct LabelSpec {
    const char* name;
    const char* text;
    int left, top, width, height;  // width kAutoSize: sizes to its text
};
constexpr LabelSpec kRowLabels[] = {
    {"Label1", "Flash update", 25, 58, 70, 13}, {"Label2", "Read", 25, 88, 70, 13},
    {"Label3", "Erase", 25, 120, 70, 13},       {"Label4", "Write", 25, 152, 70, 13},
    {"Label5", "Verify", 25, 184, 70, 13},
};

QFont FormFont(int pixels, bool bold = false) {
    QFont font;
    // Qt takes the first of these families that is installed.
    font.setFamilies({"MS Sans Serif", "Liberation Sans", "DejaVu Sans"});
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

void MessageBox(QWidget* owner, const char* caption, const QString& text) {
    platform::MessageBoxRequest box;
    box.owner = owner;
    box.caption = QString::fromUtf8(caption);
    box.text = text;
    platform::ShowMessageBox(box);
}

}  // namespace

Tmainform::Tmainform(const QStringList& arguments_, driver::Link& link_, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      link(link_),
      arguments(arguments_),
      listPath(imagefmt::kDefaultListName) {
    BuildControls();
    // Any argument equal to "auto" turns auto mode on; beginbtnClick separately takes the first
    // argument as the list path.
    for (const QString& arg : arguments) {
        if (arg == "auto") autoMode = true;
    }
    // In auto mode nobody presses a button: the update starts and ends by itself.
    beginbtn->setVisible(!autoMode);
    closebtn->setVisible(!autoMode);
}

Tmainform::~Tmainform() {
    // The worker may be waiting for this thread; let it finish before the
    // labels, bars and device it uses go away.
    while (worker != nullptr && !worker->wait(10)) QCoreApplication::processEvents();
    delete worker;
}

QLabel* Tmainform::MakeLabel(const char* name, const QString& text, int left, int top,
                             int width, int height) {
    auto* label = new QLabel(text, this);
    label->setObjectName(name);
    label->move(left, top);
    // kAutoSize sizes the label to its text and ignores the height given.
    if (width == kAutoSize) {
        label->adjustSize();
    } else {
        label->resize(width, height);
    }
    return label;
}

void Tmainform::BuildControls() {
    setObjectName("mainform");
    setWindowTitle(msg::kWindowCaption);
    setFixedSize(kClientWidth, kClientHeight);
    move(236, 275);
    setFont(FormFont(11));
    QPalette pal = palette();
    // The window's background takes the button colour.
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    setAutoFillBackground(true);

    statuslbl = MakeLabel("statuslbl", msg::kReady, 40, 8, 250, 30);
    statuslbl->setAlignment(Qt::AlignCenter);
    statuslbl->setWordWrap(true);
    statuslbl->setFont(FormFont(12, true));
    QPalette black = statuslbl->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    statuslbl->setPalette(black);
    for (const LabelSpec& s : kRowLabels) MakeLabel(s.name, s.text, s.left, s.top, s.width, s.height);
    // The bars go into the array in Bar order, with their tops taken from kBarTops.
    for (size_t i = 0; i < bars.size(); ++i) bars[i] = new cprogbar(this, kBarLeft, kBarTops[i]);
    descrip1 = MakeLabel("descrip1", "Image:", 26, 224, kAutoSize, 0);
    descrip2 = MakeLabel("descrip2", "Current version:", 26, 248, 80, 13);
    descrip3 = MakeLabel("descrip3", "Update version:", 26, 272, 80, 13);
    imagename = MakeLabel("imagename", "", 114, 224, kAutoSize, 0);
    currversionlbl = MakeLabel("currversionlbl", "", 114, 248, 80, 13);
    newversionlbl = MakeLabel("newversionlbl", "", 114, 272, 80, 13);

    beginbtn = new QPushButton("&Begin", this);
    beginbtn->setObjectName("beginbtn");
    beginbtn->setGeometry(80, 304, 75, 25);
    beginbtn->setDefault(true);
    // Outside a dialog only these take Enter when they have the focus.
    beginbtn->setAutoDefault(true);
    connect(beginbtn, &QPushButton::clicked, this, &Tmainform::beginbtnClick);
    closebtn = new QPushButton("&Close", this);
    closebtn->setObjectName("closebtn");
    closebtn->setGeometry(176, 304, 75, 25);
    closebtn->setAutoDefault(true);
    connect(closebtn, &QPushButton::clicked, this, &Tmainform::closebtnClick);
}

void Tmainform::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show starts anything; later show events return here.
    if (shown) return;
    shown = true;
    // Boxes and the update start from the event loop, not inside the show.
    QTimer::singleShot(0, this, &Tmainform::FormShow);
}

void Tmainform::FormShow() {
    // On failure, OpenDriver has already shown its box and closed the window.
    if (!OpenDriver()) return;
    const QString title =
        QString::fromStdString(textscan::WithText(msg::kTitleFormat, device->ModelName()));
    // The program's title is its application name: a display name would be
    // added by the window system to every caption, the boxes' included.
    QCoreApplication::setApplicationName(title);
    setWindowTitle(title);
    // Auto mode starts the update here, and only once an interface is kept.
    if (autoMode) beginbtnClick();
}

bool Tmainform::OpenDriver() {
    // The device is cleared first, so a failed enumeration leaves none kept.
    device = nullptr;
    deviceList.reset();
    deviceList = std::make_unique<CVelk1394List>(link);
    // Exactly one interface is accepted; zero and several both end in a box and a close.
    if (deviceList->Count() == 1) {
        device = deviceList->GetDevice(0);
        return true;
    }
    MessageBox(this, msg::kDriverCaption,
               deviceList->Count() == 0 ? msg::kNoHardware : msg::kSeveralBoxes);
    // Both callers run with worker already null, so closeEvent lets this close through.
    close();
    return false;
}

void Tmainform::beginbtnClick() {
    // A click is ignored before an interface is kept or while an update runs, so Begin cannot
    // start a second worker.
    if (device == nullptr || worker != nullptr) return;
    if (!arguments.isEmpty()) listPath = arguments.first();
    // Whether Ctrl is held at this moment is passed on as the job's force flag.
    const bool force = platform::CtrlHeld();
    beginbtn->setEnabled(false);
    // Only Close is enabled again, by ShowSummary; nothing in this window enables Begin again.
    closebtn->setEnabled(false);
    // The window is both the object whose thread runs the relayed calls and the sink they land on.
    worker = new CFlashThread(*this, *this, *device, listPath.toStdString(), force);
    // finished is emitted after run has returned, so FlashDone can read the job's counts.
    connect(worker, &QThread::finished, this, &Tmainform::FlashDone);
}

void Tmainform::closebtnClick() { close(); }

void Tmainform::closeEvent(QCloseEvent* event) {
    // The worker uses this window's labels and bars and its device: the
    // window stays until the update has ended.
    if (worker != nullptr) {
        // Ignoring the event keeps the window open; a close the worker asks for is kept in
        // closeRequested and carried out by FlashDone.
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void Tmainform::keyPressEvent(QKeyEvent* event) {
    // Escape acts as Close only while Close is enabled, so it cannot end the window during an
    // update.
    if (event->key() == Qt::Key_Escape && closebtn->isEnabled()) {
        closebtnClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

QLabel* Tmainform::LabelFor(flintmend::Label label) const {
    switch (label) {
        case flintmend::Label::Status: return statuslbl;
        case flintmend::Label::ImageName: return imagename;
        case flintmend::Label::CurrentVersion: return currversionlbl;
        case flintmend::Label::NewVersion: return newversionlbl;
    }
    // Fallback for a value outside the four enumerators.
    return statuslbl;
}

const cprogbar& Tmainform::ProgressBar(flintmend::Bar bar) const { return *bars[size_t(bar)]; }

void Tmainform::ShowStatus(const std::string& text, flintmend::Label label) {
    QLabel* target = LabelFor(label);
    target->setText(QString::fromStdString(text));
    // Only the image name grows to fit its text; the other labels keep their fixed width.
    if (target == imagename) target->adjustSize();
    // repaint paints before it returns, so the text is on screen when the blocked worker goes on.
    target->repaint();
}

void Tmainform::ShowProgress(flintmend::Bar bar, int position) {
    // The position is measured against the maximum the bar has stored, and the bar redraws itself.
    bars[size_t(bar)]->SetPosition(float(position));
}

// Nothing is drawn until the next position arrives.
void Tmainform::SetMax(flintmend::Bar bar, float maximum) { bars[size_t(bar)]->SetMax(maximum); }

void Tmainform::ShowRefusal(const std::string& text) {
    MessageBox(this, msg::kRefusalCaption, QString::fromStdString(text));
}

void Tmainform::RequestClose() {
    closeRequested = true;
    // While a worker runs, the close waits for FlashDone; otherwise it happens now.
    if (worker == nullptr) close();
}

