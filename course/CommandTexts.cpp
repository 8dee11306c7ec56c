#include "course/CommandTexts.h"

#include <algorithm>

namespace belmarin::text {

// The warning stands for every file left but those the user's own settings
// kept, and those no clean of the user's could remove (other users', the
// system's), which get sentences of their own. The panel has room for one
// line, so the warning wins over both, and the settings over the others'.
std::string cleanComment(const CleanReport &report)
{
    if (report.filesLeft == 0)
        return "所有临时文件夹中的文件已被清除!";
    // What is left is still over the user's size budget: the one thing to say.
    if (report.budget && report.budget->limit && !report.budget->met())
        return "警告,剩余文件仍超出大小上限!";
    const auto bySettings = [](const KeptEntry &entry) {
        return entry.reason == KeepReason::rule || entry.reason == KeepReason::tooYoung;
    };
    // A folder kept whole stays for what kept it: in use is worth the warning.
    const bool wholeForUse = std::any_of(report.keptWhole.begin(), report.keptWhole.end(), [&](const KeptWholeFolder &folder) {
        return !bySettings({nullptr, 0, folder.reason}) && concernsUser(folder.reason);
    });
    const auto notTheUsers = [](const KeptEntry &entry) { return !concernsUser(entry.reason); };
    const auto allAre = [&](const auto &kind) {
        return !report.kept.empty() && std::all_of(report.kept.begin(), report.kept.end(), kind);
    };
    if (allAre(notTheUsers))
        return "您的临时文件已被清除,其余属于其他用户或系统!";
    if (!wholeForUse && allAre([&](const KeptEntry &entry) {
            return bySettings(entry) || notTheUsers(entry) || entry.reason == KeepReason::wholeFolder;
        }))
        return "一些文件按您的设置被保留!";
    return "警告,一些文件还在使用中,不能被删除!";
}

// Lines end with line feeds alone: a label breaks lines only at line feeds,
// and a message box on either system takes them as well.
std::string missingTempDir()
{
    return "ERROR - NO TEMP DIRECTORY FOUND!\n\n"
           "Korvaxel could either not locate the Temporary Directory in your system, or the environment "
           "variable \"temp\" is missing, or incorrectly defined in the autoexec.bat file.Please refer to "
           "your operating system manual for assistance.\n\n"
           "Program will now terminate.";
}

}  // namespace belmarin::text
