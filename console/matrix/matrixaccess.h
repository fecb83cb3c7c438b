// The matrix for assistive technology: a table (AT-SPI's Table) whose rows
// are the inputs, the pipes and the bus row and whose columns are the
// busses, each with its header; every cell is named "IN A3 to Analog Out 5"
// and carries its gain in dB as a value that can be read and set (setting
// it is one step of the history, as a typed value is). The focused cell
// follows the selection, and a change of a cell's value is announced.
#pragma once

class QAccessibleInterface;

namespace matrix {

class MatrixView;

// Installs the interface factory for the matrix views. Once per process is
// enough; calling it again does nothing.
void InstallAccessibility();

// The interface of `view`'s cell (row, column), or of a header: row -1 for
// a column header, column -1 for a row header. Null off the grid.
QAccessibleInterface* CellInterface(MatrixView& view, int row, int column);

}  // namespace matrix

namespace matrix {
struct Spot;
// Tell assistive technology (when it listens) that the current cell moved,
// and that a cell's value changed.
void AnnounceCurrent(MatrixView& view, Spot spot);
void AnnounceValue(MatrixView& view, Spot spot);
}  // namespace matrix
