// The dialog as the console runs it (made, placed on its page, filled,
// shown modally, its page kept only after Close), the form's geometry per
// model, and every page drawn: saved for looking at, and checked for
// controls that run into each other.
#include <QAbstractButton>
#include <QDir>
#include <QTabBar>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/dialogs.h"
#include "tests/settings/settings_bench.h"

using namespace settingstest;
using coralsim::Model;

namespace {

// Dereferences the find result, so every form must have a tab widget named PageControl.
QTabWidget& Pages(QDialog& dialog) { return *dialog.findChild<QTabWidget*>("PageControl"); }

// Clicks the centre of the tab through the tab bar, as a user would, rather than setting the index
// directly.
void ClickTab(QDialog& dialog, int index) {
    QTabBar* bar = Pages(dialog).tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

// What the console's settings button does with the dialog.
struct Console {
    // settingsPage is the console's remembered page, carried from one OpenSettings to the next.
    // openedOn is the page seen when the dialog came up, and is -1 before any opening.
    SettingsBench bench;
    int settingsPage = 0;
    int openedOn = -1;

    explicit Console(Model model) : bench(model) {}

    void OpenSettings(const std::function<void(QDialog&)>& user) {
        TSettingsDialog& dialog = bench.Make();
        // The page is set before the fill and before the dialog is shown, so it is already current
        // when the answer callback reads it.
        dialog.SetPage(settingsPage);
        dialog.ReadFromHardware();
        // The callback runs while ExecModal holds the dialog up; it records the page it opened on,
        // then plays the user's part.
        platform::ScopedDialogAnswer answer([&](QDialog& d) {
            openedOn = Pages(d).currentIndex();
            user(d);
        });
        // Only an accepted dialog's page is kept; any other result leaves settingsPage as it was.
        if (platform::ExecModal(dialog) == QDialog::Accepted) settingsPage = dialog.Page();
    }
};

void CloseButton(QDialog& d) {
    QTest::mouseClick(d.findChild<QAbstractButton*>("CloseButton"), Qt::LeftButton);
}
void EnterKey(QDialog& d) { QTest::keyClick(&d, Qt::Key_Return); }
void WindowClose(QDialog& d) { d.close(); }
void EscapeKey(QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }

struct CloseCase {
    const char* name;
    Model model;
    int page;                         // the tab the user goes to
    void (*close)(QDialog&);
    bool remembered;
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

// Close and Enter accept and so keep the page; a window close and Escape do not, leaving page 2.
// Page 4 is Digital on CB8 but About on CB12, which has no Digital tab.
const CloseCase kCloseCases[] = {
    {"Close on Clock", Model::CB8, 3, CloseButton, true},
    {"Enter on About", Model::CB12, 4, EnterKey, true},
    {"Close on Digital", Model::CB8, 4, CloseButton, true},
    {"window close on Clock", Model::CB8, 3, WindowClose, false},
    {"Escape on Driver", Model::CB12, 2, EscapeKey, false},
};

class RememberedPage : public ::testing::TestWithParam<CloseCase> {};

TEST_P(RememberedPage, IsKeptOnlyAfterClose) {
    const CloseCase& c = GetParam();
    Console console(c.model);
    console.settingsPage = 2;
    console.OpenSettings([&](QDialog& d) {
        ClickTab(d, c.page);
        c.close(d);
    });
    EXPECT_EQ(console.openedOn, 2);
    // For "Close on Clock", settingsPage goes from 2 to 3; for "Escape on Driver" it stays 2.
    EXPECT_EQ(console.settingsPage, c.remembered ? c.page : 2);

    // A second opening shows the remembered page is the one the dialog actually opens on.
    console.OpenSettings(CloseButton);
    EXPECT_EQ(console.openedOn, c.remembered ? c.page : 2);
}

INSTANTIATE_TEST_SUITE_P(Settings, RememberedPage, ::testing::ValuesIn(kCloseCases),
                         [](const auto& info) { return CaseName(info.param.name); });

// ---------------------------------------------------------------- geometry

struct PlaceCase {
    Model model;
    const char* control;
    int left, top, width, height;
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.control; }

// The level groups fill their columns top to bottom; the CB12 form moves
// the whole Clock page 12 pixels right.
const PlaceCase kPlaces[] = {
    {Model::CB8, "InputNominal1", 40, 8, 89, 37},     {Model::CB8, "InputNominal4", 40, 156, 89, 37},
    {Model::CB8, "InputNominal5", 168, 8, 89, 37},    {Model::CB8, "OutputNominal8", 168, 156, 89, 37},
    {Model::CB12, "InputNominal5", 116, 8, 89, 37},   {Model::CB12, "OutputNominal12", 220, 152, 89, 37},
    {Model::CB8, "Rate48", 17, 56, 48, 18},           {Model::CB8, "Rate44", 73, 56, 48, 18},
    {Model::CB8, "InternalButton", 157, 54, 48, 18},  {Model::CB8, "InternalLed", 145, 60, 6, 6},
    {Model::CB12, "Rate48", 29, 56, 48, 18},          {Model::CB12, "Rate176", 85, 104, 48, 18},
    {Model::CB12, "InternalButton", 169, 54, 48, 18}, {Model::CB12, "ClockLed1", 157, 84, 6, 6},
    {Model::CB8, "CloseButton", 218, 246, 75, 25},    {Model::CB12, "CloseButton", 242, 246, 75, 25},
    {Model::CB8, "SpdifFormat", -1, -1, 211, 77},     {Model::CB8, "LogoImage", -1, -1, 100, 65},
    {Model::CB8, "SampleSlider", 80, -1, 128, 33},    {Model::CB12, "SampleSlider", 96, -1, 128, 33},
};

class Place : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(Place, OfTheControlOnItsForm) {
    const PlaceCase& c = GetParam();
    SettingsBench bench(c.model);
    bench.Make();
    auto* w = bench.Find<QWidget>(c.control);
    ASSERT_TRUE(w) << c.control;
    // -1 in left or top leaves that coordinate unchecked; the size is checked in every case.
    if (c.left >= 0) {
        EXPECT_EQ(w->x(), c.left);
    }
    if (c.top >= 0) {
        EXPECT_EQ(w->y(), c.top);
    }
    EXPECT_EQ(w->size(), QSize(c.width, c.height));
}

INSTANTIATE_TEST_SUITE_P(Settings, Place, ::testing::ValuesIn(kPlaces), [](const auto& info) {
    // A control name can appear in both models, so the model is prefixed to keep names unique, as
    // in CB8_Rate48 and CB12_Rate48.
    return std::string(info.param.model == Model::CB8 ? "CB8_" : "CB12_") + info.param.control;
});

TEST(Form, SizesAndCaptions) {
    for (Model model : {Model::CB8, Model::CB12}) {
        SettingsBench bench(model);
        TSettingsDialog& dialog = bench.Make();
        const bool cb8 = model == Model::CB8;
        // The CB12 form is 26 pixels wider, 329 against 303; both are 283 high.
        EXPECT_EQ(dialog.size(), QSize(cb8 ? 303 : 329, 283));
        EXPECT_EQ(dialog.windowTitle(), cb8 ? QStringLiteral("CoralBeam 8") : QStringLiteral("CoralBeam 12"));
        QTabWidget& pages = Pages(dialog);
        QStringList captions;
        for (int i = 0; i < pages.count(); ++i) captions << pages.tabText(i);
        const QStringList expected =
            cb8 ? QStringList{"Inputs", "Outputs", "Driver", "Clock", "Digital", "About"}
                : QStringList{"Inputs", "Outputs", "Driver", "Clock", "About"};
        EXPECT_EQ(captions, expected);
    }
}

// ---------------------------------------------------------------- every page drawn

// Saved under /tmp/coralbeam-settings for looking at. Controls shown on a
// page must lie inside it and clear of each other (a lamp beside its
// button, a label over the slider).
class Pictures : public ::testing::TestWithParam<Model> {};

TEST_P(Pictures, EveryPageIsDrawnWithNothingOverlapping) {
    const Model model = GetParam();
    const char* tag = model == Model::CB8 ? "cb8" : "cb12";
    SettingsBench bench(model);
    // Bits 0 and 2 of the mask.
    bench.Sim().SetClockPresent(0b101);  // internal and word clock
    // Source 2 at 44100, with one input and one output at -10, so the pages draw away from their
    // defaults.
    ASSERT_TRUE(bench.Device().SetClock(2, 44100));
    ASSERT_TRUE(bench.Device().SetInputNominal(1, wire::kNominalMinus10));
    ASSERT_TRUE(bench.Device().SetOutputNominal(2, wire::kNominalMinus10));
    TSettingsDialog& dialog = bench.Open();
    // Retitled after Open, for the saved pictures only.
    dialog.setWindowTitle(QStringLiteral("%1 settings").arg(bench.Device().ModelName()));
    bench.Tick();
    QDir().mkpath(QStringLiteral("/tmp/coralbeam-settings"));
    QTabWidget& pages = Pages(dialog);
    for (int i = 0; i < pages.count(); ++i) {
        pages.setCurrentIndex(i);
        QWidget* page = pages.widget(i);
        const QImage shot = dialog.grab().toImage();
        EXPECT_EQ(shot.size(), dialog.size());
        // File names join the tag, the page index and the lowered caption, for example
        // cb8-3-clock.png.
        shot.save(QStringLiteral("/tmp/coralbeam-settings/%1-%2-%3.png")
                      .arg(tag).arg(i).arg(pages.tabText(i).toLower()));
        std::vector<QWidget*> shown;
        // Only visible direct children are compared, so controls inside a group count only through
        // the group's own rectangle.
        for (QWidget* child : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisible()) shown.push_back(child);
        for (size_t a = 0; a < shown.size(); ++a) {
            EXPECT_TRUE(page->rect().contains(shown[a]->geometry()))
                << tag << " " << shown[a]->objectName().toStdString() << " leaves its page";
            for (size_t b = a + 1; b < shown.size(); ++b)
                EXPECT_FALSE(shown[a]->geometry().intersects(shown[b]->geometry()))
                    << tag << " " << shown[a]->objectName().toStdString() << " runs into "
                    << shown[b]->objectName().toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, Pictures, ::testing::Values(Model::CB8, Model::CB12),
                         [](const auto& info) {
                             return std::string(info.param == Model::CB8 ? "CB8" : "CB12");
                         });

}  // namespace
