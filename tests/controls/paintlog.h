// Records the areas a widget was asked to paint.
#pragma once

#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>
#include <vector>

class PaintLog : public QObject {
public:
    // The log has no parent.
    explicit PaintLog(QObject* watched) { watched->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            regions.push_back(static_cast<QPaintEvent*>(event)->region());
        // Returning false passes every paint event on, so logging never changes what is drawn;
        // regions keep the order they arrived in.
        return false;
    }
    std::vector<QRegion> regions;
};
