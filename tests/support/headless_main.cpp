// The main of the Qt test suites: real widgets and real events, headless
// unless a platform is named (so listing the tests works without a display
// too). Closing a window never ends the application: a test opens and
// closes windows one after another, and a nested event loop must not be
// told to quit when the last of them goes.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
