// What the session routines take from the window and give back: the names
// of the strips and busses, the gang memories, and the session's name.
#include <cstring>

#include "console/shell/consoleform.h"
#include "platform/messagebox.h"

namespace {

void CopyName(char* destination, const char* source) {
    std::strncpy(destination, source ? source : "", kLabelChars);
    destination[kLabelChars] = '\0';
}

bool InRange(int index, int count) { return index >= 0 && index < count && index < int(kNameSlots); }

}  // namespace

void TConsoleForm::GetInputName(int input, char* buffer) {
    buffer[0] = '\0';
    if (InRange(input, model.inputStripCount)) inputStrips[size_t(input)].GetName(buffer);
}

void TConsoleForm::SetInputName(int input, const char* name) {
    if (InRange(input, model.inputStripCount)) inputStrips[size_t(input)].SetName(name);
}

void TConsoleForm::GetPipeName(int pipe, char* buffer) {
    buffer[0] = '\0';
    if (InRange(pipe, int(kNameSlots))) CopyName(buffer, names.pipeNames[pipe]);
}

void TConsoleForm::SetPipeName(int pipe, const char* name) {
    if (InRange(pipe, int(kNameSlots))) CopyName(names.pipeNames[pipe], name);
}

void TConsoleForm::GetBusName(int bus, char* buffer) {
    buffer[0] = '\0';
    if (InRange(bus, int(kNameSlots))) CopyName(buffer, names.busNames[bus]);
}

void TConsoleForm::SetBusName(int bus, const char* name) {
    if (InRange(bus, int(kNameSlots))) CopyName(names.busNames[bus], name);
}

bool TConsoleForm::SaveInputGangs(int input, uint8_t* destination, int count) {
    return InRange(input, model.inputStripCount) &&
           inputStrips[size_t(input)].SaveGangs(destination, count);
}

bool TConsoleForm::LoadInputGangs(int input, const uint8_t* source, int count) {
    return InRange(input, model.inputStripCount) &&
           inputStrips[size_t(input)].LoadGangs(source, count);
}

bool TConsoleForm::SavePlaybackGangs(int strip, uint8_t* destination, int count) {
    return strip >= 0 && strip < kSlots && playbackStrips[size_t(strip)].SaveGangs(destination, count);
}

bool TConsoleForm::LoadPlaybackGangs(int strip, const uint8_t* source, int count) {
    return strip >= 0 && strip < kSlots && playbackStrips[size_t(strip)].LoadGangs(source, count);
}

bool TConsoleForm::SaveMasterGangs(uint8_t* destination, int count) {
    return masterSection && masterSection->SaveGangs(destination, count);
}

bool TConsoleForm::LoadMasterGangs(const uint8_t* source, int count) {
    return masterSection && masterSection->LoadGangs(source, count);
}

void TConsoleForm::ShowBadCrc() {
    platform::ShowMessageBox({isVisible() ? this : nullptr,
                              QStringLiteral("Bad program CRC, program not loaded!"),
                              QStringLiteral("Mixquill Error"), QMessageBox::NoIcon,
                              QMessageBox::Ok});
}

void TConsoleForm::SetSessionName(const std::string& name) {
    sessionName = QString::fromStdString(name);
}
