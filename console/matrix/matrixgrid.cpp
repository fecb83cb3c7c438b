/*
 * Maps mixer cells to matrix positions and back, and names the rows, columns and crosspoints. It
 * also converts between linear gain, dB, typed text and the faders' scale. CellOf decides, per row
 * kind, which parameter and channel a spot addresses; Where inverts it; AllCells walks every spot
 * through the four kind accessors. The grid keeps only the model and its input and bus counts, so
 * it holds no mixer state, and names take a MixerModel from the caller.
 */
#include "console/matrix/matrixgrid.h"

#include <algorithm>
#include <cmath>

#include "console/mixer/gangrule.h"
#include "console/model/modeltable.h"
#include "console/units/gainunits.h"

namespace matrix {

using mixer::Cell;
using mixer::Param;

// The pipe section has as many rows as there are busses, since pipe n feeds bus n.
Grid::Grid(const ModelInfo& info)
    : model(info),
      inputs(mixer::ChannelCount(info, mixer::NameKind::Input)),
      busses(mixer::ChannelCount(info, mixer::NameKind::Bus)) {}

// With 8 inputs and 4 busses, rows 0–7 are inputs, 8–11 pipes and 12 the bus row. Any row past the
// pipes reads as the bus row; callers keep rows in range through Contains.
RowKind Grid::KindOf(int row) const {
    if (row < inputs) return RowKind::Input;
    if (row < inputs + busses) return RowKind::Pipe;
    return RowKind::Bus;
}

int Grid::IndexOf(int row) const {
    switch (KindOf(row)) {
        case RowKind::Input: return row;
        case RowKind::Pipe: return row - inputs;
        case RowKind::Bus: break;
    }
    return -1;
}

namespace {

// Parameters for kinds a row lacks are passed as nullopt. An input cell's channel is its row and
// its bus the column; pipe and bus cells carry the column as channel and 0 as bus.
std::optional<Cell> CellOf(const Grid& grid, Spot spot, Param monitor, std::optional<Param> strip,
                           std::optional<Param> bus) {
    if (!grid.Contains(spot)) return std::nullopt;
    const auto column = uint16_t(spot.column);
    switch (grid.KindOf(spot.row)) {
        case RowKind::Input: return Cell{monitor, uint16_t(spot.row), column};
        case RowKind::Pipe:
            // A pipe answers only on the diagonal: with 8 inputs, row 10 is pipe 2 and has a cell
            // only in column 2.
            if (!strip || grid.IndexOf(spot.row) != spot.column) return std::nullopt;
            return Cell{*strip, column, 0};
        case RowKind::Bus:
            if (!bus) return std::nullopt;
            return Cell{*bus, column, 0};
    }
    return std::nullopt;
}

}  // namespace

std::optional<Cell> Grid::Gain(Spot spot) const {
    return CellOf(*this, spot, Param::MonitorGain, Param::PipeGain, Param::BusGain);
}
std::optional<Cell> Grid::Mute(Spot spot) const {
    return CellOf(*this, spot, Param::MonitorMute, Param::PipeMute, Param::BusMute);
}
std::optional<Cell> Grid::Solo(Spot spot) const {
    return CellOf(*this, spot, Param::MonitorSolo, std::nullopt, std::nullopt);
}
std::optional<Cell> Grid::Pan(Spot spot) const {
    return CellOf(*this, spot, Param::MonitorPan, std::nullopt, std::nullopt);
}

// Inverts CellOf: monitor cells map by channel and bus, pipe cells onto the diagonal, everything
// else onto the bus row. With 8 inputs, PipeGain on channel 2 lands at (10, 2). A monitor channel
// past the inputs, or any channel past the busses, gives none.
std::optional<Spot> Grid::Where(const Cell& cell) const {
    Spot spot;
    if (mixer::IsMonitor(cell.param)) {
        spot = {cell.channel, cell.bus};
        if (spot.row >= inputs) return std::nullopt;
    } else if (cell.param == Param::PipeGain || cell.param == Param::PipeMute) {
        spot = {inputs + cell.channel, cell.channel};
    } else {
        spot = {inputs + busses, cell.channel};
    }
    if (!Contains(spot)) return std::nullopt;
    return spot;
}

std::vector<Cell> Grid::AllCells() const {
    std::vector<Cell> cells;
    // Cells come row by row, and within a crosspoint as gain, mute, solo, pan; kinds the row lacks
    // are skipped.
    for (int row = 0; row < Rows(); ++row)
        for (int column = 0; column < Columns(); ++column)
            for (const auto& cell : {Gain({row, column}), Mute({row, column}), Solo({row, column}),
                                     Pan({row, column})})
                if (cell) cells.push_back(*cell);
    return cells;
}

QString Grid::RowName(const mixer::MixerModel& mixer, int row) const {
    const int index = IndexOf(row);
    switch (KindOf(row)) {
        case RowKind::Input: {
            // A blank or all-space name falls back to the 1-based number: index 2 gives "IN 3".
            const QString name = QString::fromStdString(mixer.Name(mixer::NameKind::Input, index)).trimmed();
            return name.isEmpty() ? QStringLiteral("IN %1").arg(index + 1) : name;
        }
        case RowKind::Pipe: {
            const QString name = QString::fromStdString(mixer.Name(mixer::NameKind::Pipe, index)).trimmed();
            return name.isEmpty() ? QStringLiteral("PLAY %1").arg(index + 1) : name;
        }
        case RowKind::Bus: break;
    }
    return QStringLiteral("Bus");
}

QString Grid::ColumnName(int column) const { return QString::fromStdString(BusTitle(model, column)); }

QString Grid::PairName(int pair) const { return QString::fromStdString(PairTitle(model, pair)); }

QString Grid::CellName(const mixer::MixerModel& mixer, Spot spot) const {
    if (!Contains(spot)) return {};
    // The bus row's cell is named after its column alone.
    if (KindOf(spot.row) == RowKind::Bus) return ColumnName(spot.column) + QStringLiteral(" bus");
    return QStringLiteral("%1 to %2").arg(RowName(mixer, spot.row), ColumnName(spot.column));
}

// ---------------------------------------------------------------- gains

double BottomDb() { return gain::ExactDbOfValue(gain::kMinValue); }

// Off is pinned to the floor because a linear gain of 0 has no finite dB.
double DbOf(int32_t linear) {
    if (linear <= 0) return gain::kFloorDb;
    return gain::ExactDbOfLinear(linear);
}

QString GainText(int32_t linear) {
    if (linear <= 0) return QStringLiteral("off");
    // The dB is rounded to tenths first: −6.02 gives −60 and prints "-6", while −6.54 gives −65
    // and prints "-6.5". Anything that rounds to zero, such as −0.04 (giving −0.0), prints "0".
    const double tenths = std::round(DbOf(linear) * 10.0);
    if (tenths == 0.0) return QStringLiteral("0");
    if (std::fmod(tenths, 10.0) == 0.0) return QString::number(int(tenths / 10.0));
    return QString::number(tenths / 10.0, 'f', 1);
}

std::optional<int32_t> ParseGain(const QString& typed) {
    QString text = typed.trimmed().toLower();
    // These words are checked before "db" is stripped, so "off dB" is not accepted.
    if (text == QLatin1String("off") || text == QLatin1String("-inf")) return 0;
    if (text.endsWith(QLatin1String("db"))) text = text.chopped(2).trimmed();
    // A typographic minus counts as one.
    text.replace(QChar(0x2212), QLatin1Char('-'));
    bool ok = false;
    const double db = text.toDouble(&ok);
    // A gain above 0 dB is refused rather than clamped.
    if (!ok || !std::isfinite(db) || db > 0.0) return std::nullopt;
    if (db <= BottomDb()) return 0;
    return gain::LinearOfDb(db);
}

double ValueOf(int32_t linear) {
    if (linear <= 0) return gain::kMinValue;
    // The result is capped so a linear value above the scale's top still lands within the fader
    // range.
    return std::min<double>(gain::ExactValueOfDb(gain::ExactDbOfLinear(linear)), gain::kMaxValue);
}

int32_t LinearOfValue(double value) {
    // Values at or under the bottom map to off; values above the top are clamped first.
    if (value <= gain::kMinValue) return 0;
    return gain::LinearOfDb(gain::ExactDbOfValue(std::min<double>(value, gain::kMaxValue)));
}

}  // namespace matrix
