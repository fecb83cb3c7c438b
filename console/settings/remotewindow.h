// Remote control, a window of its own: a tab per way of reaching the
// mixer from elsewhere (the OSC page with its subscribers, the browser
// links with their QR codes); more pages are added with AddPage.
#pragma once

#include <QString>
#include <QWidget>

class QTabWidget;

namespace settings {

class IRemoteHost;
class IWebHost;
class TRemotePage;
class TWebLinksPage;

class TRemoteWindow : public QWidget {
public:
    TRemoteWindow(QWidget* owner, IRemoteHost& osc, IWebHost& web);
    // One more page, after the others.
    void AddPage(QWidget* page, const QString& title);
    QTabWidget* Tabs() const { return tabs; }
    TRemotePage* OscPage() const { return oscPage; }
    TWebLinksPage* WebPage() const { return webPage; }

private:
    QTabWidget* tabs = nullptr;
    TRemotePage* oscPage = nullptr;
    TWebLinksPage* webPage = nullptr;
};

}  // namespace settings
