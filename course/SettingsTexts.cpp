#include "course/SettingsTexts.h"

namespace belmarin::text {

namespace {

std::string_view whatIsWrong(const SettingsProblem &problem)
{
    switch (problem.kind) {
    case SettingsProblemKind::unreadable:
        return "文件存在，但无法读取";
    case SettingsProblemKind::notKeyValue:
        return "不是“名称=值”形式的行";
    case SettingsProblemKind::badAge:
        return "不是有效的时间长度（例如 7d、12h、1d12h、90min，或秒数）";
    case SettingsProblemKind::badPattern:
        return "不是可用的保留模式（须是临时文件夹下的相对路径）";
    case SettingsProblemKind::unknownKey:
        return "未知的设置（可用的设置：MinimumAge、Keep、Whole、MaxSize、MaxSizeMinimumAge）";
    case SettingsProblemKind::unmatchedQuote:
        return "引号不成对（须用一对相同的引号括起整个值，或不用引号）";
    case SettingsProblemKind::danglingLink:
        return "路径上的符号链接所指向的目标不存在";
    case SettingsProblemKind::badSize:
        return "不是有效的大小（例如 500M、2G、字节数，或 25%）";
    }
    return {};
}

}  // namespace

std::string settingsProblem(const std::string &path, const SettingsProblem &problem)
{
    std::string line = path;
    if (problem.line > 0)
        line += " 第 " + std::to_string(problem.line) + " 行：" + problem.lineText;
    line += "：";
    line += whatIsWrong(problem);
    return line;
}

std::string settingsProblems(const LoadedSettings &loaded)
{
    std::string text = "设置文件中有无法使用的设置，改正之前不会进行清除：";
    for (const SettingsProblem &problem : loaded.problems)
        text += '\n' + settingsProblem(loaded.path, problem);
    return text;
}

}  // namespace belmarin::text
