// The remote-control window's Browser page: the browser remote on or off,
// its TCP port and listen address, and each link (control, view, a mix
// link per bus pair) with its address, a QR code a phone's camera reads,
// and a button that makes a new token for it, which ends the link's old
// connections. The page reaches the server through IWebHost (the window's).
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;

namespace settings {

struct WebLinkState {
    QString role;  // "Control", "View", "Mix: Analog Out 3-4"
    QString url;   // empty while the server is off
};

struct WebState {
    bool on = false;
    uint16_t port = 0;
    QString address;
    int clients = 0;
    std::vector<WebLinkState> links;
};

class IWebHost {
public:
    virtual WebState WebNow() = 0;
    // Off, or on at `address`:`port`; false with `error` when it cannot
    // listen there (then it is off).
    virtual bool ApplyWeb(bool on, const QString& address, uint16_t port, QString& error) = 0;
    // A new token for link `index`; its old connections end.
    virtual void RenewLink(size_t index) = 0;

protected:
    ~IWebHost() = default;
};

// `text` as a QR code (medium error correction), `scale` pixels a module,
// with the quiet zone around it; a null image when it cannot be encoded.
QImage QrImage(const QString& text, int scale);

class TWebLinksPage : public QWidget {
public:
    TWebLinksPage(QWidget* parent, IWebHost& host);

    void ShowState();
    void Apply();

    QCheckBox* onBox = nullptr;
    QSpinBox* portBox = nullptr;
    QLineEdit* addressEdit = nullptr;
    QPushButton* applyButton = nullptr;
    QLabel* statusLabel = nullptr;
    // One row per link: its role, its QR code, its address, its button.
    struct Row {
        QLabel* role = nullptr;
        QLabel* code = nullptr;
        QLineEdit* url = nullptr;
        QPushButton* renew = nullptr;
    };
    std::vector<Row> rows;

private:
    void BuildRows(size_t count);
    IWebHost& host;
    QGridLayout* grid = nullptr;
    QTimer* refresh = nullptr;
};

}  // namespace settings
