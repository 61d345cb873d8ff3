#include "Holders.h"

#include <algorithm>
#include <vector>

#include "Main.h"
#include "Storage.h"
#include "platform/RunningPrograms.h"
#include "vcl/Application.h"
#include "vcl/DesktopShell.h"

using namespace vcl;
using platform::RunningProgram;

namespace {

std::vector<platform::WideText> MemberPaths(const std::string& destDir) {
    std::vector<platform::WideText> paths;
    for (const char* member : SetupFiles) paths.push_back(platform::Wide(destDir + "\\" + member));
    return paths;
}

std::string NamesOf(const std::vector<RunningProgram>& programs, const char* separator) {
    std::string names;
    for (const RunningProgram& program : programs)
        names += (names.empty() ? "" : separator) + platform::Utf8(program.name.c_str());
    return names;
}

// Asks the user whether to close the programs; Yes is the default button.
bool UserAgreesToClose(const std::vector<RunningProgram>& programs) {
    const bool one = programs.size() == 1;
    const std::string question =
        std::string(one ? "This program is running and uses files that must be replaced:"
                        : "These programs are running and use files that must be replaced:") +
        "\n\n" + NamesOf(programs, "\n") + "\n\n" +
        (one ? "Close it and continue the installation?" : "Close them and continue the installation?");
    return Application->ShowMessageBox(question, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// "Cannot create file" for a member in use, with the programs that still
// hold it.
EFileInUse StillHeld(const EFileInUse& inUse, const std::vector<RunningProgram>& programs) {
    return EFileInUse(inUse.Message() + ". It is in use by " + NamesOf(programs, ", ") + ".");
}

bool RunsMainProgram(const std::vector<RunningProgram>& programs, const std::string& destDir) {
    const platform::WideText mainExe = platform::Wide(destDir + "\\" + MainExeName);
    return std::any_of(programs.begin(), programs.end(), [&mainExe](const RunningProgram& program) {
        return platform::IsSameFile(program.file.c_str(), mainExe.c_str());
    });
}

}  // namespace

TExtraction ExtractClosingHolders(const std::string& DestDir) {
    std::vector<RunningProgram> holders;
    try {
        return {ExtractSetupFiles(DestDir), false};
    } catch (const EFileInUse& inUse) {
        holders = platform::FindProgramsUsing(MemberPaths(DestDir));
        if (holders.empty()) throw;
        if (!UserAgreesToClose(holders)) throw StillHeld(inUse, holders);
        platform::AskToClose(holders);
        const std::vector<RunningProgram> running = platform::WaitForPrograms(holders, platform::ClosingPatience);
        if (!running.empty()) throw StillHeld(inUse, running);
    }
    const bool mainProgramClosed = RunsMainProgram(holders, DestDir);
    try {
        return {ExtractSetupFiles(DestDir), mainProgramClosed};
    } catch (...) {
        // The install failed after all, the old files as they were: the
        // product closed for it runs again, as the user had it.
        if (mainProgramClosed) StartAsDesktopUser("\"" + DestDir + "\\" + MainExeName + "\"", SW_SHOW);
        throw;
    }
}
