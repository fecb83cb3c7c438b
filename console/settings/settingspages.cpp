// The settings form: its pages and controls, placed by the model's layout.
// Filling and the handlers live in settingsdialog.cpp.
#include <QButtonGroup>
#include <QLabel>
#include <QProxyStyle>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include "console/controls/artwork.h"
#include "console/mixer/mixermodel.h"
#include "console/settings/clocklamp.h"
#include "console/settings/radiogroup.h"
#include "console/settings/settingsdialog.h"
#include "console/settings/slidebar.h"
#include "platform/bitmaps.h"

using namespace settings;

namespace {

// Sets the dialog's own font in the constructor and the bold labels' font in AddLabel, so every
// label without its own font is sized from this height.
constexpr int kFontHeight = 15;        // the form's text
constexpr int kSpeedFontHeight = 12;   // the rate and clock buttons
// Every label made by AddLabel gets this height, whatever its text or font; only the width is
// measured or given.
constexpr int kLabelHeight = 17;

// The buffer sizes marked under the slider.
const std::vector<int> kSliderTicks = {32, 256, 512, 768, 1024, 1280, 1536, 1792, 2048};
// The slider's range at construction, also printed by the min and max labels under its ends; the
// slider starts at the maximum until the dialog is filled.
constexpr int kSliderDesignMin = 32;
constexpr int kSliderDesignMax = 2048;
// The drag lambda rounds the figure down to a multiple of this: a handle at 1000 shows 1000 / 32 *
// 32 = 992.
constexpr int kSliderStep = 32;        // the driver's buffer granularity
constexpr int kSliderPageStep = 128;

// Tops on the Driver page are shared by both forms; only the lefts come from the layout.
struct DriverPageTops {
    static constexpr int label1 = 36;
    static constexpr int rangeLabels = 64;
    static constexpr int slider = 84;
    static constexpr int samples = 132;
};

// Rate buttons: left column 48, 96, 192 kHz; right column 44.1, 88.2, 176.4.
struct RateButton {
    const char* name;
    const char* caption;
    int32_t rate;
    int column;
    int row;
};
// Each button sits at kRateLeft[column] + shift, kRateTop + row * pitch. For example Rate176 on
// the 12-channel form is at 73 + 12 = 85, 56 + 2 * 24 = 104. The rate in Hz becomes the button's
// id in the group.
constexpr RateButton kRateButtons[] = {
    {"Rate48", "48kHz", 48000, 0, 0},   {"Rate96", "96kHz", 96000, 0, 1},
    {"Rate192", "192kHz", 192000, 0, 2}, {"Rate44", "44kHz", 44100, 1, 0},
    {"Rate88", "88kHz", 88200, 1, 1},   {"Rate176", "176kHz", 176400, 1, 2},
};

// The About page: four caption/value rows, the maker's logo under them and
// the copyright line at the foot.
constexpr int kAboutFirstRow = 14;
constexpr int kAboutRowPitch = 20;
constexpr int kAboutCaptionWidth = 120;
constexpr int kAboutValueWidth = 100;
constexpr int kLogoTop = 100;
constexpr int kCopyrightTop = 172;
const char* const kCopyright = "Copyright \u00A9 Velk. All rights reserved.";

// The console font at the given height with only the weight changed.
QFont BoldFont(int height) {
    QFont font = artwork::ConsoleFont(height);
    font.setBold(true);
    return font;
}

// Six captions share the 8-channel form's width: tabs only as wide as
// their captions need, so every page is in reach without scroll buttons.
class CompactTabs : public QProxyStyle {
public:
    // Only the horizontal space around a tab caption is changed; every other metric comes from the
    // base style.
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        if (metric == PM_TabBarTabHSpace) return kTabSpace;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

private:
    static constexpr int kTabSpace = 10;
};

// A speed button that is down must read as chosen at a glance: the chosen
// rate and source are lit in the selection colour.
const char* const kSpeedButtonLook =
    "QToolButton { border: 1px solid palette(mid); border-radius: 3px; padding: 0px;"
    " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 palette(light),"
    " stop:1 palette(button)); }"
    "QToolButton:hover { border-color: palette(highlight); }"
    "QToolButton:checked { background: palette(highlight); color: palette(highlighted-text);"
    " border-color: palette(dark); }"
    "QToolButton:disabled { color: palette(mid); background: palette(window); }";

// A checkable, fixed-size 48 x 18 button that never takes keyboard focus, so clicking it leaves
// focus where it was. Which button stays down is left to the QButtonGroup it is added to.
QToolButton* SpeedButton(QWidget* page, const char* name, const QString& caption, int left,
                         int top) {
    auto* button = new QToolButton(page);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    button->setCheckable(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFont(artwork::ConsoleFont(kSpeedFontHeight));
    button->setStyleSheet(QString::fromLatin1(kSpeedButtonLook));
    button->setGeometry(left, top, kSpeedButtonWidth, kSpeedButtonHeight);
    return button;
}

}  // namespace

// CustomizeWindowHint makes Qt show only the hints listed: a title, a system menu and a close
// button, with no minimise or maximise.
TSettingsDialog::TSettingsDialog(QWidget* owner, mixer::MixerModel& mixer,
                                 const SettingsLayout& layout)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      mixer(mixer),
      layout(layout) {
    setWindowTitle(QString::fromLatin1(layout.designCaption));
    setFont(artwork::ConsoleFont(kFontHeight));
    // The window cannot be resized; the 8-channel form is 303 x 283.
    setFixedSize(layout.clientWidth, kClientHeight);

    pageControl = new QTabWidget(this);
    pageControl->setObjectName(QStringLiteral("PageControl"));
    // The pages take the top 233 pixels; the buttons row below starts at kCloseTop = 246.
    pageControl->setGeometry(0, 0, layout.clientWidth, kPagesHeight);
    pageControl->tabBar()->setAttribute(Qt::WA_Hover, true);  // hot tracking
    // setStyle does not take ownership of the style, so the dialog is made its parent and deletes
    // it.
    auto* compact = new CompactTabs;
    compact->setParent(this);
    pageControl->tabBar()->setStyle(compact);

    // The build order fixes the tab indexes. Inputs is 0, Outputs 1, Driver 2 and Clock 3, then
    // Digital is 4 when present and About comes last. PageIndex, DigitalPage() and AboutPage()
    // depend on this order, so a page added or moved here must change them too.
    BuildLevelPage(inputNominal, "TabSheet1", "Inputs", "InputNominal", "Input",
                   &TSettingsDialog::InputNominalClick);
    BuildLevelPage(outputNominal, "TabSheet2", "Outputs", "OutputNominal", "Output",
                   &TSettingsDialog::OutputNominalClick);
    BuildDriverPage();
    BuildClockPage();
    if (layout.hasDigitalPage) BuildDigitalPage();
    BuildAboutPage();

    closeButton = new QPushButton(QStringLiteral("Close"), this);
    closeButton->setObjectName(QStringLiteral("CloseButton"));
    closeButton->setGeometry(layout.closeLeft, kCloseTop, kCloseWidth, kCloseHeight);
    // As the default button, Close is pressed by Enter.
    closeButton->setDefault(true);
    connect(closeButton, &QPushButton::clicked, this, [this] { CloseButtonClick(); });
}

void TSettingsDialog::AddMatrixButton(std::function<void()> open) {
    // A second call is ignored and keeps the first `open`, unlike SetRemoteOpener, which replaces
    // its callback.
    if (matrixButton) return;
    matrixButton = new QPushButton(QStringLiteral("Matrix..."), this);
    matrixButton->setObjectName(QStringLiteral("MatrixButton"));
    // Placed left of Close with an 8-pixel gap: on the 8-channel form 218 - 75 - 8 = 135.
    matrixButton->setGeometry(layout.closeLeft - kCloseWidth - 8, kCloseTop, kCloseWidth, kCloseHeight);
    matrixButton->show();
    // The lambda holds its own copy of `open`; the dialog is closed before it is called.
    connect(matrixButton, &QPushButton::clicked, this, [this, open] {
        CloseButtonClick();
        open();
    });
}

void TSettingsDialog::SetRemoteOpener(std::function<void()> open) {
    // The callback is replaced on every call, even when the button already exists. The click
    // lambda reads openRemote when clicked, so the latest opener is the one used.
    openRemote = std::move(open);
    if (remoteButton) return;
    // The remote control is the console's, not the interface's: it has a
    // window of its own, reached from here and by Ctrl+R on the desk.
    remoteButton = new QPushButton(QStringLiteral("Remote control..."), this);
    remoteButton->setObjectName(QStringLiteral("RemoteButton"));
    // Left-aligned just inside the page frame (2 + 6 = 8), opposite Close and Matrix.
    remoteButton->setGeometry(kPageFrame + 6, kCloseTop, 120, kCloseHeight);
    remoteButton->show();
    connect(remoteButton, &QPushButton::clicked, this, [this] {
        // The dialog closes first: the window is not held behind a modal one.
        CloseButtonClick();
        if (openRemote) openRemote();
    });
}

TCB8SettingsDialog::TCB8SettingsDialog(QWidget* owner, mixer::MixerModel& mixer)
    : TSettingsDialog(owner, mixer, kCB8Layout) {}

TCB12SettingsDialog::TCB12SettingsDialog(QWidget* owner, mixer::MixerModel& mixer)
    : TSettingsDialog(owner, mixer, kCB12Layout) {}

// The page's inner width: 303 - 4 = 299 on the 8-channel form, 329 - 4 = 325 on the 12-channel
// form.
int TSettingsDialog::PageWidth() const { return layout.clientWidth - 2 * kPageFrame; }

// The page is made without a parent; addTab reparents it to the tab widget, which then owns it.
QWidget* TSettingsDialog::AddPage(const char* name, const char* caption) {
    auto* page = new QWidget;
    page->setObjectName(QString::fromLatin1(name));
    pageControl->addTab(page, QString::fromLatin1(caption));
    return page;
}

QLabel* TSettingsDialog::AddLabel(QWidget* page, const char* name, const QString& text, int left,
                                  int top, int width, bool bold) {
    auto* label = new QLabel(text, page);
    label->setObjectName(QString::fromLatin1(name));
    if (bold) label->setFont(BoldFont(kFontHeight));
    // The bold font is set before measuring, so an automatic width (width 0 or less) fits the bold
    // text, plus 4 pixels.
    const int w = width > 0 ? width : label->fontMetrics().horizontalAdvance(text) + 4;
    label->setGeometry(left, top, w, kLabelHeight);
    return label;
}

// A page of level groups, one per analog channel, filling the columns top
// to bottom; each group's tag is its channel.
void TSettingsDialog::BuildLevelPage(std::vector<CRadioGroup*>& groups, const char* pageName,
                                     const char* caption, const char* groupPrefix,
                                     const char* itemPrefix,
                                     void (TSettingsDialog::*handler)(CRadioGroup&)) {
    QWidget* page = AddPage(pageName, caption);
    // Both layouts give four rows (8 / 2 and 12 / 3), one per entry of levelRows. Channel index i
    // goes to column i / rows and row i % rows. For example index 5 on the 12-channel form lands
    // at column 1 (left 116), row 1 (top 56).
    const int rows = layout.levelChannels / layout.levelColumnCount;
    for (int i = 0; i < layout.levelChannels; ++i) {
        auto* group = new CRadioGroup(page, QStringLiteral("%1 %2").arg(itemPrefix).arg(i + 1),
                                      {QStringLiteral("+4"), QStringLiteral("-10")}, 2);
        group->setObjectName(QStringLiteral("%1%2").arg(groupPrefix).arg(i + 1));
        group->setGeometry(layout.levelColumns[i / rows], layout.levelRows[i % rows],
                           kLevelGroupWidth, kLevelGroupHeight);
        // The tag is the zero-based channel, while captions and object names count from 1.
        group->SetTag(i);
        // The member pointer is bound here, so one builder serves both the Inputs and Outputs
        // pages with their own handler.
        group->OnClick([this, handler](CRadioGroup& g) { (this->*handler)(g); });
        groups.push_back(group);
    }
}

void TSettingsDialog::BuildDriverPage() {
    QWidget* page = AddPage("GSIFTab", "Driver");
    const DriverPageLefts& at = layout.driver;
    AddLabel(page, "Label1", QStringLiteral("Audio Buffer Size"), at.label1, DriverPageTops::label1);
    sliderMinLabel = AddLabel(page, "SliderMinLabel", QString::number(kSliderDesignMin),
                              at.minLabel, DriverPageTops::rangeLabels, 40);
    sliderMaxLabel = AddLabel(page, "SliderMaxLabel", QString::number(kSliderDesignMax),
                              at.maxLabel, DriverPageTops::rangeLabels, 40);

    sampleSlider = new CSlideBar(page);
    sampleSlider->setObjectName(QStringLiteral("SampleSlider"));
    sampleSlider->setGeometry(at.slider, DriverPageTops::slider, kSliderWidth, kSliderHeight);
    sampleSlider->setRange(kSliderDesignMin, kSliderDesignMax);
    // The value is set before valueChanged is connected, so building the page sends no buffer
    // size.
    sampleSlider->setValue(kSliderDesignMax);
    sampleSlider->setSingleStep(kSliderStep);
    sampleSlider->setPageStep(kSliderPageStep);
    sampleSlider->SetTickLabels(kSliderTicks);
    connect(sampleSlider, &QSlider::valueChanged, this, [this](int v) { SampleSliderChange(v); });
    // While the handle is dragged the figure follows it; the size is sent
    // when it is let go (valueChanged).
    connect(sampleSlider, &QSlider::sliderMoved, this,
            [this](int v) { samples->setText(QString::number(v / kSliderStep * kSliderStep)); });

    AddLabel(page, "Label2", QStringLiteral("Samples:"), at.label2, DriverPageTops::samples);
    samples = AddLabel(page, "samples", QString::number(kSliderDesignMax), at.samples,
                       DriverPageTops::samples, 60);
}

void TSettingsDialog::BuildClockPage() {
    QWidget* page = AddPage("Clock", "Clock");
    // The whole Clock page moves right by this amount: 0 on the 8-channel form, 12 on the
    // 12-channel form.
    const int shift = layout.clockShift;
    AddLabel(page, "Label11", QStringLiteral("Clock rate"), kRateLeft[0] + shift, kClockHeadingTop,
             -1, true);
    // The heading starts at the lamps' left edge, 157 - 6 - 6 = 145 plus the shift, not at the
    // buttons.
    AddLabel(page, "Label9", QStringLiteral("Input clock"),
             kClockButtonLeft - kLampGap - kLampSize + shift, kClockHeadingTop, -1,
             true);
    BuildRateButtons(page, shift);
    BuildClockButtons(page, shift);
}

// Group 1: one rate is down at a time. Ids are the rates themselves.
void TSettingsDialog::BuildRateButtons(QWidget* page, int shift) {
    rateGroup = new QButtonGroup(this);
    for (const RateButton& r : kRateButtons) {
        QToolButton* button = SpeedButton(page, r.name, QString::fromLatin1(r.caption),
                                          kRateLeft[r.column] + shift,
                                          kRateTop + r.row * kSpeedButtonPitch);
        rateGroup->addButton(button, r.rate);
    }
    // idClicked carries the rate in Hz straight to RateClick. It fires on a user click, not when a
    // button is checked from code, so filling the page sends nothing.
    connect(rateGroup, &QButtonGroup::idClicked, this, [this](int rate) { RateClick(rate); });
}

// Group 10: the five clock buttons, each with its lamp to its left, tied
// to the clock entries in this order. Their captions become the sources'
// names when the dialog is filled; the internal clock's lamp starts lit.
void TSettingsDialog::BuildClockButtons(QWidget* page, int shift) {
    struct Names {
        const char* button;
        const char* lamp;
        const char* caption;
    };
    static constexpr Names kNames[kClockButtons] = {
        {"InternalButton", "InternalLed", "Internal"}, {"ClockButton1", "ClockLed1", "Clock 1"},
        {"ClockButton2", "ClockLed2", "Clock 2"},      {"ClockButton3", "ClockLed3", "Clock 3"},
        {"ClockButton4", "ClockLed4", "Clock 4"},
    };
    clockGroup = new QButtonGroup(this);
    for (int i = 0; i < kClockButtons; ++i) {
        // Button tops run 54, 78, 102, 126 and 150.
        const int top = kClockButtonTop + i * kSpeedButtonPitch;
        ClockEntry& entry = clockEntries[size_t(i)];
        entry.button = SpeedButton(page, kNames[i].button, QString::fromLatin1(kNames[i].caption),
                                   kClockButtonLeft + shift, top);
        // Before any meter reply, only the internal clock's lamp is lit; the four others start
        // absent.
        entry.lamp = new CClockLamp(page, i == 0 ? CClockLamp::kDetected : CClockLamp::kAbsent);
        entry.lamp->setObjectName(QString::fromLatin1(kNames[i].lamp));
        // The lamp is centred on its button's height: (18 - 6) / 2 = 6 pixels below the button's
        // top. It sits 6 pixels left of the button.
        entry.lamp->setGeometry(kClockButtonLeft - kLampGap - kLampSize + shift,
                                top + (kSpeedButtonHeight - kLampSize) / 2, kLampSize, kLampSize);
        // Ids 0 to 4 match the clockEntries indexes, but the click handler drops the id.
        clockGroup->addButton(entry.button, i);
    }
    connect(clockGroup, &QButtonGroup::idClicked, this, [this](int) { InputClockButtonClick(); });
}

void TSettingsDialog::BuildDigitalPage() {
    QWidget* page = AddPage("DigitalTab", "Digital");
    spdifFormat = new CRadioGroup(page, QStringLiteral("S/PDIF format"),
                                  {QStringLiteral("&Consumer format (S/PDIF)"),
                                   QStringLiteral("&Professional format (AES/EBU)")},
                                  1);
    spdifFormat->setObjectName(QStringLiteral("SpdifFormat"));
    constexpr int kWidth = 211, kHeight = 77;
    // Centred across the page: (299 - 211) / 2 = 44 on the 8-channel form.
    spdifFormat->setGeometry((PageWidth() - kWidth) / 2, 40, kWidth, kHeight);
    spdifFormat->OnClick([this](CRadioGroup&) { SpdifFormatClick(); });
}

void TSettingsDialog::BuildAboutPage() {
    QWidget* page = AddPage("AboutTab", "About");
    struct Row {
        const char* captionName;
        const char* caption;
        const char* valueName;
        QLabel** value;
    };
    // Each row holds the address of its member label pointer, so the loop can store the value
    // label it creates there.
    const Row rows[] = {
        {"ConsoleVersionCaption", "Console version:", "ConsoleVersionLabel", &consoleVersionLabel},
        {"FirmwareVersionCaption", "Firmware version:", "FirmwareVersionLabel", &firmwareVersionLabel},
        {"DriverVersionCaption", "1394 driver version:", "DriverVersionLabel", &driverVersionLabel},
        {"ASIOVersionCaption", "ASIO driver version:", "ASIOVersionLabel", &asioVersionLabel},
    };
    for (int i = 0; i < 4; ++i) {
        const int top = kAboutFirstRow + i * kAboutRowPitch;
        QLabel* caption = AddLabel(page, rows[i].captionName, QString::fromLatin1(rows[i].caption),
                                   layout.aboutCaptionLeft, top, kAboutCaptionWidth);
        // Captions end at aboutCaptionLeft + 120, right-aligned, 4 pixels before their values. On
        // the 8-channel form that is 60 + 120 = 180 against 184; on the 12-channel form 200
        // against 204.
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        *rows[i].value = AddLabel(page, rows[i].valueName, QString(), layout.aboutValueLeft, top,
                                  kAboutValueWidth);
    }

    auto* logo = new QLabel(page);
    logo->setObjectName(QStringLiteral("LogoImage"));
    logo->setPixmap(QPixmap::fromImage(platform::LoadBitmap(QStringLiteral("velklogo"))));
    // Centred across the page: (299 - 100) / 2 = 99 on the 8-channel form.
    logo->setGeometry((PageWidth() - kLogoWidth) / 2, kLogoTop, kLogoWidth, kLogoHeight);

    // The label spans the whole page width, so centring its text centres it on the page.
    QLabel* copyright = AddLabel(page, "CopyrightLabel", QString::fromUtf8(kCopyright), 0,
                                 kCopyrightTop, PageWidth());
    copyright->setAlignment(Qt::AlignCenter);
}
