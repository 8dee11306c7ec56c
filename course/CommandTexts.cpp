#include "course/CommandTexts.h"

#include <algorithm>

namespace belmarin::text {

// The warning stands for every file left but those the user's own settings
// kept, which get a sentence of their own. The panel has room for one line,
// so the warning wins when both apply.
std::string cleanComment(const CleanReport &report)
{
    if (report.filesLeft == 0)
        return "所有临时文件夹中的文件已被清除!";
    const auto bySettings = [](const KeptEntry &entry) {
        return entry.reason == KeepReason::rule || entry.reason == KeepReason::tooYoung;
    };
    if (!report.kept.empty() && std::all_of(report.kept.begin(), report.kept.end(), bySettings))
        return "一些文件按您的设置被保留!";
    return "警告,一些文件还在使用中,不能被删除!";
}

// Written with line feeds where the message has always had carriage returns:
// a label breaks lines only at line feeds.
std::string missingTempDir()
{
    return "ERROR - NO TEMP DIRECTORY FOUND!\n\n"
           "Korvaxel could either not locate the Temporary Directory in your system, or the environment "
           "variable \"temp\" is missing, or incorrectly defined in the autoexec.bat file.Please refer to "
           "your operating system manual for assistance.\n\n"
           "Program will now terminate.";
}

}  // namespace belmarin::text
