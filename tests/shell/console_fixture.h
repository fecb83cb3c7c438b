// The console window over an in-process simulated CB8 or CB12, with its
// documents folder and its settings file in a private temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <QSettings>
#include <memory>

#include "console/shell/consoleform.h"
#include "platform/desktop.h"
#include "platform/messagebox.h"
#include "tests/support/sim_interface.h"
#include "tests/support/temp_dir.h"

namespace coralsim {
inline void PrintTo(Model model, std::ostream* os) { *os << (model == Model::CB8 ? "CB8" : "CB12"); }
}  // namespace coralsim

namespace shelltest {

// Settings and documents of one test, away from the user's.
class PrivateHome {
public:
    PrivateHome()
        : home("coralbeam-console"),
          documents(QString::fromStdString((home.Path() / "Documents").string())),
          desktop(QRect(0, 0, 1920, 1080)) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString((home.Path() / "config").string()));
    }
    std::filesystem::path SettingsFile() const { return home.Path() / "config" / "Velk" / "Mixquill.conf"; }
    QSettings Settings() const {
        return QSettings(QString::fromStdString(SettingsFile().string()), QSettings::NativeFormat);
    }
    const std::filesystem::path& Path() const { return home.Path(); }

private:
    testsupport::TempDir home;
    platform::ScopedDocumentsFolder documents;
    platform::ScopedDesktopBounds desktop;
};

class ConsoleTest : public testing::Test {
protected:
    // Builds the window on a fresh interface of `model`; every box is
    // answered OK and kept in `boxes`.
    TConsoleForm& Open(coralsim::Model model) {
        sim = std::make_unique<testsupport::SimInterface>(model);
        return Reopen();
    }
    // A new window on the same interface, as the next run of the console.
    TConsoleForm& Reopen() {
        form.reset();
        form = std::make_unique<TConsoleForm>();
        setUpOk = form->Setup(sim->Device(), &sim->List());
        EXPECT_TRUE(setUpOk);
        return *form;
    }

    PrivateHome home;
    platform::ScopedMessageBoxAnswer boxes{[](const platform::MessageBoxRequest&) { return QMessageBox::Ok; }};
    std::unique_ptr<testsupport::SimInterface> sim;
    std::unique_ptr<TConsoleForm> form;
    bool setUpOk = false;
};

}  // namespace shelltest
