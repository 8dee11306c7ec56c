/*
 * Builds the message box text for a loaded settings file's problems. It starts with a fixed
 * heading and adds a line for each problem. Each line gives the file path, then the line number
 * and that line's text when known, and ends with the Chinese description that whatIsWrong picks
 * for the problem's kind.
 */
#include "winapp/SettingsText.h"

#include "platform/win32/Win32Text.h"

namespace belmarin::win {

namespace {

const wchar_t *whatIsWrong(const SettingsProblem &problem)
{
    switch (problem.kind) {
    case SettingsProblemKind::unreadable:
        return L"文件存在，但无法读取";
    case SettingsProblemKind::notKeyValue:
        return L"不是“名称=值”形式的行";
    case SettingsProblemKind::badAge:
        return L"不是有效的时间长度（例如 7d、12h、1d12h、90min，或秒数）";
    case SettingsProblemKind::badPattern:
        return L"不是可用的保留模式（须是临时文件夹下的相对路径）";
    case SettingsProblemKind::unknownKey:
        return L"未知的设置（可用的设置：MinimumAge、Keep）";
    case SettingsProblemKind::unmatchedQuote:
        return L"引号不成对（须用一对相同的引号括起整个值，或不用引号）";
    case SettingsProblemKind::danglingLink:
        return L"路径上的符号链接所指向的目标不存在";
    }
    // Reached only for a kind outside the listed cases, so that problem's line ends at its colon
    // with no description.
    return L"";
}

}  // namespace

std::wstring settingsProblemsText(const LoadedSettings &loaded)
{
    // Entries are joined with \r\n, the line break a message box shows; with no problems the
    // heading stands alone.
    std::wstring text = L"设置文件中有无法使用的设置，改正之前不会进行清除：";
    for (const SettingsProblem &problem : loaded.problems) {
        text += L"\r\n" + toWide(loaded.path);
        // Only a positive line number adds the number and the line's text; otherwise the path
        // alone comes before the colon.
        if (problem.line > 0)
            text += L" 第 " + std::to_wstring(problem.line) + L" 行：" + toWide(problem.lineText);
        text += L"：";
        text += whatIsWrong(problem);
    }
    return text;
}

}  // namespace belmarin::win
