// Session files: the Save and Load buttons of the console's panel with their
// file dialogs, the quick save of the 'F' key, and the model's extension
// and filter. A file is one session record, 8192 bytes, nothing else.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "console/sessions/sessionhost.h"
#include "console/sessions/sessionrecord.h"

class CVelk1394;
class QWidget;
struct ModelInfo;

class TSessionFiles {
public:
    // The box of a save refused because the capture was not wholly answered.
    static const char* const kNoAnswerText;

    // `window` owns the dialogs and message boxes; the record is the
    // console's one session buffer.
    TSessionFiles(QWidget& window, CVelk1394& device, const ModelInfo& model, uint32_t modelCode,
                  ISessionHost& host, session::Record& record);

    // The folder the dialogs open in (the model's programs folder).
    void SetProgramsFolder(const QString& folder);
    // The same interface, opened again after it was away.
    void SetDevice(CVelk1394& device) { this->device = &device; }
    const QString& ProgramsFolder() const { return programsFolder; }

    // Ask for a file, add the model's extension, then save or load it. A
    // cancelled dialog does nothing.
    void SaveButtonClick();
    void LoadButtonClick();

    // Captures the session and writes it to `path` as it stands (the quick
    // save passes the session name unchanged). The file is replaced only
    // when the interface answered every request of the capture and the
    // whole record was written: a failed save leaves the earlier file, the
    // session name and the caption as they were. True when saved.
    bool SaveSessionFile(const QString& path);
    // Reads and applies the session in `path`: 1 when applied, 0 otherwise
    // (the session name and caption then stay as they were).
    int LoadSessionFile(const QString& path);
    // What applies a record read from a file: by default a plain apply to
    // the interface and the host; the console loads it through its mixer
    // model instead, so the load is one step of its history. 1 when
    // applied, 0 when refused.
    using Loader = std::function<int(session::Record& record)>;
    void SetLoader(Loader apply) { loader = std::move(apply); }

    // `path` with the model's extension, unless it already ends in it
    // (case-sensitive: mix.cb8session becomes mix.cb8session.CB8session).
    QString AddSessionExtension(const QString& path) const;
    // ".CB8session", ".CB12session", or empty for another model code.
    QString SessionExtension() const;
    // Qt filter text: "CoralBeam8 sessions (*.CB8session)"; the CB12 adds
    // ";;All files (*)"; empty for another model code.
    QString SessionFilter() const;

private:
    void ShowError(const char* format, const QString& path);

    QWidget& window;
    CVelk1394* device;
    const ModelInfo& model;
    uint32_t modelCode;
    ISessionHost& host;
    session::Record& record;
    QString programsFolder;
    Loader loader;
};
