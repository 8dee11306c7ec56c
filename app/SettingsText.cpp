/*
 * Turns the problems found in the settings file into the Chinese texts the window shows. Each
 * problem kind maps to a fixed explanation, and each problem gets one line joining path, line
 * number, line text and that explanation. The message box text puts a heading above those lines
 * saying that cleaning waits until they are corrected.
 */
#include "app/SettingsText.h"

#include "course/CommandTexts.h"

#include <QStringList>

namespace belmarin {

namespace {

QString whatIsWrong(const SettingsProblem &problem)
{
    switch (problem.kind) {
    case SettingsProblemKind::unreadable:
        return QStringLiteral("文件存在，但无法读取");
    case SettingsProblemKind::notKeyValue:
        return QStringLiteral("不是“名称=值”形式的行");
    case SettingsProblemKind::badAge:
        return QStringLiteral("不是有效的时间长度（例如 7d、12h、1d12h、90min，或秒数）");
    case SettingsProblemKind::badPattern:
        return QStringLiteral("不是可用的保留模式（须是临时文件夹下的相对路径）");
    case SettingsProblemKind::unknownKey:
        return QStringLiteral("未知的设置（可用的设置：MinimumAge、Keep）");
    case SettingsProblemKind::unmatchedQuote:
        return QStringLiteral("引号不成对（须用一对相同的引号括起整个值，或不用引号）");
    case SettingsProblemKind::danglingLink:
        return QStringLiteral("路径上的符号链接所指向的目标不存在");
    }
    // Reached only for a kind value outside the listed cases, and gives an empty explanation.
    return {};
}

}  // namespace

QString settingsProblemText(const std::string &path, const SettingsProblem &problem)
{
    QString where = QString::fromStdString(path);
    // A line number of zero or less leaves only the path, so the explanation follows it directly.
    if (problem.line > 0)
        where += QStringLiteral(" 第 %1 行：").arg(problem.line) + QString::fromStdString(problem.lineText);
    return where + QStringLiteral("：") + whatIsWrong(problem);
}

QString settingsProblemsText(const LoadedSettings &loaded)
{
    QStringList lines{QStringLiteral("设置文件中有无法使用的设置，改正之前不会进行清除：")};
    for (const SettingsProblem &problem : loaded.problems)
        lines << settingsProblemText(loaded.path, problem);
    return lines.join(QLatin1Char('\n'));
}

QString cleanRefusedText() { return QString::fromUtf8(text::cleanRefused); }

}  // namespace belmarin
