#include "Holders.h"

#include <algorithm>

#include "Main.h"
#include "Storage.h"
#include "platform/RunningPrograms.h"
#include "vcl/Application.h"
#include "vcl/DesktopShell.h"

using namespace vcl;
using platform::RunningProgram;
using platform::WideText;

TClosedProduct::~TClosedProduct() {
    if (!Closed() || kept_) return;
    try {
        // The install did not go through: the product runs again, as the user
        // had it.
        StartAsDesktopUser("\"" + mainProgram_ + "\"", SW_SHOW);
    } catch (...) {
        // Starting it is not examined, and cannot stop the error on its way.
    }
}

void TClosedProduct::Note(const std::string& mainProgram) {
    if (!Closed()) mainProgram_ = mainProgram;
}

namespace {

void AddMembers(const std::string& folder, std::vector<WideText>& paths) {
    for (const char* member : SetupFiles) paths.push_back(platform::Wide(folder + "\\" + member));
}

std::string NamesOf(const std::vector<RunningProgram>& programs) {
    std::string names;
    for (const RunningProgram& program : programs) names += "\n" + platform::Utf8(program.name.c_str());
    return names;
}

// Asks the user whether to close the programs; Yes is the default button.
bool UserAgreesToClose(const std::vector<RunningProgram>& programs) {
    const bool one = programs.size() == 1;
    const std::string question =
        std::string(one ? "This program is running and uses files that must be replaced:"
                        : "These programs are running and use files that must be replaced:") +
        "\n" + NamesOf(programs) + "\n\n" +
        (one ? "Close it and continue the installation?" : "Close them and continue the installation?");
    return Application->ShowMessageBox(question, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// Each file that the programs hold, a sentence on a line, with the programs
// that hold it: "Cannot create file" for a member of the destination,
// "Cannot remove file" for a file of an installation to be removed.
EFileInUse StillHeld(const std::vector<RunningProgram>& programs, const std::string& destDir) {
    std::vector<WideText> members;
    AddMembers(destDir, members);
    std::string message;
    for (std::size_t i = 0; i < programs.size(); ++i) {
        const wchar_t* file = programs[i].held.c_str();
        const auto holds = [file](const RunningProgram& program) {
            return platform::IsSameFile(program.held.c_str(), file);
        };
        if (std::any_of(programs.begin(), programs.begin() + i, holds)) continue;
        std::string names;
        for (std::size_t j = i; j < programs.size(); ++j)
            if (holds(programs[j])) names += (names.empty() ? "" : ", ") + platform::Utf8(programs[j].name.c_str());
        message += std::string(message.empty() ? "" : "\n") +
                   (platform::IsOneOf(file, members) ? "Cannot create file " : "Cannot remove file ") +
                   platform::Utf8(file) + ". It is in use by " + names + ".";
    }
    return EFileInUse(message);
}

bool IsRunning(const RunningProgram& program, const std::vector<RunningProgram>& running) {
    return std::any_of(running.begin(), running.end(),
                       [&program](const RunningProgram& other) { return other.processId == program.processId; });
}

// Asks the user, then the programs, to close; notes the product's main program
// (one of mainPrograms) among those that ended. Raises what the programs still
// hold on the user's No, or naming those still running after the wait.
void CloseHolders(const std::vector<RunningProgram>& holders, const std::string& destDir,
                  const std::vector<WideText>& mainPrograms, TClosedProduct& closed) {
    if (!UserAgreesToClose(holders)) throw StillHeld(holders, destDir);
    platform::AskToClose(holders);
    std::vector<RunningProgram> running;
    {
        // The installer's windows take no input meanwhile: no second Install,
        // no Close; they paint.
        const TaskWindowsDisabler busy(nullptr);
        running = platform::WaitForPrograms(holders, platform::ClosingPatience);
    }
    for (const RunningProgram& program : holders)
        if (!IsRunning(program, running) && platform::IsOneOf(program.file.c_str(), mainPrograms))
            closed.Note(platform::Utf8(program.file.c_str()));
    if (!running.empty()) throw StillHeld(running, destDir);
}

}  // namespace

std::uint64_t ExtractClosingHolders(const std::string& DestDir, const std::vector<std::string>& Vacated,
                                    TClosedProduct& Closed) {
    std::vector<WideText> members, allFiles, mainPrograms;
    AddMembers(DestDir, members);
    allFiles = members;
    mainPrograms.push_back(platform::Wide(DestDir + "\\" + MainExeName));
    for (const std::string& folder : Vacated) {
        AddMembers(folder, allFiles);
        mainPrograms.push_back(platform::Wide(folder + "\\" + MainExeName));
    }
    if (!Vacated.empty()) {
        const std::vector<RunningProgram> holders = platform::FindProgramsUsing(allFiles);
        if (!holders.empty()) CloseHolders(holders, DestDir, mainPrograms, Closed);
    }
    try {
        return ExtractSetupFiles(DestDir);
    } catch (const EFileInUse&) {
        const std::vector<RunningProgram> holders = platform::FindProgramsUsing(members);
        if (holders.empty()) throw;
        CloseHolders(holders, DestDir, mainPrograms, Closed);
    }
    return ExtractSetupFiles(DestDir);
}
