// The matrix's grid: which of the mixer's cells sits where, and what each
// row, column and crosspoint is called. Rows are the inputs, then the
// playback pipes, then the busses' own row; columns are the output busses,
// two to a pair. An input reaches every bus through its monitor cells
// (gain, mute, solo, pan); a pipe reaches only the bus of its own number
// (its gain and mute); the bus row holds each bus's gain and mute.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "console/mixer/mixermodel.h"
#include "console/model/modelinfo.h"

namespace matrix {

enum class RowKind { Input, Pipe, Bus };

struct Spot {
    int row = -1;
    int column = -1;
    bool operator==(const Spot&) const = default;
};

class Grid {
public:
    explicit Grid(const ModelInfo& model);

    int Rows() const { return inputs + busses + 1; }
    int Columns() const { return busses; }
    int Inputs() const { return inputs; }
    RowKind KindOf(int row) const;
    // The input, pipe or (for the bus row) -1.
    int IndexOf(int row) const;
    bool Contains(Spot spot) const {
        return spot.row >= 0 && spot.row < Rows() && spot.column >= 0 && spot.column < Columns();
    }

    // The cells of a crosspoint; none where the row does not reach the
    // column (a pipe on another bus), and none of a kind the row lacks
    // (pipes and busses have no solo or pan).
    std::optional<mixer::Cell> Gain(Spot spot) const;
    std::optional<mixer::Cell> Mute(Spot spot) const;
    std::optional<mixer::Cell> Solo(Spot spot) const;
    std::optional<mixer::Cell> Pan(Spot spot) const;
    bool HasCrosspoint(Spot spot) const { return Gain(spot).has_value(); }
    // Where a cell of any of those kinds shows; none for a cell off the grid.
    std::optional<Spot> Where(const mixer::Cell& cell) const;
    // Every cell the matrix shows, row by row: what the read-back walks.
    std::vector<mixer::Cell> AllCells() const;

    // ---- names, as the desk gives them
    // "IN A3" (the channel's name; "IN 3" when it has none), "PLAY A5", "Bus".
    QString RowName(const mixer::MixerModel& mixer, int row) const;
    // "Analog Out 5".
    QString ColumnName(int column) const;
    // "Analog Out 5-6": the pair of a column.
    QString PairName(int pair) const;
    // "IN A3 to Analog Out 5", "PLAY A5 to Analog Out 5", "Analog Out 5 bus".
    QString CellName(const mixer::MixerModel& mixer, Spot spot) const;

private:
    ModelInfo model;
    int inputs = 0;
    int busses = 0;
};

// The gain as the matrix shows it: "0" for unity, "-6", "-6.5", "off".
QString GainText(int32_t linear);
// A typed gain in dB ("-6", "-6.5 dB", "0", "off", "-inf"): the linear gain
// to send. Gains above 0 dB, or that are no number, are refused; at or below
// the faders' bottom (-66.4 dB) the gain is off (0).
std::optional<int32_t> ParseGain(const QString& text);
// The faders' bottom in dB (-66.4): at or below it a gain is off.
double BottomDb();
// The gain in dB, with fractions; off is the floor (-128).
double DbOf(int32_t linear);
// The faders' scale (100 .. 1000) and back; off is the bottom.
double ValueOf(int32_t linear);
int32_t LinearOfValue(double value);

}  // namespace matrix
