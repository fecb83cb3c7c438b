/*
 * Exposes MatrixView to assistive technology through Qt's accessibility layer. The factory makes
 * one MatrixAccessible per view, which presents the grid as a table. Its children are small header
 * and cell objects that Part makes on first request, registers with QAccessible and keeps by id in
 * a hash until the table is destroyed. The parts hold only a row and a column and ask the view for
 * names, values, rectangles and state on each query, so they stay current without being told of
 * changes. Once the view is gone, its QPointer turns null and they report invalid. AnnounceCurrent
 * and AnnounceValue push selection, focus and value-change events for a spot.
 */
#include "console/matrix/matrixaccess.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QScrollBar>
#include <cmath>

#include "console/matrix/matrixview.h"
#include "console/units/gainunits.h"
#include "console/units/panmath.h"

namespace matrix {
namespace {

class MatrixAccessible;

// What a header and a cell share: where they sit in the table.
class GridPart : public QAccessibleInterface {
public:
    // owner is a raw pointer; the parts are released in the table's destructor, so they do not
    // outlive it.
    GridPart(MatrixAccessible& t, int r, int c) : owner(&t), row(r), column(c) {}
    bool isValid() const override;
    // The parts are not QObjects; Qt reaches them through their registry id.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    // Headers and cells are leaves.
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;

    MatrixView* View() const;
    MatrixAccessible* owner;
    const int row;     // -1: a column header
    const int column;  // -1: a row header
};

class HeaderAccessible : public GridPart {
public:
    using GridPart::GridPart;
    QString text(QAccessible::Text t) const override;
    QAccessible::Role role() const override {
        return row < 0 ? QAccessible::ColumnHeader : QAccessible::RowHeader;
    }
    // Headers take no focus or selection; they only name their row or column.
    QAccessible::State state() const override {
        QAccessible::State s;
        s.readOnly = true;
        return s;
    }
};

class CellAccessible : public GridPart, public QAccessibleTableCellInterface, public QAccessibleValueInterface {
public:
    using GridPart::GridPart;
    // ValueInterface is offered only where the crosspoint has a gain, so a no-route cell (a pipe
    // outside its own bus column) is not presented as a slider.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableCellInterface) return static_cast<QAccessibleTableCellInterface*>(this);
        if (type == QAccessible::ValueInterface && HasValue()) return static_cast<QAccessibleValueInterface*>(this);
        return nullptr;
    }
    QString text(QAccessible::Text t) const override;
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override;

    // ---- QAccessibleTableCellInterface
    bool isSelected() const override;
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override;
    int columnIndex() const override { return column; }
    int rowIndex() const override { return row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override;

    // ---- QAccessibleValueInterface: the gain in dB; off is -128
    QVariant currentValue() const override;
    void setCurrentValue(const QVariant& value) override;
    // 0 dB is the top, matching SetGain's clamp to unity and setCurrentValue's cap.
    QVariant maximumValue() const override { return 0.0; }
    QVariant minimumValue() const override { return double(gain::kFloorDb); }
    QVariant minimumStepSize() const override { return 1.0; }

private:
    bool HasValue() const;
};

class MatrixAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit MatrixAccessible(MatrixView* v) : QAccessibleWidget(v, QAccessible::Table), view(v) {}
    // Registered interfaces belong to the registry, so they are released by id through
    // deleteAccessibleInterface rather than deleted here.
    ~MatrixAccessible() override {
        for (QAccessible::Id id : std::as_const(parts)) QAccessible::deleteAccessibleInterface(id);
    }

    MatrixView* View() const { return view; }
    const Grid& Cells() const { return view->Cells(); }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return QStringLiteral("Mix matrix");
        if (t == QAccessible::Description)
            return QStringLiteral("Inputs and playback pipes by output busses, with the busses' own row");
        return QAccessibleWidget::text(t);
    }

    // Children: the column headers, then each row's header and cells.
    int childCount() const override { return Columns() + Rows() * (Columns() + 1); }
    // This is the inverse of indexOfChild. With 4 columns and 3 rows there are 4 + 3 × 5 = 19
    // children. Index 9 gives rest 5, row 1 and 5 % 5 − 1 = −1, which is the header of row 1.
    // Index 10 gives cell (1, 0).
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        if (index < Columns()) return Part(-1, index);
        const int rest = index - Columns();
        const int row = rest / (Columns() + 1);
        return Part(row, rest % (Columns() + 1) - 1);
    }
    // The GridPart cast and owner test reject interfaces of other tables. A column header's index
    // is its column; each row's entries start after all column headers, with the row header first.
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* part = dynamic_cast<const GridPart*>(child);
        if (!part || part->owner != this) return -1;
        if (part->row < 0) return part->column;
        return Columns() + part->row * (Columns() + 1) + part->column + 1;
    }
    // Column headers are tested first because their strip covers the top of the cell area. A row
    // header counts only below that strip, since a scrolled row's rectangle can reach up under it.
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint at = view->viewport()->mapFromGlobal(QPoint(x, y));
        const int column = view->ColumnHeaderAt(at);
        if (column >= 0) return Part(-1, column);
        const Spot spot = view->SpotAt(at);
        if (Cells().Contains(spot)) return Part(spot.row, spot.column);
        for (int row = 0; row < Rows(); ++row)
            if (view->RowHeaderRect(row).contains(at) && at.y() >= MatrixView::kColumnHeaderHeight)
                return Part(row, -1);
        return nullptr;
    }
    // Focus is reported only while the view itself holds keyboard focus.
    QAccessibleInterface* focusChild() const override {
        if (!view->hasFocus()) return nullptr;
        return Part(view->Current().row, view->Current().column);
    }

    // ---- QAccessibleTableInterface
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override {
        if (!Cells().Contains({row, column})) return nullptr;
        return Part(row, column);
    }
    // The view's current cell is the one selected cell. Whole rows and columns are never selected,
    // and the select methods below refuse.
    int selectedCellCount() const override { return 1; }
    QList<QAccessibleInterface*> selectedCells() const override {
        return {Part(view->Current().row, view->Current().column)};
    }
    QString columnDescription(int column) const override { return Cells().ColumnName(column); }
    QString rowDescription(int row) const override { return Cells().RowName(view->Mixer(), row); }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override { return Columns(); }
    int rowCount() const override { return Rows(); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

    // The header (row or column -1) or cell there, made once and kept by
    // the accessibility registry until the table goes.
    QAccessibleInterface* Part(int row, int column) const {
        // The key packs the pair into one int, shifted by one so −1 fits: row 2, column 5 gives 3
        // × 1024 + 6 = 3078, and column header 3 gives 0 × 1024 + 4 = 4. Keys stay distinct while
        // a column stays below 1023.
        const int key = (row + 1) * 1024 + (column + 1);
        // The part is looked up by id because the registry owns it; later requests return the same
        // interface, so assistive technology sees stable objects.
        if (const auto it = parts.constFind(key); it != parts.cend())
            return QAccessible::accessibleInterface(*it);
        // Part is called from const queries; the cast lets each part hold a non-const back
        // pointer.
        auto* self = const_cast<MatrixAccessible*>(this);
        QAccessibleInterface* made = row < 0 || column < 0
                                         ? static_cast<QAccessibleInterface*>(new HeaderAccessible(*self, row, column))
                                         : new CellAccessible(*self, row, column);
        parts.insert(key, QAccessible::registerAccessibleInterface(made));
        return made;
    }

private:
    int Rows() const { return Cells().Rows(); }
    int Columns() const { return Cells().Columns(); }

    // With a QPointer, a table that outlives its view sees null rather than a dangling pointer;
    // isValid and the text methods check it.
    QPointer<MatrixView> view;
    // The hash is mutable because parts are created lazily inside const queries.
    mutable QHash<int, QAccessible::Id> parts;
};

// ---------------------------------------------------------------- parts

MatrixView* GridPart::View() const { return owner->View(); }

// owner->isValid covers the widget side; View() turns false once the view is destroyed.
bool GridPart::isValid() const { return owner && owner->isValid() && View(); }

QWindow* GridPart::window() const { return owner->window(); }

QAccessibleInterface* GridPart::parent() const { return owner; }

QRect GridPart::rect() const {
    MatrixView* view = View();
    if (!view) return {};
    // The view returns rectangles in scrolled viewport coordinates; they are moved to screen
    // coordinates, which is what Qt expects.
    const QRect local = row < 0      ? view->ColumnHeaderRect(column)
                        : column < 0 ? view->RowHeaderRect(row)
                                     : view->CellRect({row, column});
    return QRect(view->viewport()->mapToGlobal(local.topLeft()), local.size());
}

QString HeaderAccessible::text(QAccessible::Text t) const {
    // Only the name is given; a header has no value or description.
    if (t != QAccessible::Name || !View()) return {};
    const Grid& grid = owner->Cells();
    return row < 0 ? grid.ColumnName(column) : grid.RowName(View()->Mixer(), row);
}

bool CellAccessible::HasValue() const { return View() && owner->Cells().HasCrosspoint({row, column}); }

QString CellAccessible::text(QAccessible::Text t) const {
    MatrixView* view = View();
    if (!view) return {};
    const Grid& grid = owner->Cells();
    const Spot spot{row, column};
    mixer::MixerModel& mixer = view->Mixer();
    if (t == QAccessible::Name) return grid.CellName(mixer, spot);
    if (t != QAccessible::Value && t != QAccessible::Description) return {};
    const auto gainCell = grid.Gain(spot);
    // A cell without a gain reports "no route" as its value and nothing as its description.
    if (!gainCell) return t == QAccessible::Value ? QStringLiteral("no route") : QString();
    if (t == QAccessible::Description) {
        const auto pan = grid.Pan(spot);
        // Only input rows have a pan, so only they carry a description.
        return pan ? QStringLiteral("pan %1").arg(QString::fromStdString(pan::Caption(mixer.Value(*pan))))
                   : QString();
    }
    const int32_t linear = mixer.Value(*gainCell);
    // A linear gain of 0 or below reads "off", otherwise e.g. "-6 dB"; ", muted" and ", soloed"
    // follow when those switches are on.
    QString value = linear <= 0 ? QStringLiteral("off") : GainText(linear) + QStringLiteral(" dB");
    if (const auto mute = grid.Mute(spot); mute && mixer.Value(*mute) != 0) value += QStringLiteral(", muted");
    if (const auto solo = grid.Solo(spot); solo && mixer.Value(*solo) != 0) value += QStringLiteral(", soloed");
    return value;
}

QAccessible::State CellAccessible::state() const {
    QAccessible::State s;
    MatrixView* view = View();
    if (!view) {
        s.invalid = true;
        return s;
    }
    s.focusable = true;
    s.selectable = true;
    // Selection follows the view's current cell; focus also needs the view to hold keyboard focus.
    const bool current = view->Current() == Spot{row, column};
    s.selected = current;
    s.focused = current && view->hasFocus();
    // No-route cells are read-only, matching their missing value interface.
    s.readOnly = !HasValue();
    const QRect local = view->CellRect({row, column});
    // A cell counts as offscreen once it is scrolled out of the viewport.
    s.offscreen = !view->viewport()->rect().intersects(local);
    // Cells report disabled while the view is not live.
    s.disabled = !view->Live();
    return s;
}

bool CellAccessible::isSelected() const { return View() && View()->Current() == Spot{row, column}; }

// Part(-1, column) is the column header, and Part(row, -1) below is the row header.
QList<QAccessibleInterface*> CellAccessible::columnHeaderCells() const { return {owner->Part(-1, column)}; }

QList<QAccessibleInterface*> CellAccessible::rowHeaderCells() const { return {owner->Part(row, -1)}; }

QAccessibleInterface* CellAccessible::table() const { return owner; }

QVariant CellAccessible::currentValue() const {
    const auto cell = owner->Cells().Gain({row, column});
    if (!cell || !View()) return {};
    // The value is rounded to tenths, as GainText shows it: −6.0206 dB gives −60.206, rounded to
    // −60, reported as −6.0.
    return std::round(DbOf(View()->Mixer().Value(*cell)) * 10.0) / 10.0;
}

// The value goes through the view's SetGain, so a change is one history step and is refused when
// the cell is not editable. Non-numbers and infinities are ignored.
void CellAccessible::setCurrentValue(const QVariant& value) {
    MatrixView* view = View();
    bool ok = false;
    const double db = value.toDouble(&ok);
    if (!view || !ok || !std::isfinite(db)) return;
    // Values above 0 dB are capped. At or below BottomDb, 0 (off) is sent, as ParseGain does.
    const double limited = std::min(db, 0.0);
    view->SetGain({row, column}, limited <= BottomDb() ? 0 : gain::LinearOfDb(limited));
}

// Qt calls the factory for each object that needs an interface and takes null to mean "not handled
// here".
QAccessibleInterface* Factory(const QString&, QObject* object) {
    if (auto* view = dynamic_cast<MatrixView*>(object)) return new MatrixAccessible(view);
    return nullptr;
}

MatrixAccessible* TableOf(MatrixView& view) {
    // queryAccessibleInterface goes through the factory, so this call also creates the table on
    // first use; the cast gives null if the view got some other interface.
    return dynamic_cast<MatrixAccessible*>(QAccessible::queryAccessibleInterface(&view));
}

}  // namespace

void InstallAccessibility() {
    // The flag keeps the factory from being registered twice.
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(Factory);
}

QAccessibleInterface* CellInterface(MatrixView& view, int row, int column) {
    MatrixAccessible* table = TableOf(view);
    if (!table) return nullptr;
    const Grid& grid = view.Cells();
    // Indices past the grid are refused, and so is −1 for both; −1 in just one of them names a
    // header.
    if (row >= grid.Rows() || column >= grid.Columns() || (row < 0 && column < 0)) return nullptr;
    return table->Part(row, column);
}

void AnnounceCurrent(MatrixView& view, Spot spot) {
    // With no listener, nothing is built, so no interfaces are created for no one.
    if (!QAccessible::isActive()) return;
    QAccessibleInterface* cell = CellInterface(view, spot.row, spot.column);
    if (!cell) return;
    QAccessibleEvent selection(cell, QAccessible::Selection);
    QAccessible::updateAccessibility(&selection);
    // A focus event goes out only while the view holds keyboard focus; otherwise the move is
    // announced as a selection alone.
    if (!view.hasFocus()) return;
    QAccessibleEvent focus(cell, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

void AnnounceValue(MatrixView& view, Spot spot) {
    if (!QAccessible::isActive()) return;
    QAccessibleInterface* cell = CellInterface(view, spot.row, spot.column);
    // No value interface means no crosspoint, so there is no value to announce.
    if (!cell || !cell->valueInterface()) return;
    QAccessibleValueChangeEvent event(cell, cell->valueInterface()->currentValue());
    QAccessible::updateAccessibility(&event);
}

}  // namespace matrix
