// controls-gallery: every control of the console, in its states, on the
// desk of either model, for design review.
//
//   controls-gallery [--model cb8|cb12] [--screenshot FILE]
//
// Without --model both desks are shown, one above the other. With
// --screenshot the gallery is written to FILE as PNG and the program ends.
#include <QApplication>
#include <QCommandLineParser>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cstdio>
#include <cstring>

#include <QLabel>

#include "console/controls/aliasdialog.h"
#include "console/controls/gaindialog.h"
#include "device/wire.h"
#include "tools/controls-gallery/gallerydesk.h"

namespace {
// The two small dialogs, laid into the gallery as they look when open,
// each under its window caption.
QWidget* DialogRow() {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(8, 0, 8, 8);
    auto add = [&](QDialog* dialog) {
        auto* column = new QVBoxLayout;
        auto* caption = new QLabel(dialog->windowTitle());
        caption->setStyleSheet(QStringLiteral("color: #d0d0d0;"));
        dialog->setWindowFlags(Qt::Widget);
        dialog->setStyleSheet(QStringLiteral("background: palette(window);"));
        column->addWidget(caption);
        column->addWidget(dialog);
        line->addLayout(column);
    };
    auto* gainDialog = new TGainDialog(nullptr);
    gainDialog->SetGain(-12);
    add(gainDialog);
    auto* aliasDialog = new TAliasDialog(nullptr);
    aliasDialog->SetLabelText("Room Mic L");
    add(aliasDialog);
    line->addStretch();
    return row;
}

// A screenshot needs no display: without a chosen platform it is drawn
// off-screen.
void HeadlessForScreenshots(int argc, char** argv) {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--screenshot", 12) == 0) qputenv("QT_QPA_PLATFORM", "offscreen");
}
}  // namespace

int main(int argc, char** argv) {
    HeadlessForScreenshots(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("controls-gallery"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The console's controls on both desks."));
    parser.addHelpOption();
    const QCommandLineOption modelOption(QStringLiteral("model"),
                                         QStringLiteral("Show one desk: cb8 or cb12."),
                                         QStringLiteral("model"));
    const QCommandLineOption shotOption(QStringLiteral("screenshot"),
                                        QStringLiteral("Write the gallery to FILE (PNG) and exit."),
                                        QStringLiteral("FILE"));
    parser.addOption(modelOption);
    parser.addOption(shotOption);
    parser.process(app);

    std::vector<uint32_t> models{wire::kModelCodeCB8, wire::kModelCodeCB12};
    if (parser.isSet(modelOption)) {
        const QString m = parser.value(modelOption).toLower();
        if (m == QLatin1String("cb8"))
            models = {wire::kModelCodeCB8};
        else if (m == QLatin1String("cb12"))
            models = {wire::kModelCodeCB12};
        else {
            std::fprintf(stderr, "controls-gallery: unknown model \"%s\" (cb8 or cb12)\n",
                         qPrintable(parser.value(modelOption)));
            return 2;
        }
    }

    QWidget window;
    window.setWindowTitle(QStringLiteral("CoralBeam controls gallery"));
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    for (uint32_t code : models) column->addWidget(new GalleryDesk(code), 0, Qt::AlignLeft);
    column->addWidget(DialogRow());
    window.setStyleSheet(QStringLiteral("background: #202020;"));

    if (parser.isSet(shotOption)) {
        window.show();
        QApplication::processEvents();
        const QString file = parser.value(shotOption);
        if (!window.grab().save(file, "PNG")) {
            std::fprintf(stderr, "controls-gallery: cannot write %s\n", qPrintable(file));
            return 1;
        }
        return 0;
    }
    window.show();
    return app.exec();
}
