// The main of the browser remote's suite: a QCoreApplication, no widgets,
// and a settings folder of its own (the links' tokens go to Mixquill.conf).
#include <QCoreApplication>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

int main(int argc, char** argv) {
    testsupport::TempDir home("coralbeam-web");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((home.Path() / "config").string()));
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
