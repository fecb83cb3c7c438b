// The session tests: the record, capture, apply and flash need no window;
// the file tests need a QApplication; both run headless.
#include <gtest/gtest.h>

#ifdef CORALBEAM_SESSION_GUI_TESTS
#include <QApplication>
#endif

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
#ifdef CORALBEAM_SESSION_GUI_TESTS
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
#endif
    return RUN_ALL_TESTS();
}
