/*
 * Draws the mix matrix in a scroll area's viewport and edits it. Geometry helpers turn spots into
 * viewport rectangles and back, allowing for the fixed header strips, the gaps between the input,
 * pipe and bus sections, and the scroll offsets. Mixer changes arrive through a subscription and
 * repaint only the affected cell or headers. Edits come from a mouse drag, the wheel, keys and an
 * in-place line edit. Each is written through WriteGain or WriteSwitch, so a ganged partner moves
 * with it, and each is wrapped in history gestures, so one drag, one wheel run or one key press
 * undoes as one step.
 */
#include "console/matrix/matrixview.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "console/controls/artwork.h"
#include "console/engine/engine.h"
#include "console/mixer/gangrule.h"
#include "console/mixer/history.h"
#include "console/units/gainunits.h"
#include "console/units/panmath.h"

namespace matrix {

namespace {

// The desk's colours: its brushed panel, the tabs' faces, the amber of its
// displays and the orange of the lit tab, the cream of the channel labels,
// the green of the gang buttons.
const QColor kPanel(44, 44, 46);
const QColor kGridLine(8, 8, 9);
const QColor kHeadTop(66, 68, 72);
const QColor kHeadBottom(36, 37, 40);
const QColor kLitHeadTop(92, 90, 88);
const QColor kLitHeadBottom(58, 56, 54);
const QColor kHeadText(178, 180, 184);
const QColor kLit(255, 176, 72);
const QColor kGlass(20, 17, 14);
const QColor kNoRoute(31, 31, 33);
const QColor kMutedGlass(70, 20, 14);
const QColor kDisplay(255, 178, 74);
const QColor kDisplayDim(214, 140, 64);
const QColor kOffText(104, 100, 94);
const QColor kMutedText(176, 128, 112);
const QColor kLabel(232, 229, 208);
const QColor kLabelText(28, 28, 30);
const QColor kMuteTag(226, 64, 40);
const QColor kSoloTag(246, 214, 64);
const QColor kGang(84, 200, 96);

// One step of the history for as long as it lives.
class Gesture {
public:
    // A gesture is opened on construction and closed on destruction, so every return path of the
    // edit methods, a refused write included, closes what it opened.
    explicit Gesture(mixer::History& h) : history(h) { history.BeginGesture(); }
    ~Gesture() { history.EndGesture(); }
    Gesture(const Gesture&) = delete;
    Gesture& operator=(const Gesture&) = delete;

private:
    mixer::History& history;
};

}  // namespace

MatrixView::MatrixView(engine::Engine& e, QWidget* parent)
    : QAbstractScrollArea(parent),
      engine(e),
      mixer(e.Mixer()),
      history(e.History()),
      grid(e.Model()),
      cellFont(artwork::ConsoleFont(15)),
      smallFont(artwork::ConsoleFont(11)),
      headerFont(artwork::ConsoleFont(13)) {
    cellFont.setBold(true);
    smallFont.setBold(true);
    headerFont.setBold(true);
    // StrongFocus lets both Tab and a click give the view the keys.
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    // The viewport is not cleared before painting; paintEvent paints the panel colour itself into
    // the areas the cells and headers leave.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // With tracking off, move events arrive only while a button is held, which is all the drag
    // needs.
    viewport()->setMouseTracking(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Each wheel notch restarts this timer, so a wheel run stays one gesture until kWheelGestureMs
    // pass without a notch.
    wheelTimer.setSingleShot(true);
    wheelTimer.setInterval(kWheelGestureMs);
    connect(&wheelTimer, &QTimer::timeout, this, [this] { EndWheelGesture(); });
    // The subscription is kept as a member; Heard runs for each mixer change.
    subscription = mixer.Subscribe([this](const mixer::Change& change) { Heard(change); });
    UpdateScrollBars();
}

MatrixView::~MatrixView() {
    // A gesture left open by the wheel or a drag closes with the view.
    if (wheelGesture) history.EndGesture();
    if (dragging) history.EndGesture();
}

// ---------------------------------------------------------------- geometry

int MatrixView::RowTop(int row) const {
    // The result is in content coordinates, before scrolling. With 8 inputs and 4 busses, row 8
    // (the first pipe) gets one section gap and row 12 (the bus row) gets two. RowTop(Rows()) is
    // the bottom of the content.
    int y = kColumnHeaderHeight + row * kCellHeight;
    if (row >= grid.Inputs()) y += kSectionGap;
    if (row >= grid.Inputs() + grid.Columns()) y += kSectionGap;
    return y;
}

// A linear search handles the section gaps; a y inside a gap or past the last row gives −1.
int MatrixView::RowAtY(int y) const {
    for (int row = 0; row < grid.Rows(); ++row)
        if (y >= RowTop(row) && y < RowTop(row) + kCellHeight) return row;
    return -1;
}

QSize MatrixView::ContentSize() const {
    // The width includes the row header column. The height is RowTop of one past the last row, so
    // it includes both gaps.
    return {kRowHeaderWidth + grid.Columns() * kCellWidth, RowTop(grid.Rows())};
}

QRect MatrixView::CellRect(Spot spot) const {
    // Off-grid spots give a null rectangle, which EnsureVisible and the repaint calls treat as
    // nothing.
    if (!grid.Contains(spot)) return {};
    return {kRowHeaderWidth + spot.column * kCellWidth - horizontalScrollBar()->value(),
            RowTop(spot.row) - verticalScrollBar()->value(), kCellWidth, kCellHeight};
}

QRect MatrixView::ColumnHeaderRect(int column) const {
    if (column < 0 || column >= grid.Columns()) return {};
    return {kRowHeaderWidth + column * kCellWidth - horizontalScrollBar()->value(), 0, kCellWidth,
            kColumnHeaderHeight};
}

QRect MatrixView::RowHeaderRect(int row) const {
    if (row < 0 || row >= grid.Rows()) return {};
    return {0, RowTop(row) - verticalScrollBar()->value(), kRowHeaderWidth, kCellHeight};
}

Spot MatrixView::SpotAt(QPoint point) const {
    // Points over the header strips are never cells, even where scrolled content lies beneath
    // them.
    if (point.x() < kRowHeaderWidth || point.y() < kColumnHeaderHeight) return {};
    const int x = point.x() + horizontalScrollBar()->value() - kRowHeaderWidth;
    const int row = RowAtY(point.y() + verticalScrollBar()->value());
    // A column past the last bus gives a spot that Contains rejects, so clicks right of the grid
    // select nothing.
    const Spot spot{row, x / kCellWidth};
    return row >= 0 && grid.Contains(spot) ? spot : Spot{};
}

int MatrixView::ColumnHeaderAt(QPoint point) const {
    if (point.x() < kRowHeaderWidth || point.y() < 0 || point.y() >= kColumnHeaderHeight) return -1;
    // The column header strip scrolls sideways with the cells, but not up or down.
    const int column = (point.x() + horizontalScrollBar()->value() - kRowHeaderWidth) / kCellWidth;
    return column < grid.Columns() ? column : -1;
}

void MatrixView::UpdateScrollBars() {
    const QSize content = ContentSize();
    const QSize view = viewport()->size();
    // Each range is the content's overhang, 0 when everything fits. Page steps leave out the
    // header strips, which never scroll away.
    horizontalScrollBar()->setRange(0, std::max(0, content.width() - view.width()));
    horizontalScrollBar()->setPageStep(std::max(1, view.width() - kRowHeaderWidth));
    horizontalScrollBar()->setSingleStep(kCellWidth);
    verticalScrollBar()->setRange(0, std::max(0, content.height() - view.height()));
    verticalScrollBar()->setPageStep(std::max(1, view.height() - kColumnHeaderHeight));
    verticalScrollBar()->setSingleStep(kCellHeight);
}

void MatrixView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void MatrixView::scrollContentsBy(int, int) {
    // The editor is a child of the viewport, so it is moved by hand to stay over its cell. The
    // whole viewport is repainted because the headers stay put while the cells move.
    if (editor) editor->setGeometry(CellRect(editing));
    viewport()->update();
}

void MatrixView::EnsureVisible(Spot spot) {
    const QRect r = CellRect(spot);
    if (r.isNull()) return;
    const QSize view = viewport()->size();
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    // The view scrolls by exactly the overlap: a cell whose left edge is 40 px under the row
    // header column scrolls left by 40, and a cell 10 px past the right edge scrolls right by 10.
    // Vertical scrolling works the same way against the column header strip.
    if (r.left() < kRowHeaderWidth) h->setValue(h->value() - (kRowHeaderWidth - r.left()));
    else if (r.right() >= view.width()) h->setValue(h->value() + r.right() - view.width() + 1);
    if (r.top() < kColumnHeaderHeight) v->setValue(v->value() - (kColumnHeaderHeight - r.top()));
    else if (r.bottom() >= view.height()) v->setValue(v->value() + r.bottom() - view.height() + 1);
}

// ---------------------------------------------------------------- following the model

void MatrixView::Heard(const mixer::Change& change) {
    using Kind = mixer::Change::Kind;
    switch (change.kind) {
        case Kind::Cell:
            // Changes to cells the matrix does not show are ignored; Where gives the spot of the
            // others.
            if (const auto spot = grid.Where(change.cell)) {
                UpdateSpot(*spot);
                // valueSink hears each change to a shown cell, after its repaint is queued.
                if (valueSink) valueSink(*spot);
            }
            break;
        case Kind::Name:
            // Names appear only in the headers.
            UpdateHeaders();
            break;
        case Kind::Gang:
        // These change many cells at once (gang links, the shown pair's tint), so the whole
        // viewport is repainted.
        case Kind::DisplayedBus:
        case Kind::Connection:
            viewport()->update();
            break;
        default: break;
    }
}

void MatrixView::UpdateSpot(Spot spot) { viewport()->update(CellRect(spot)); }

void MatrixView::UpdateHeaders() {
    // Both the top strip and the left column are repainted at full length, since any name in them
    // may have changed.
    viewport()->update(QRect(0, 0, viewport()->width(), kColumnHeaderHeight));
    viewport()->update(QRect(0, 0, kRowHeaderWidth, viewport()->height()));
}

void MatrixView::SetLive(bool on) {
    if (live == on) return;
    live = on;
    // Going offline drops typed text and closes an open drag's gesture, so no gesture stays open
    // while edits are refused.
    if (!live) {
        if (editor) CloseEditor(false);
        if (dragging) {
            dragging.reset();
            history.EndGesture();
        }
    }
    viewport()->update();
}

// ---------------------------------------------------------------- painting

void MatrixView::PaintCell(QPainter& p, Spot spot, const QRect& rect) const {
    // The cell is drawn one pixel smaller so the grid-line fill shows along its right and bottom
    // edges.
    const QRect r = rect.adjusted(0, 0, -1, -1);
    const auto gainCell = grid.Gain(spot);
    p.fillRect(rect, kGridLine);
    // column & ~1 is the pair's first column: columns 4 and 5 both give 4 and are tinted when the
    // desk shows bus 4.
    const bool shownPair = (spot.column & ~1) == mixer.DisplayedBus();
    if (!gainCell) {
        p.fillRect(r, kNoRoute);
        p.fillRect(QRect(r.center().x() - 1, r.center().y() - 1, 3, 3), QColor(62, 62, 66));
    } else {
        const auto muteCell = grid.Mute(spot);
        const auto soloCell = grid.Solo(spot);
        const auto panCell = grid.Pan(spot);
        // A value not yet known draws "..." and has no level bar or off state.
        const bool known = mixer.Known(*gainCell);
        const int32_t linear = mixer.Value(*gainCell);
        const bool muted = muteCell && mixer.Value(*muteCell) != 0;
        const bool soloed = soloCell && mixer.Value(*soloCell) != 0;
        const bool off = known && linear <= 0;
        const bool unity = known && linear == gain::kUnity;

        p.fillRect(r, muted ? kMutedGlass : kGlass);
        if (shownPair) p.fillRect(r, QColor(255, 150, 40, 22));
        p.fillRect(QRect(r.left(), r.top(), r.width(), 1), QColor(255, 255, 255, 20));

        // The level: a bar along the bottom, the faders' scale across.
        if (known && !off) {
            // The bar is linear on the faders' scale, not in dB: a value halfway between kMinValue
            // and kMaxValue fills half of the width less its 6 px margin.
            const double share = (ValueOf(linear) - gain::kMinValue) / (gain::kMaxValue - gain::kMinValue);
            const int width = int(std::lround(share * (r.width() - 6)));
            const QColor bar = muted ? QColor(128, 66, 54) : unity ? kLit : QColor(178, 110, 46);
            p.fillRect(QRect(r.left() + 3, r.bottom() - 4, std::max(width, 1), 3), bar);
        }
        // The pan of the send: a mark on a track along the top.
        if (panCell && mixer.Known(*panCell)) {
            // The pan is clamped so an out-of-range value cannot put the mark outside the track.
            const int32_t pan = std::clamp(mixer.Value(*panCell), pan::kLeft, pan::kRight);
            const int left = r.left() + 6, span = r.width() - 13;
            p.fillRect(QRect(left, r.top() + 3, span + 1, 1), QColor(255, 255, 255, 36));
            p.fillRect(QRect(left + span / 2, r.top() + 2, 1, 3), QColor(255, 255, 255, 60));
            const int x = left + int(std::lround(double(pan) * span / pan::kRight));
            p.fillRect(QRect(x - 1, r.top() + 2, 3, 3), muted ? kMutedText : kDisplay);
        }
        // The value.
        p.setFont(cellFont);
        // Colour priority is unknown, then muted, then off; otherwise unity is lit and any other
        // level dimmed.
        p.setPen(!known ? kOffText : muted ? kMutedText : off ? kOffText : unity ? kDisplay : kDisplayDim);
        p.drawText(r.adjusted(0, 2, 0, -3), Qt::AlignCenter, known ? GainText(linear) : QStringLiteral("..."));
        // Mute and solo tags in the corners.
        p.setFont(smallFont);
        auto tag = [&p, &r](int x, const QColor& colour, const QString& letter) {
            const QRect box(x, r.top() + 6, 11, 11);
            p.fillRect(box, colour);
            p.setPen(kLabelText);
            p.drawText(box, Qt::AlignCenter, letter);
        };
        if (muted) tag(r.right() - 12, kMuteTag, QStringLiteral("M"));
        if (soloed) tag(r.left() + 2, kSoloTag, QStringLiteral("S"));
        // A ganged pair: a green link across the edge the two rows share.
        if (const auto partner = mixer::GangPartner(mixer, *gainCell)) {
            // after is true when the partner has the higher channel, and the link is drawn on the
            // edge facing it: bus-row partners sit side by side, while an input's partner row lies
            // below or above.
            const bool after = partner->channel > gainCell->channel;
            const auto there = grid.Where(*partner);
            if (there && there->row == spot.row)  // the busses: side by side
                p.fillRect(QRect(after ? r.right() - 6 : r.left(), r.center().y() - 1, 7, 3), kGang);
            else
                p.fillRect(QRect(r.left(), after ? r.bottom() - 6 : r.top(), 3, 7), kGang);
        }
    }
    if (spot == current) {
        // The frame is lit only while the view has focus, showing where keys go.
        p.setPen(QPen(hasFocus() ? kLit : QColor(150, 112, 64), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect.adjusted(1, 1, -2, -2));
    }
    // The overlay is drawn last so the dimming covers the value, the tags and the frame.
    if (!live) p.fillRect(rect, QColor(0, 0, 0, 120));
}

void MatrixView::PaintColumnHeaders(QPainter& p, const QRect& dirty) const {
    const int pairRow = kColumnHeaderHeight / 2;
    p.save();
    // Painting is clipped to the strip right of the corner, so scrolled headers do not draw over
    // it.
    p.setClipRect(QRect(kRowHeaderWidth, 0, viewport()->width() - kRowHeaderWidth, kColumnHeaderHeight) & dirty);
    for (int pair = 0; 2 * pair < grid.Columns(); ++pair) {
        const QRect left = ColumnHeaderRect(2 * pair);
        // An odd last column forms a one-column pair: with 5 columns, pair 2 is one cell wide.
        const QRect whole(left.left(), 0, kCellWidth * std::min(2, grid.Columns() - 2 * pair), kColumnHeaderHeight);
        if (!whole.intersects(dirty)) continue;
        // DisplayedBus is compared with the pair's first column, as in PaintCell.
        const bool shown = 2 * pair == mixer.DisplayedBus();
        QLinearGradient face(0, 0, 0, kColumnHeaderHeight);
        face.setColorAt(0.0, shown ? kLitHeadTop : kHeadTop);
        face.setColorAt(1.0, shown ? kLitHeadBottom : kHeadBottom);
        p.fillRect(whole, face);
        p.setPen(kGridLine);
        p.drawRect(whole.adjusted(0, 0, -1, -1));
        p.setPen(QColor(255, 255, 255, shown ? 70 : 40));
        p.drawLine(whole.left() + 1, whole.top() + 1, whole.right() - 1, whole.top() + 1);
        // The pair's name across both columns, each bus's own below.
        p.setFont(smallFont);
        p.setPen(shown ? kLit : kHeadText);
        p.drawText(QRect(whole.left(), 2, whole.width(), pairRow - 2), Qt::AlignCenter,
                   grid.PairName(pair).toUpper());
        p.setPen(QColor(0, 0, 0, 120));
        p.drawLine(whole.left() + 4, pairRow, whole.right() - 4, pairRow);
        p.setFont(headerFont);
        for (int side = 0; side < 2 && 2 * pair + side < grid.Columns(); ++side) {
            const QRect bus(left.left() + side * kCellWidth, pairRow, kCellWidth, kColumnHeaderHeight - pairRow);
            const QString name =
                QString::fromStdString(mixer.Name(mixer::NameKind::Bus, 2 * pair + side)).trimmed();
            p.setPen(shown ? QColor(255, 214, 160) : QColor(214, 216, 220));
            // A bus without a name shows its 1-based number.
            p.drawText(bus.adjusted(2, 0, -2, -3), Qt::AlignCenter,
                       name.isEmpty() ? QString::number(2 * pair + side + 1) : name);
        }
        if (shown) p.fillRect(QRect(whole.left() + 6, kColumnHeaderHeight - 3, whole.width() - 12, 2), kLit);
    }
    p.restore();
}

void MatrixView::PaintRowHeaders(QPainter& p, const QRect& dirty) const {
    p.save();
    // Painting is clipped below the column header strip, so rows scrolled up do not draw over it.
    p.setClipRect(QRect(0, kColumnHeaderHeight, kRowHeaderWidth, viewport()->height() - kColumnHeaderHeight) & dirty);
    for (int row = 0; row < grid.Rows(); ++row) {
        const QRect r = RowHeaderRect(row);
        if (!r.intersects(dirty)) continue;
        QLinearGradient face(r.topLeft(), r.topRight());
        face.setColorAt(0.0, kHeadBottom);
        face.setColorAt(1.0, kHeadTop);
        p.fillRect(r, face);
        p.setPen(kGridLine);
        p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        // The channel's number in the margin, its name on its label.
        const RowKind kind = grid.KindOf(row);
        p.setFont(smallFont);
        p.setPen(kDisplayDim);
        p.drawText(QRect(r.left(), r.top(), 22, r.height()), Qt::AlignVCenter | Qt::AlignRight,
                   kind == RowKind::Bus ? QString() : QString::number(grid.IndexOf(row) + 1));
        const QRect label(r.left() + 27, r.top() + 4, r.width() - 32, r.height() - 8);
        // The bus row shows "BUS" with no label, and the continue also skips the current-row
        // marker for it.
        if (kind == RowKind::Bus) {
            p.setFont(headerFont);
            p.setPen(kDisplay);
            p.drawText(label, Qt::AlignCenter, QStringLiteral("BUS"));
            continue;
        }
        p.fillRect(label, kLabel);
        p.setPen(QColor(0, 0, 0, 90));
        p.drawRect(label.adjusted(0, 0, -1, -1));
        p.setFont(headerFont);
        p.setPen(kLabelText);
        p.drawText(label.adjusted(2, 0, -2, 0), Qt::AlignCenter, grid.RowName(mixer, row));
        // The marker on the header's right edge shows which row holds the current cell.
        if (current.row == row) p.fillRect(QRect(r.right() - 2, r.top() + 3, 2, r.height() - 6), kLit);
    }
    p.restore();
}

void MatrixView::PaintCorner(QPainter& p) const {
    const QRect corner(0, 0, kRowHeaderWidth, kColumnHeaderHeight);
    p.fillRect(corner, QColor(12, 10, 8));
    p.setPen(QColor(0, 0, 0));
    p.drawRect(corner.adjusted(0, 0, -1, -1));
    p.setPen(QColor(255, 140, 40, 70));
    p.drawLine(corner.left() + 6, corner.bottom() - 6, corner.right() - 6, corner.bottom() - 6);
    p.setFont(headerFont);
    p.setPen(kDisplay);
    p.drawText(corner.adjusted(0, 4, 0, -12), Qt::AlignCenter, QStringLiteral("MATRIX"));
    p.setFont(smallFont);
    p.setPen(kDisplayDim);
    p.drawText(corner.adjusted(0, 22, 0, -6), Qt::AlignCenter, QString::fromLatin1(engine.Model().name));
}

void MatrixView::paintEvent(QPaintEvent* event) {
    // The paint count and the last painted region are recorded on every call.
    ++paints;
    lastPainted = event->region();
    QPainter p(viewport());
    const QRect dirty = event->rect();
    const QRect cellArea(kRowHeaderWidth, kColumnHeaderHeight, viewport()->width() - kRowHeaderWidth,
                         viewport()->height() - kColumnHeaderHeight);
    if (cellArea.intersects(dirty)) {
        p.save();
        p.setClipRect(cellArea & dirty);
        // The panel shows between the sections and past the last cells.
        const QRect content(QPoint(0, 0) - QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()),
                            ContentSize());
        // content is the grid's area in viewport coordinates; whatever part of the dirty cell area
        // lies outside it is filled as panel.
        for (const QRect& piece : (QRegion(dirty & cellArea) - QRegion(content)))
            p.fillRect(piece, kPanel);
        const int scrollX = horizontalScrollBar()->value();
        // Only the columns the dirty rectangle touches are painted. Its x is turned back into
        // content coordinates, then clamped to the first and last column.
        const int first = std::max(0, (dirty.left() + scrollX - kRowHeaderWidth) / kCellWidth);
        const int last = std::min(grid.Columns() - 1, (dirty.right() + scrollX - kRowHeaderWidth) / kCellWidth);
        for (int row = 0; row < grid.Rows(); ++row) {
            const QRect header = RowHeaderRect(row);
            // Rows wholly above or below the dirty rectangle are skipped, judged by the row
            // header's scrolled position.
            if (header.bottom() < dirty.top() || header.top() > dirty.bottom()) continue;
            // The first pipe row and the bus row each have a section gap above them, filled across
            // the cell area.
            if (row == grid.Inputs() || row == grid.Inputs() + grid.Columns())
                p.fillRect(QRect(kRowHeaderWidth, header.top() - kSectionGap, viewport()->width(), kSectionGap), kPanel);
            for (int column = first; column <= last; ++column) PaintCell(p, {row, column}, CellRect({row, column}));
        }
        p.restore();
    }
    // Headers are painted after the cells so they cover cells scrolled beneath them; the corner
    // comes last because it overlaps both strips.
    if (dirty.top() < kColumnHeaderHeight) PaintColumnHeaders(p, dirty);
    if (dirty.left() < kRowHeaderWidth) {
        PaintRowHeaders(p, dirty);
        // The gaps between the sections in the header column.
        for (int row : {grid.Inputs(), grid.Inputs() + grid.Columns()}) {
            const QRect gap(0, RowHeaderRect(row).top() - kSectionGap, kRowHeaderWidth, kSectionGap);
            if (gap.top() >= kColumnHeaderHeight && gap.intersects(dirty)) p.fillRect(gap, kPanel);
        }
        // This is the panel below the last row in the header column, kept below the column header
        // strip.
        const int bottom = RowTop(grid.Rows()) - verticalScrollBar()->value();
        if (bottom < viewport()->height())
            p.fillRect(QRect(0, std::max(bottom, kColumnHeaderHeight), kRowHeaderWidth, viewport()->height()) & dirty,
                       kPanel);
    }
    if (dirty.top() < kColumnHeaderHeight) {
        // This is the panel right of the last column in the header strip.
        const int right = kRowHeaderWidth + grid.Columns() * kCellWidth - horizontalScrollBar()->value();
        if (right < viewport()->width())
            p.fillRect(QRect(std::max(right, kRowHeaderWidth), 0, viewport()->width(), kColumnHeaderHeight) & dirty, kPanel);
        if (dirty.left() < kRowHeaderWidth) PaintCorner(p);
    }
}

// ---------------------------------------------------------------- the selection

void MatrixView::SetCurrent(Spot spot) {
    // Off-grid and unchanged spots are ignored, so an arrow key at an edge does nothing and sends
    // nothing.
    if (!grid.Contains(spot) || spot == current) return;
    const Spot before = current;
    current = spot;
    UpdateSpot(before);
    UpdateSpot(current);
    // Both row headers are repainted because the current-row marker moves with the row.
    viewport()->update(RowHeaderRect(before.row));
    viewport()->update(RowHeaderRect(current.row));
    EnsureVisible(current);
    // currentSink hears every move, after the view has scrolled the cell into sight.
    if (currentSink) currentSink(current);
}

void MatrixView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // The repaint switches the frame to its lit colour, and currentSink is told again so the cell
    // is announced on focus.
    UpdateSpot(current);
    if (currentSink) currentSink(current);
}

void MatrixView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    UpdateSpot(current);
}

// ---------------------------------------------------------------- editing

int32_t MatrixView::Gain(Spot spot) const {
    // A spot without a crosspoint reads as 0, off.
    const auto cell = grid.Gain(spot);
    return cell ? mixer.Value(*cell) : 0;
}

// An edit needs the view live, the mixer online and a real crosspoint; each edit path checks this
// first.
bool MatrixView::Editable(Spot spot) const { return live && mixer.Online() && grid.HasCrosspoint(spot); }

void MatrixView::Tell(const QString& text) const {
    if (message) message(text);
}

bool MatrixView::WriteGain(const mixer::Cell& cell, int32_t linear) {
    const auto partner = mixer::GangPartner(mixer, cell);
    // The old position is read before writing, because PartnerValue needs the step from it to the
    // new one.
    const double from = ValueOf(mixer.Value(cell));
    // A refused write leaves the partner untouched; the partner's own write result is not checked.
    if (!mixer.Write(cell, linear)) return false;
    // The partner moves by the same step on the faders' scale, its offset
    // kept, as the desk's gang moves it.
    if (partner) {
        const double moved = gain::PartnerValue(ValueOf(mixer.Value(*partner)), from, ValueOf(linear));
        mixer.Write(*partner, LinearOfValue(moved));
    }
    return true;
}

bool MatrixView::WriteSwitch(const mixer::Cell& cell, bool on) {
    if (!mixer.Write(cell, on ? 1 : 0)) return false;
    // The partner gets the same state rather than a toggle, so a pair that differed comes out
    // matching.
    if (const auto partner = mixer::GangPartner(mixer, cell)) mixer.Write(*partner, on ? 1 : 0);
    return true;
}

bool MatrixView::SetGain(Spot spot, int32_t linear) {
    if (!Editable(spot)) return false;
    // The cell and its partner both fall into this gesture's single step; gains above unity are
    // clamped down.
    Gesture gesture(history);
    return WriteGain(*grid.Gain(spot), std::clamp(linear, 0, gain::kUnity));
}

bool MatrixView::StepGain(Spot spot, double db) {
    if (!Editable(spot)) return false;
    const int32_t linear = Gain(spot);
    // From off, the first step up lands on the faders' whole bottom (-66).
    const double now = linear <= 0 ? std::ceil(BottomDb()) - (db > 0 ? 1.0 : 0.0)
                                   : std::round(DbOf(linear) * 10.0) / 10.0;
    // The current gain is rounded to tenths first, so steps land on whole tenths: −6.02 becomes
    // −6.0, and +1 gives −5.0. From off, +1 starts at ceil(bottom) − 1 and lands on the bottom's
    // whole dB, while −1 starts at ceil(bottom) and falls below it, so off stays off. The result
    // is capped at 0 dB.
    const double to = std::min(0.0, now + db);
    return SetGain(spot, to <= BottomDb() ? 0 : gain::LinearOfDb(to));
}

bool MatrixView::ToggleMute(Spot spot) {
    const auto cell = grid.Mute(spot);
    if (!cell || !Editable(spot)) return false;
    Gesture gesture(history);
    // Mute toggles on the current value: 0 becomes 1, anything else becomes 0.
    return WriteSwitch(*cell, mixer.Value(*cell) == 0);
}

bool MatrixView::ToggleSolo(Spot spot) {
    const auto cell = grid.Solo(spot);
    if (!cell || !Editable(spot)) {
        // The hint appears only for pipe and bus cells, which lack a solo; an input that is merely
        // not editable fails without a message.
        if (grid.Contains(spot) && !cell) Tell(QStringLiteral("Only an input has a solo."));
        return false;
    }
    Gesture gesture(history);
    return WriteSwitch(*cell, mixer.Value(*cell) == 0);
}

bool MatrixView::StepPan(Spot spot, int step) {
    const auto cell = grid.Pan(spot);
    if (!cell || !Editable(spot)) return false;
    Gesture gesture(history);
    // The pan is clamped to kLeft..kRight, so steps at an end change nothing.
    return mixer.Write(*cell, std::clamp(mixer.Value(*cell) + step, pan::kLeft, pan::kRight));
}

bool MatrixView::InHand(const mixer::Cell& cell) const {
    // True when cell is the gain, or its gang partner, of the crosspoint held by a drag or by the
    // open editor.
    for (const std::optional<Spot>& spot : {dragging, editor ? std::optional<Spot>(editing) : std::nullopt}) {
        if (!spot) continue;
        const auto held = grid.Gain(*spot);
        if (!held) continue;
        if (cell == *held) return true;
        const auto partner = mixer::GangPartner(mixer, *held);
        if (partner && cell == *partner) return true;
    }
    return false;
}

void MatrixView::OpenEditor() {
    if (!Editable(current)) return;
    // Any open editor is closed without committing before a new one opens.
    if (editor) CloseEditor(false);
    editing = current;
    EnsureVisible(editing);
    editor = new QLineEdit(viewport());
    editor->setObjectName(QStringLiteral("MatrixGainEditor"));
    editor->setAlignment(Qt::AlignCenter);
    editor->setFont(cellFont);
    editor->setFrame(false);
    editor->setStyleSheet(QStringLiteral("QLineEdit { background: rgb(12,10,8); color: rgb(255,178,74);"
                                         " border: 2px solid rgb(255,176,72); }"));
    editor->setAccessibleName(grid.CellName(mixer, editing) + QStringLiteral(" gain in dB"));
    editor->setGeometry(CellRect(editing));
    // The editor starts with the shown text, all selected, so typing replaces it.
    editor->setText(GainText(Gain(editing)));
    editor->selectAll();
    // The filter handles Enter, Escape and focus loss; see eventFilter.
    editor->installEventFilter(this);
    editor->show();
    editor->setFocus();
}

void MatrixView::CloseEditor(bool commit) {
    if (!editor) return;
    if (commit) {
        const QString typed = editor->text();
        const auto linear = ParseGain(typed);
        // Invalid text keeps the editor open with its text selected and the hint shown; nothing is
        // written.
        if (!linear) {
            Tell(QStringLiteral("\"%1\" is no gain: type a level in dB up to 0 (such as -6 or -12.5), or off.")
                     .arg(typed.trimmed()));
            editor->selectAll();
            return;
        }
        // SetGain's gesture makes the commit one history step; the hint is cleared afterwards.
        SetGain(editing, *linear);
        Tell(QString());
    }
    QLineEdit* gone = editor;
    // editor is cleared before hiding, so the FocusOut that hiding can cause finds no editor in
    // the filter.
    editor = nullptr;
    gone->removeEventFilter(this);
    gone->hide();
    // deleteLater, because this may run inside the editor's own key event, through eventFilter.
    gone->deleteLater();
    // Focus returns to the grid so keys work there again.
    setFocus();
    UpdateSpot(editing);
}

bool MatrixView::eventFilter(QObject* watched, QEvent* event) {
    if (editor && watched == editor) {
        if (event->type() == QEvent::KeyPress) {
            // Taken here: the line edit would pass Enter on to the grid,
            // which opens the editor again.
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
                CloseEditor(key != Qt::Key_Escape);
                return true;
            }
        }
        // The check is queued so it runs after focus has settled; if focus came back to the
        // editor, or the editor already closed, nothing happens.
        if (event->type() == QEvent::FocusOut) {
            // Clicking elsewhere drops what was typed; the value stays.
            QMetaObject::invokeMethod(this, [this] { if (editor && !editor->hasFocus()) CloseEditor(false); },
                                      Qt::QueuedConnection);
        }
    }
    // Events not taken above go on to the base class and the editor.
    return QAbstractScrollArea::eventFilter(watched, event);
}

void MatrixView::EndWheelGesture() {
    // This is called before drags and undo or redo, so a wheel run ends as its own step first.
    if (!wheelGesture) return;
    wheelGesture = false;
    wheelTimer.stop();
    history.EndGesture();
}

// ---------------------------------------------------------------- the mouse and the keys

void MatrixView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const Spot spot = SpotAt(event->position().toPoint());
    if (!grid.Contains(spot)) return;
    setFocus(Qt::MouseFocusReason);
    SetCurrent(spot);
    // Focus and selection happen even on a cell that cannot be edited. A drag starts only on an
    // editable cell and not while another drag is open.
    if (!Editable(spot) || dragging) return;
    // An open wheel run is closed first, so it and the drag undo separately.
    EndWheelGesture();
    history.BeginGesture();
    dragging = spot;
    dragStartY = event->position().toPoint().y();
    // The start is recorded on the faders' scale, which the drag moves evenly per pixel.
    dragStartValue = ValueOf(Gain(spot));
}

void MatrixView::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging) return;
    // Moving up raises the gain: each pixel above the start adds kValuePerPixel, so 20 px up adds
    // 20 × kValuePerPixel, clamped to the scale.
    const double value = std::clamp(dragStartValue + (dragStartY - event->position().y()) * kValuePerPixel,
                                    double(gain::kMinValue), double(gain::kMaxValue));
    const int32_t linear = LinearOfValue(value);
    // A write happens only when the linear value changes, so small moves add nothing to the
    // gesture.
    if (linear != Gain(*dragging)) WriteGain(*grid.Gain(*dragging), linear);
}

void MatrixView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !dragging) return;
    dragging.reset();
    // All of the drag's writes, the partner's included, become one history step.
    history.EndGesture();
}

void MatrixView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint at = event->position().toPoint();
    const int column = ColumnHeaderAt(at);
    if (column >= 0) {
        // A header double click selects the pair's first bus: column 5 gives 4.
        if (live && mixer.Online()) mixer.SelectBus(uint16_t(column & ~1));
        return;
    }
    const Spot spot = SpotAt(at);
    if (!grid.Contains(spot)) return;
    // A drag still open is closed before editing, so its gesture does not stay open.
    if (dragging) {
        dragging.reset();
        history.EndGesture();
    }
    SetCurrent(spot);
    OpenEditor();
}

void MatrixView::wheelEvent(QWheelEvent* event) {
    const Spot spot = SpotAt(event->position().toPoint());
    const int delta = event->angleDelta().y();
    // Off the crosspoints, or over one that cannot be edited, the wheel scrolls instead.
    if (!Editable(spot) || delta == 0) {
        // Off the crosspoints the wheel scrolls.
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    event->accept();
    SetCurrent(spot);
    // The gesture opens on the first notch and is closed by wheelTimer; StepGain opens and closes
    // its own gesture inside it.
    if (!wheelGesture) {
        wheelGesture = true;
        history.BeginGesture();
    }
    wheelTimer.start();
    // 120 units are one notch: 240 steps 2 dB, −120 steps −1, and a high-resolution delta of 40
    // still steps 1 in its direction.
    const int notches = delta / 120 != 0 ? delta / 120 : (delta > 0 ? 1 : -1);
    StepGain(spot, notches);
}

void MatrixView::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers mods = event->modifiers();
    const int key = event->key();
    if (mods.testFlag(Qt::ControlModifier)) {
        // Ctrl+Z undoes; Ctrl+Shift+Z and Ctrl+Y redo. An open wheel run is closed first so it is
        // undone whole.
        if (key == Qt::Key_Z || key == Qt::Key_Y) {
            EndWheelGesture();
            if (key == Qt::Key_Z && !mods.testFlag(Qt::ShiftModifier)) history.Undo();
            else history.Redo();
            return;
        }
        // Other Ctrl combinations go to the base class.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const bool shift = mods.testFlag(Qt::ShiftModifier);
    switch (key) {
        // With Shift, the sideways arrows pan the current cell by kPanStep; without it they move
        // the selection.
        case Qt::Key_Left:
            if (shift) StepPan(current, -kPanStep);
            else SetCurrent({current.row, current.column - 1});
            return;
        case Qt::Key_Right:
            if (shift) StepPan(current, kPanStep);
            else SetCurrent({current.row, current.column + 1});
            return;
        case Qt::Key_Up: SetCurrent({current.row - 1, current.column}); return;
        case Qt::Key_Down: SetCurrent({current.row + 1, current.column}); return;
        case Qt::Key_Plus:
        case Qt::Key_Equal: StepGain(current, 1); return;
        case Qt::Key_Minus: StepGain(current, -1); return;
        // The page keys step by 6 dB.
        case Qt::Key_PageUp: StepGain(current, 6); return;
        case Qt::Key_PageDown: StepGain(current, -6); return;
        // Home sets 0 dB, End −66 dB, and Delete or Backspace set off; each is one history step
        // through SetGain.
        case Qt::Key_Home: SetGain(current, gain::DbToLinear(0)); return;
        case Qt::Key_End: SetGain(current, gain::DbToLinear(-66)); return;
        case Qt::Key_Delete:
        case Qt::Key_Backspace: SetGain(current, 0); return;
        case Qt::Key_M: ToggleMute(current); return;
        case Qt::Key_S: ToggleSolo(current); return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        // Enter and F2 open the editor on the current cell.
        case Qt::Key_F2: OpenEditor(); return;
        default: QAbstractScrollArea::keyPressEvent(event);
    }
}

}  // namespace matrix
