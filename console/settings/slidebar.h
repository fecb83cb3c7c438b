// The buffer-size slider: a horizontal QSlider that keeps the rules the
// settings dialog was designed around. A maximum not above the minimum and
// a minimum not below the maximum are ignored rather than dragging the
// other end along; every change of value is reported through
// valueChanged (a drag reports once, where it is let go); and the scale
// under the bar is labelled at fixed values.
#pragma once

#include <QSlider>
#include <vector>

class CSlideBar : public QSlider {
public:
    explicit CSlideBar(QWidget* owner);

    void SetMax(int value);
    void SetMin(int value);

    // Values marked and labelled under the bar; those outside the range are
    // left out, and a label that would run into its left neighbour is
    // dropped (the last one in range always stays).
    void SetTickLabels(std::vector<int> values);
    const std::vector<int>& TickLabels() const { return tickLabels; }
    // The labels drawn at the current size and range, left to right.
    std::vector<int> ShownTickLabels() const;
    // The x at which the handle's centre stands for `value`.
    int PositionOf(int value) const;

protected:
    void initStyleOption(QStyleOptionSlider* option) const override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Mark {
        int value;
        int x;
        QRect label;
    };
    std::vector<Mark> Marks() const;
    QRect BarRect() const;

    std::vector<int> tickLabels;
};
