/*
 * Builds a top-level window holding a matrix view above a wrapped message line, wires the view's
 * message, current-spot and value callbacks, reads every cell of the view the mixer model does not
 * know yet, sizes itself to the grid and registers as an engine client. While the window is shown,
 * the engine watches the view's cells, with the view's InHand deciding which cell is in hand.
 * Hiding or destroying the window ends that watch. Connection changes set the view's live state
 * and refresh the caption.
 */
#include "console/matrix/matrixwindow.h"

#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "console/matrix/matrixaccess.h"
#include "console/matrix/matrixview.h"

namespace matrix {

namespace {

// Shown under the grid whenever there is no message; ShowMessage falls back to it for empty text.
const QString kLegend = QStringLiteral(
    "Drag or wheel: gain   Enter: type a gain   M: mute   S: solo   +/-: 1 dB   "
    "Home: 0 dB   Del: off   Shift+Left/Right: pan   Ctrl+Z: undo   "
    "double click a bus: show it on the desk");

}  // namespace

MatrixWindow::MatrixWindow(engine::Engine& e, QWidget* parent) : QWidget(parent, Qt::Window), engine(e) {
    InstallAccessibility();
    setObjectName(QStringLiteral("MatrixWindow"));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(44, 44, 46));
    palette.setColor(QPalette::WindowText, QColor(178, 180, 184));
    setPalette(palette);
    setAutoFillBackground(true);

    view = new MatrixView(engine, this);
    view->setObjectName(QStringLiteral("MatrixView"));
    line = new QLabel(kLegend, this);
    line->setObjectName(QStringLiteral("MatrixMessage"));
    line->setWordWrap(true);
    line->setContentsMargins(8, 2, 8, 4);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view, 1);
    layout->addWidget(line);
    view->SetMessageSink([this](const QString& text) { ShowMessage(text); });
    // The current and value sinks capture the view pointer rather than the window.
    view->SetCurrentSink([v = view](Spot spot) { AnnounceCurrent(*v, spot); });
    view->SetValueSink([v = view](Spot spot) { AnnounceValue(*v, spot); });

    // The cells nobody has read yet (the desk reads its pair only).
    mixer::MixerModel& mixer = engine.Mixer();
    for (const mixer::Cell& cell : view->Cells().AllCells())
        if (!mixer.Known(cell)) mixer.Read(cell);

    const QSize content = view->ContentSize();
    // The vertical scroll bar's width is added so it does not cover the last column; width is
    // capped at 1000 and height at 760, e.g. content 1200x500 gives 1000x548.
    resize(std::min(content.width() + view->verticalScrollBar()->sizeHint().width(), 1000),
           std::min(content.height() + 48, 760));
    view->SetLive(engine.Online());
    // Registration makes the engine call ConnectionChanged, NoteChanged and UpdateCaption; the
    // destructor removes it.
    engine.AddClient(this);
    UpdateCaption();
    view->setFocus();
}

MatrixWindow::~MatrixWindow() {
    engine.RemoveClient(this);
    // Unwatching here too keeps no watch alive whose predicate captures this window's view.
    engine.UnwatchCells();
}

void MatrixWindow::FitWholeGrid() {
    // Scroll bars are turned off so they take no room from the viewport while the size is
    // measured.
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Twice: the line under the grid wraps by the width it gets.
    for (int pass = 0; pass < 2; ++pass) {
        layout()->activate();
        // Window size is the grid plus everything around the viewport: with a 900x600 grid, a
        // 400x300 window and a 380x250 viewport, the result is 920x650.
        resize(view->ContentSize() + size() - view->viewport()->size());
    }
    // One last layout pass, so the view matches the final size before the scroll bars may return.
    layout()->activate();
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void MatrixWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The watch is set up again on every show, since hideEvent drops it.
    engine.WatchCells(view->Cells().AllCells(), [v = view](const mixer::Cell& cell) { return v->InHand(cell); });
}

void MatrixWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    engine.UnwatchCells();
}

void MatrixWindow::ConnectionChanged(bool online) {
    view->SetLive(online);
    UpdateCaption();
}

void MatrixWindow::UpdateCaption() {
    setWindowTitle(QStringLiteral("%1 Mix Matrix - Mixquill%2")
                       .arg(QString::fromLatin1(engine.Model().name), engine.ConnectionNote()));
}

// An empty text restores the legend.
void MatrixWindow::ShowMessage(const QString& text) { line->setText(text.isEmpty() ? kLegend : text); }

QString MatrixWindow::MessageText() const { return line->text(); }

}  // namespace matrix
