/*
 * Draws the bus-pair tab bar as one whole-bar frame cut from a model-specific strip. It turns a
 * left click or a Left/Right key into a tab selection and a bus switch on the host. Mouse presses
 * pass through TabBarMouseDown, which finds the tab with tabs::HitTab. Both paths call
 * SetSelectedTab, which repaints and tells accessibility, then host.SelectBus with the pair's
 * first bus, 2 * tab. paintEvent cuts a new frame only when the selection differs from the one
 * last drawn.
 */
#include "console/controls/bmptabbar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "console/controls/accessible.h"
#include "console/controls/artwork.h"
#include "console/controls/consolehost.h"
#include "console/controls/tabhit.h"
#include "device/wire.h"
#include "platform/bitmaps.h"

namespace {
// Only the 8- and 12-channel model codes have a tab strip; any other code gives null, so the
// constructor loads nothing and sourceBitmap stays null.
const char* TabsFor(uint32_t modelCode) {
    if (modelCode == wire::kModelCodeCB8) return "cb8tabs";
    if (modelCode == wire::kModelCodeCB12) return "cb12tabs";
    return nullptr;
}
}  // namespace

CBmpTabBar::CBmpTabBar(QWidget* owner, IConsoleHost& h) : QWidget(owner), host(h) {
    setGeometry(0, 0, 876, tabs::kBarHeight);
    if (const char* name = TabsFor(host.ModelCode()))
        sourceBitmap = platform::LoadBitmap(QString::fromLatin1(name));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::TabFocus);
}

void CBmpTabBar::SetSelectedTab(int32_t tab) {
    if (tab == selectedTab) return;
    selectedTab = static_cast<uint8_t>(tab);
    repaint();
    a11y::SelectionChanged(this, selectedTab);
}

void CBmpTabBar::TabBarMouseDown(Qt::MouseButton button, int x, int y) {
    if (button != Qt::LeftButton) return;
    const int32_t tab = tabs::HitTab(tabCount, x, y);
    // A press on a tab boundary or below the tab rows gives -1 and changes nothing.
    if (tab < 0) return;
    SetSelectedTab(tab);
    // Also for the tab already selected: the strips read the hardware again.
    host.SelectBus(static_cast<uint16_t>(2 * tab));
}

void CBmpTabBar::paintEvent(QPaintEvent*) {
    // shownFrame starts at -1, so the first paint always cuts a frame; after that a frame is cut
    // only when the selection has moved.
    if (shownFrame != selectedTab || frameBitmap.isNull()) {
        frameBitmap = artwork::Frame(sourceBitmap, selectedTab, tabs::kBarHeight);
        shownFrame = selectedTab;
    }
    QPainter painter(this);
    // A 2x bitmap on a screen of 1.25 or 1.5 is drawn down smoothly.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // With WA_OpaquePaintEvent set, Qt does not clear the widget, so black is filled first to
    // cover any part the frame image does not reach.
    painter.fillRect(rect(), Qt::black);
    painter.drawImage(0, 0, frameBitmap);
    a11y::PaintFocusMark(painter, *this);
}

void CBmpTabBar::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    TabBarMouseDown(event->button(), p.x(), p.y());
}

// Left and Right on the focused bar show the neighbouring pair, as a click
// on its tab would.
void CBmpTabBar::keyPressEvent(QKeyEvent* event) {
    // Any other key gives step 0 and is ignored, so it passes on to the parent; Left on the first
    // tab or Right on the last is ignored the same way. Example: Right on tab 1 selects tab 2 and
    // bus 4.
    const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
    const int tab = selectedTab + step;
    if (step == 0 || tab < 0 || tab >= tabCount) {
        event->ignore();
        return;
    }
    event->accept();
    SetSelectedTab(tab);
    host.SelectBus(static_cast<uint16_t>(2 * tab));
}
