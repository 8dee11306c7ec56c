#include "course/KeptReasonTexts.h"

namespace belmarin::text {

std::string_view keptReason(KeepReason reason)
{
    switch (reason) {
    case KeepReason::none:
        return "";
    case KeepReason::inUse:
        return "正在使用中";
    case KeepReason::liveLock:
        return "运行中程序的锁文件";
    case KeepReason::systemExcluded:
        return "按系统规定保留";
    case KeepReason::rule:
        return "按您的设置保留";
    case KeepReason::tooYoung:
        return "最近修改或读取过";
    case KeepReason::notOwned:
        return "属于其他用户";
    case KeepReason::mountPoint:
        return "挂载有其他文件系统";
    case KeepReason::unknownUse:
        return "无法判断是否在使用";
    case KeepReason::refused:
        return "系统拒绝删除";
    case KeepReason::deletePending:
        return "正被其他程序删除";
    case KeepReason::placeholder:
        return "数据在别处(云端或脱机)";
    case KeepReason::fifo:
        return "命名管道,可能有程序在等待";
    case KeepReason::hiddenUse:
        return "可能被无法查看的程序使用";
    case KeepReason::unprobed:
        return "无法确认是否有程序在监听";
    case KeepReason::wholeFolder:
        return "整个文件夹保留";
    }
    return "";
}

std::string keptWholeReason(std::string_view blocking, KeepReason reason)
{
    std::string text = "整个文件夹保留：其中 ";
    text += blocking;
    text += ' ';
    text += reason == KeepReason::none ? std::string_view("仍须保留") : keptReason(reason);
    return text;
}

std::string rowReason(std::string_view reason)
{
    if (reason.empty())
        return {};
    std::string text = "  （";
    text += reason;
    text += "）";
    return text;
}

}  // namespace belmarin::text
