/*
 * Builds the console window over an engine it owns and handles its window-level commands. Setup
 * runs in a fixed order: SelectModel opens the engine and takes the model, layout, mixer and
 * history from it; then come the background, tab row, command buttons, strips and master section,
 * then the stored settings, programs folder and session files, and only then does the engine start
 * and the window show. The settings, load, save, remote and matrix commands and the caption live
 * here. The engine-facing helpers at the end of the file do nothing or return a default before an
 * engine exists.
 */
#include "console/shell/consoleform.h"

#include <QApplication>
#include <QDir>

#include "console/controls/accessible.h"
#include "console/controls/artwork.h"
#include "console/controls/bmptabbar.h"
#include "console/controls/panelbuttons.h"
#include "console/controls/tinymeter.h"
#include "console/engine/remotecontrol.h"
#include "console/matrix/matrixwindow.h"
#include "console/sessions/flashsession.h"
#include "console/sessions/sessionfiles.h"
#include "console/settings/settingsdialog.h"
#include "console/shell/deskaccess.h"
#include "console/settings/midipagehost.h"
#include "console/settings/remotewindow.h"
#include "console/shell/remotepagehost.h"
#include "console/shell/settingsstore.h"
#include "console/strips/bindings.h"
#include "device/velk1394.h"
#include "device/wire.h"
#include "platform/bitmaps.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/messagebox.h"

namespace {

// The design sizes, kept by a model code that is neither model's.
constexpr int kDesignClientWidth = 777;
constexpr QPoint kDefaultPosition(20, 20);
constexpr int kFontHeight = 13;
// The settings dialog opens this far below the window's top edge.
constexpr int kSettingsDialogDrop = 10;

const QString kErrorCaption = QStringLiteral("Mixquill Error");

}  // namespace

TConsoleForm::TConsoleForm(QWidget* parent) : QWidget(parent) {
    // A fixed desk: a title bar with the system menu, minimise and close,
    // never maximised or resized.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("FireWire Console"));
    // The design width holds until LoadBackground replaces it with the model layout's width; the
    // height is kClientHeight either way.
    setFixedSize(kDesignClientWidth, kClientHeight);
    setFont(artwork::ConsoleFont(kFontHeight));
    // The background covers every pixel: nothing to erase before painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
    move(kDefaultPosition);
    a11y::InstallFactory();
}

TConsoleForm::~TConsoleForm() {
    // Setup installed this window as an application-wide event filter; it is removed before any
    // member is torn down.
    qApp->removeEventFilter(this);
    // The matrix is a face of the engine: it goes before the engine does.
    delete matrixWindow;
    // The engine stops reporting to this window and the model subscription ends while both the
    // engine and its model still exist.
    if (engineOwned) engineOwned->RemoveClient(this);
    following.Reset();
    // The master section's controls go before the window's children do.
    masterSection.reset();
    // The engine stops polling before the desk it draws on goes.
    engineOwned.reset();
}

// Returns false without showing the window when the engine cannot open the device or the programs
// folder cannot be found or made.
bool TConsoleForm::Setup(CVelk1394* dev, CVelk1394List*) {
    if (!SelectModel(dev)) return false;
    LoadBackground();
    CreateTabRow();
    CreateCommandButtons();
    // Each strip step returns the x where the next section begins: inputs start at 0 and advance
    // model.stripPitch each, the playback strips follow after model.inputGap, and the master
    // section after model.masterOffset.
    int x = CreateInputStrips();
    x = CreatePlaybackStrips(x + model.inputGap);
    masterSection = std::make_unique<CMasterPanel>(x + model.masterOffset, this, *this, *mixer);
    // CollectShownViews needs every strip and the master section built; the engine then asks
    // InHand so its read-back skips a control the user holds.
    CollectShownViews();
    engineOwned->SetInHand([this](const mixer::Cell& cell) { return InHand(cell); });
    // Sets the stored session name and window position now; the stored bus is applied later
    // through SelectBus, after the session files exist.
    const uint16_t storedBus = ReadStoredSettings();
    if (!CreateProgramsFolder()) return false;

    // The model is the session routines' host: names, gangs, flags and the
    // displayed bus come from it and go back to it. A load goes through the
    // engine, which keeps it in the model and its history as one step.
    sessionFiles = std::make_unique<TSessionFiles>(*this, *Device(), mixer->Model(), modelCode,
                                                   *mixer, SessionRecord());
    sessionFiles->SetProgramsFolder(programsFolder);
    sessionFiles->SetLoader([this](session::Record& record) { return engineOwned->LoadSession(record); });
    engineOwned->StartSession();
    // Kept so the window can be put back at this position after show().
    const QPoint position = pos();
    // A stored bus the model lacks is not taken: the desk stays on pair 0
    // and so do the meters and the session it stores.
    SelectBus(storedBus);
    if (alwaysOnTop) setWindowFlag(Qt::WindowStaysOnTopHint, true);

    deskaccess::Arrange(*this);
    // The event filter and the engine's poll start only once the desk is complete.
    qApp->installEventFilter(this);
    engineOwned->Start();
    show();
    move(position);
    if (masterSection->faders[0]) masterSection->faders[0]->setFocus();
    LoadLamps();
    meterTick = 0;
    update();
    return true;
}

bool TConsoleForm::SelectModel(CVelk1394* dev) {
    auto made = std::make_unique<engine::Engine>();
    // The engine is kept only when Open succeeds; on failure engineOwned stays empty and the
    // forwarding helpers at the end of this file do nothing.
    if (!made->Open(dev)) return false;
    engineOwned = std::move(made);
    model = engineOwned->Model();
    modelCode = engineOwned->ModelCode();
    // Taken from a reference, so layout is non-null from here on and the later set-up steps use it
    // without checks.
    layout = &LayoutForModel(modelCode);
    mixer = &engineOwned->Mixer();
    history = &engineOwned->History();
    engineOwned->AddClient(this);
    // Bus changes in the model reach ShowBus from now on; ShowBus ignores them until the tab bar
    // and master section exist.
    FollowModel();
    UpdateCaption();
    return true;
}

void TConsoleForm::LoadBackground() {
    // A layout without a background keeps the design width set in the constructor.
    if (!layout->background) return;
    windowBackground = platform::LoadBitmap(QString::fromLatin1(layout->background));
    setFixedSize(layout->clientWidth, kClientHeight);
}

void TConsoleForm::CreateTabRow() {
    tabBar = new CBmpTabBar(this, *this);
    tabBar->setGeometry(0, 0, layout->tabBarWidth, kTabBarHeight);
    tabBar->SetTabCount(layout->tabCount);
    tabBar->SetSelectedTab(0);
    // One tiny meter per input pair, capped at the array's eight: 12 inputs give 6 meters, and 20
    // would give 8.
    for (int pair = 0; pair < model.inputStripCount / 2 && pair < int(tinyMeters.size()); ++pair) {
        tinyMeters[size_t(pair)] = new CTinyMeter(this, *this, pair);
        tinyMeters[size_t(pair)]->move(layout->tinyMeterLeft[pair], kTinyMeterTop);
    }
}

void TConsoleForm::CreateCommandButtons() {
    settingsButton = new TSettingsButton(this, *this);
    loadButton = new TLoad(this, *this);
    saveButton = new TSave(this, *this);
}

// Returns the x after the last input strip.
int TConsoleForm::CreateInputStrips() {
    int x = 0;
    for (int input = 0; input < model.inputStripCount && input < kSlots; ++input) {
        // The label's first name; the flash session or the defaults follow.
        mixer->SetInputName(input, QStringLiteral("IN %1").arg(input + 1).toLatin1().constData());
        inputStrips[size_t(input)].CreateControls(this, *this, *mixer, x, uint16_t(input));
        x += model.stripPitch;
    }
    // Neighbours are linked both ways in pairs 0-1, 2-3 and so on; with an odd count the last
    // strip stays unpaired.
    for (int left = 0; left + 1 < model.inputStripCount; left += 2) {
        inputStrips[size_t(left)].LinkPartner(inputStrips[size_t(left + 1)]);
        inputStrips[size_t(left + 1)].LinkPartner(inputStrips[size_t(left)]);
    }
    return x;
}

// The two playback strips follow the displayed pair. Returns the x after them.
int TConsoleForm::CreatePlaybackStrips(int x) {
    playbackStrips[0].CreateControls(this, *this, *mixer, x, false, 0);
    playbackStrips[1].CreateControls(this, *this, *mixer, x + model.stripPitch, false, 1);
    playbackStrips[0].LinkPartner(playbackStrips[1]);
    playbackStrips[1].LinkPartner(playbackStrips[0]);
    return x + 2 * model.stripPitch;
}

uint16_t TConsoleForm::ReadStoredSettings() {
    // The current position is the default, and the store is also given the desktop bounds.
    StoredConsole defaults;
    defaults.position = pos();
    const StoredConsole stored =
        SettingsStore(model.name).Read(defaults, platform::DesktopBounds());
    alwaysOnTop = stored.alwaysOnTop;
    mixer->SetSessionName(stored.sessionName.toStdString());
    move(stored.position);
    return stored.displayedBus;
}

bool TConsoleForm::CreateProgramsFolder() {
    const QString documents = platform::DocumentsFolder();
    // Without a documents folder there is nowhere for session files, so set-up stops with a
    // warning.
    if (documents.isEmpty()) {
        platform::ShowMessageBox({nullptr, QStringLiteral("Can't find user documents folder  "),
                                  kErrorCaption, QMessageBox::Warning, QMessageBox::Ok});
        return false;
    }
    // Sessions live in "<documents>/<model name> programs"; mkpath also succeeds when the folder
    // already exists.
    programsFolder = documents + QLatin1Char('/') + QString::fromLatin1(model.name) +
                     QStringLiteral(" programs");
    if (!QDir().mkpath(programsFolder)) {
        platform::ShowMessageBox({nullptr,
                                  QStringLiteral("Unable to create directory \"%1\"").arg(programsFolder),
                                  kErrorCaption, QMessageBox::NoIcon, QMessageBox::Ok});
        return false;
    }
    return true;
}

void TConsoleForm::UpdateCaption() {
    QString text = QStringLiteral("%1 FireWire Console").arg(QString::fromLatin1(model.name));
    const QString sessionName = CurrentSessionName();
    // A session name is cut to its file's base name: "C:\sets\live.mqs" drops ".mqs" at the last
    // dot, then everything up to the last backslash, leaving " - live" in the caption.
    if (!sessionName.isEmpty()) {
        QString name = sessionName;
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0) name.truncate(dot);
        // Both separators name a folder: files saved on either system.
        const int slash = std::max(name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/')));
        if (slash >= 0) name = name.mid(slash + 1);
        text += QStringLiteral(" - ") + name;
    }
    text += ConnectionNote();
    setWindowTitle(text);
    // The application's title, as the task bar names the program.
    QCoreApplication::setApplicationName(text);
}

QString TConsoleForm::CurrentSessionName() const {
    return mixer ? QString::fromStdString(mixer->SessionName()) : QString();
}

void TConsoleForm::GiveFocus(QWidget& control) { control.setFocus(); }

void TConsoleForm::SetAlwaysOnTop() {
    const bool wasVisible = isVisible();
    const QPoint position = pos();
    // Only a value of exactly 1 sets the flag; any other stored value clears it.
    setWindowFlag(Qt::WindowStaysOnTopHint, alwaysOnTop == 1);
    // Changing a window flag hides a shown window.
    if (wasVisible) {
        show();
        move(position);
    }
}

TSettingsDialog* TConsoleForm::OpenSettingsDialog() const {
    // Non-null only while SettingsButtonClick's modal dialog runs, and at most one of the two is
    // set then.
    if (cb8Dialog) return cb8Dialog;
    return cb12Dialog;
}

void TConsoleForm::SettingsButtonClick() {
    const QString title = QStringLiteral("%1 settings").arg(QString::fromLatin1(model.name));
    // Owned here and destroyed when the method returns; model codes other than the two known ones
    // get no dialog.
    std::unique_ptr<TSettingsDialog> dialog;
    if (modelCode == wire::kModelCodeCB8) {
        auto* cb8 = new TCB8SettingsDialog(this, *mixer);
        cb8Dialog = cb8;
        dialog.reset(cb8);
    } else if (modelCode == wire::kModelCodeCB12) {
        auto* cb12 = new TCB12SettingsDialog(this, *mixer);
        cb12Dialog = cb12;
        dialog.reset(cb12);
    } else {
        return;
    }
    const ModelRect& column = model.commandButtons;
    // Centred on the command-button column: with column.left 700, width 60 and a 300-wide dialog,
    // x is the window's x + 700 + 30 - 150, that is the window's x + 580.
    dialog->move(x() + column.left + column.width / 2 - dialog->width() / 2,
                 y() + kSettingsDialogDrop);
    dialog->setWindowTitle(title);
    dialog->SetRemoteOpener([this] { ShowRemoteWindow(); });
    // The matrix opens once the dialog has closed: it is no modal window.
    dialog->AddMatrixButton([this] { QTimer::singleShot(0, this, [this] { OpenMatrix(); }); });
    // The dialog opens on the last accepted page; a cancelled dialog leaves settingsPage as it
    // was.
    dialog->SetPage(settingsPage);
    dialog->ReadFromHardware();
    if (platform::ExecModal(*dialog) == QDialog::Accepted) settingsPage = dialog->Page();
    // Cleared before the unique_ptr deletes the dialog, so OpenSettingsDialog does not return a
    // destroyed one.
    cb8Dialog = nullptr;
    cb12Dialog = nullptr;
}

void TConsoleForm::ShowRemoteWindow() {
    // The window and its hosts are made on the first call only, with the MIDI page added then;
    // later calls just show and raise it.
    if (!remoteWindow) {
        if (!remotePage) remotePage = std::make_unique<RemotePageHost>(engineOwned->RemoteObject());
        if (!webPage) webPage = std::make_unique<WebPageHost>(*engineOwned);
        remoteWindow = std::make_unique<settings::TRemoteWindow>(this, *remotePage, *webPage);
        if (!midiPage) midiPage = std::make_unique<settings::MidiPageHost>(*engineOwned, midiControl);
        remoteWindow->AddPage(new settings::TMidiPage(nullptr, *midiPage), QStringLiteral("MIDI"));
    }
    remoteWindow->show();
    remoteWindow->raise();
    remoteWindow->activateWindow();
}

void TConsoleForm::LoadButtonClick() {
    // Offline, the command shows a refusal and the session routines are not called.
    if (!Online()) {
        ShowOfflineRefusal(QStringLiteral("The interface did not answer: no session was loaded."));
        return;
    }
    // The load runs inside one gesture so a single undo takes it back.
    history->BeginGesture();
    sessionFiles->LoadButtonClick();
    history->EndGesture();
}

void TConsoleForm::SaveButtonClick() {
    if (!Online()) {
        ShowOfflineRefusal(QStringLiteral("The interface did not answer: nothing was saved."));
        return;
    }
    sessionFiles->SaveButtonClick();
}

// ---------------------------------------------------------------- the engine's, for the desk

const QString& TConsoleForm::ConnectionNote() const {
    // Static so a reference can be returned before there is an engine.
    static const QString none;
    return engineOwned ? engineOwned->ConnectionNote() : none;
}

void TConsoleForm::TryReconnect() {
    if (engineOwned) engineOwned->TryReconnect();
}

void TConsoleForm::SetRefreshEnabled(bool on) {
    if (engineOwned) engineOwned->SetRefreshEnabled(on);
}

bool TConsoleForm::MeterTimerActive() const { return engineOwned && engineOwned->MeterTimerActive(); }

void TConsoleForm::MeterPing() {
    if (engineOwned) engineOwned->MeterPing();
}

bool TConsoleForm::StartRemote(const QString& address, uint16_t port, QString& error) {
    if (!engineOwned) {
        error = QStringLiteral("no interface");
        return false;
    }
    return engineOwned->StartRemote(address, port, error);
}

void TConsoleForm::StopRemote() {
    if (engineOwned) engineOwned->StopRemote();
}

RemoteControl* TConsoleForm::Remote() const { return engineOwned ? engineOwned->Remote() : nullptr; }

matrix::MatrixWindow* TConsoleForm::OpenMatrix() {
    if (!engineOwned) return nullptr;
    if (!matrixWindow) {
        matrixWindow = new matrix::MatrixWindow(*engineOwned, this);
        // Closing deletes the window; matrixWindow is a QPointer, so it turns null and the next
        // call builds a new one.
        matrixWindow->setAttribute(Qt::WA_DeleteOnClose);
        matrixWindow->move(x() + 40, y() + 60);
    }
    matrixWindow->show();
    matrixWindow->raise();
    matrixWindow->activateWindow();
    return matrixWindow;
}

matrix::MatrixWindow* TConsoleForm::Matrix() const { return matrixWindow; }
