/*
 * Opens a top-level window whose tab widget holds the browser page first and the OSC page second,
 * each talking to its own host interface; AddPage appends further tabs after them.
 */
#include "console/settings/remotewindow.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "console/settings/remotepage.h"
#include "console/settings/weblinkspage.h"

namespace settings {

TRemoteWindow::TRemoteWindow(QWidget* owner, IRemoteHost& osc, IWebHost& web) : QWidget(owner, Qt::Window) {
    setObjectName(QStringLiteral("RemoteWindow"));
    setWindowTitle(QStringLiteral("Remote control"));
    auto* layout = new QVBoxLayout(this);
    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("RemotePages"));
    layout->addWidget(tabs);
    // Created without a parent; addTab reparents the pages into the tab widget, which then owns
    // them.
    oscPage = new TRemotePage(nullptr, osc);
    webPage = new TWebLinksPage(nullptr, web);
    tabs->addTab(webPage, QStringLiteral("Browser"));
    tabs->addTab(oscPage, QStringLiteral("OSC"));
    resize(720, 560);
}

void TRemoteWindow::AddPage(QWidget* page, const QString& title) { tabs->addTab(page, title); }

}  // namespace settings
